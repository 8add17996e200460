#include "platform/sdl/replay_watch.h"

#include <algorithm>
#include <utility>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "game/game.h"
#include "replay/playback.h"

namespace vk::sdl {

namespace {

constexpr int kSpeeds = static_cast<int>(std::size(kSpeedQuarters));
// As fast as possible, the window still looks at the watcher's keys this
// often, in microseconds of real time.
constexpr Micros kKeyLook = 10'000;
// A pause or the end waits for keys in steps this long.
constexpr Micros kIdleStep = 100'000;
// Behind by more than this (a busy machine, a window being dragged), the
// replay does not race to catch up: it goes on from now.
constexpr Micros kMaxBehind = 100'000;

const char* speedText(int speed) {
    static const char* const texts[] = {"\u00bc\u00d7", "\u00bd\u00d7", "1\u00d7", "2\u00d7",
                                        "4\u00d7",      "8\u00d7",      "as fast as possible"};
    return texts[std::clamp(speed, 0, kSpeeds - 1)];
}

// Why a playback left before its program ended.
enum class Leave { Restart, Stop, Dropped };

class Watcher {
public:
    Watcher(Window& window, const std::function<std::optional<replay::Replay>()>& dropped)
        : window_(window), dropped_(dropped) {}

    StopRequest run(replay::Replay r) {
        for (;;) {
            const std::optional<Leave> left = playOnce(r);
            const Leave how = left ? *left : holdTheEnd(r);
            if (how == Leave::Stop) return stop_;
            if (how == Leave::Dropped) r = std::move(*next_);
        }
    }

private:
    // The replay from its start; nothing when its program ran to its end.
    std::optional<Leave> playOnce(const replay::Replay& r) {
        replay_ = &r;
        paused_ = false;
        ended_ = false;
        retitle();
        replay::Playback playback(r);
        playback.display = &window_;
        Console console(playback);
        Game game(console);
        playback.attach(game);
        playback.onTimePasses = [this](Micros from, Micros to) { pace(to - from); };
        target_ = window_.now();
        try {
            runToTheEnd(game);
        } catch (const Leave& how) {
            return how;
        }
        console.present();
        return std::nullopt;
    }

    // The last picture stays until the watcher says what next.
    Leave holdTheEnd(const replay::Replay& r) {
        replay_ = &r;
        ended_ = true;
        retitle();
        try {
            for (;;) {
                window_.waitForInput(window_.now() + kIdleStep);
                takeKeys();
            }
        } catch (const Leave& how) {
            return how;
        }
    }

    // Virtual time moves on by `step`: sleep through it at the speed.
    void pace(Micros step) {
        takeKeys();
        while (paused_) {
            window_.waitForInput(window_.now() + kIdleStep);
            takeKeys();
        }
        const int quarters = kSpeedQuarters[speed_];
        if (quarters == 0) {
            if (window_.now() - lastLook_ >= kKeyLook) takeKeys();
            target_ = window_.now();
            return;
        }
        target_ = std::max(target_, window_.now() - kMaxBehind) + step * 4 / quarters;
        while (window_.now() < target_) {
            window_.sleepUntil(target_);
            const int speed = speed_;
            takeKeys();
            if (paused_ || speed != speed_) return pace(0);
        }
    }

    void takeKeys() {
        lastLook_ = window_.now();
        Input in;
        window_.pump(in);
        if (in.stop != StopRequest::None) {
            if (window_.dropStopTaken() && (next_ = dropped_())) throw Leave::Dropped;
            stop_ = in.stop;
            throw Leave::Stop;
        }
        for (const std::string& key : in.keys) {
            if (key == " ") {
                paused_ = !paused_;
            } else if (key == "+" || key == keys::scan(keys::kUp) || key == keys::scan(keys::kRight)) {
                speed_ = std::min(speed_ + 1, kSpeeds - 1);
            } else if (key == "-" || key == keys::scan(keys::kDown) || key == keys::scan(keys::kLeft)) {
                speed_ = std::max(speed_ - 1, 0);
            } else if (key == keys::scan(keys::kHome)) {
                throw Leave::Restart;
            } else if (key == keys::ch(keys::kEsc)) {
                throw Leave::Stop;
            } else {
                continue;
            }
            target_ = window_.now();
            retitle();
        }
    }

    void retitle() { window_.setTitle(watchTitle(*replay_, speed_, paused_, ended_)); }

    Window& window_;
    const std::function<std::optional<replay::Replay>()>& dropped_;
    std::optional<replay::Replay> next_;
    const replay::Replay* replay_ = nullptr;
    int speed_ = kNormalSpeed;
    bool paused_ = false;
    bool ended_ = false;  // the replay's program has ended: its last picture stays
    StopRequest stop_ = StopRequest::None;  // the host's, that ended the watching
    Micros target_ = 0;
    Micros lastLook_ = 0;
};

}  // namespace

std::string watchTitle(const replay::Replay& r, int speed, bool paused, bool ended) {
    const std::string name = r.name.empty() ? "a game" : utf8FromCp437(r.name);
    std::string title = "VINDKAMPEN replay: " + name + ", " + std::to_string(r.count) + (r.count == 1 ? " plane, " : " planes, ");
    if (ended) title += "the end";
    else if (paused) title += std::string("paused (") + speedText(speed) + ")";
    else title += speedText(speed);
    return title;
}

StopRequest watch(Window& window, replay::Replay first, const std::function<std::optional<replay::Replay>()>& dropped) {
    return Watcher(window, dropped).run(std::move(first));
}

}  // namespace vk::sdl
