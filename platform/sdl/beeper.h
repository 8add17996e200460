// The beep of a refused editing key: about a tenth of a second of a soft
// square wave, queued to the sound card. Sound is a nicety: without a sound
// card (or when the audio device will not open) the beep is silent and
// nothing fails.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace vk::sdl {

class Beeper {
public:
    // Needs SDL initialised; opens the audio subsystem itself.
    Beeper();
    ~Beeper();
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    void beep();

private:
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> tone_;
};

}  // namespace vk::sdl
