#include "platform/sdl/beeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vk::sdl {

namespace {
constexpr int kRate = 44'100;
constexpr int kPitch = 880;           // Hz
constexpr int kLengthMs = 100;
constexpr std::int16_t kLevel = 2500;  // of 32767: soft
constexpr int kRampSamples = 220;      // 5 ms in and out, so it does not click

// On a machine without a sound card the sound library writes a screenful
// of complaints to standard error while SDL looks for one: the player's
// terminal is no place for them, so standard error is closed meanwhile.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

SDL_AudioDeviceID openDevice() {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    // SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

}  // namespace

Beeper::Beeper() : device_(openDevice()) {
    if (device_ == 0) return;
    const int samples = kRate * kLengthMs / 1000;
    const int halfPeriod = kRate / kPitch / 2;
    tone_.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const int ramp = std::min({i, samples - 1 - i, kRampSamples});
        const int level = kLevel * ramp / kRampSamples;
        tone_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i / halfPeriod) % 2 ? level : -level);
    }
    SDL_PauseAudioDevice(device_, 0);
}

Beeper::~Beeper() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Beeper::beep() {
    if (device_ == 0) return;
    // Beeps pressed faster than they sound do not pile up into a long buzz.
    const Uint32 bytes = static_cast<Uint32>(tone_.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(device_) > bytes) return;
    SDL_QueueAudio(device_, tone_.data(), bytes);
}

}  // namespace vk::sdl
