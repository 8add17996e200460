// The real game in the real window, played with a gamepad that only SDL
// sees: a virtual controller (SDL's virtual joystick, which SDL's game
// controller API maps as a standard pad) attached inside the game's own
// process, its buttons and stick moved by commands on standard input, one a
// line:
//
//   plug                     the controller is plugged in
//   unplug                   and pulled out
//   press BUTTON             a, b, x, y, start, back, left, right
//   release BUTTON
//   tap BUTTON               pressed, and let go 60 ms later
//   stick VALUE              the left stick across, -32768..32767
//   skip SECONDS             the game's clock jumps ahead: the end of a
//                            one-minute game without the wait
//   after MS COMMAND         the command, MS milliseconds on by the game's
//                            own clock: two moves a set time apart however
//                            slowly the commands come on a busy machine
//
// Everything else is the game's own main: the window is the one the player
// gets, keys and all. At the end it writes the last words to standard
// output, as the game does.
//
//   gamepad_game < COMMANDS
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/sdl/window.h"

namespace {

using namespace vk;

const std::map<std::string, SDL_GameControllerButton> kButtons = {
    {"a", SDL_CONTROLLER_BUTTON_A},         {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},         {"y", SDL_CONTROLLER_BUTTON_Y},
    {"start", SDL_CONTROLLER_BUTTON_START}, {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

// The window, with the controller's hand in it and the clock's jumps.
class Rig : public Platform {
public:
    explicit Rig(std::unique_ptr<Platform> window) : window_(std::move(window)) {
        fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    }
    ~Rig() override { unplug(); }

    void present(const Picture& picture) override { window_->present(picture); }
    void pump(Input& into) override {
        commands();
        window_->pump(into);
        ++pumps_;
    }
    Micros now() override { return window_->now() + skew_; }
    TimeOfDay timeOfDay() override { return window_->timeOfDay(); }
    void sleepUntil(Micros deadline) override {
        commands();
        window_->sleepUntil(deadline - skew_);
    }
    void waitForInput(Micros deadline) override {
        commands();
        window_->waitForInput(deadline - skew_);
    }
    void beep() override { window_->beep(); }
    void readingKeys(KeyReading how) override { window_->readingKeys(how); }

private:
    void commands() {
        char buffer[512];
        for (ssize_t n; (n = read(0, buffer, sizeof buffer)) > 0;) input_.append(buffer, std::size_t(n));
        for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
            run(input_.substr(0, end));
            input_.erase(0, end + 1);
        }
        const Micros t = window_->now();
        std::vector<std::string> due;
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->first <= t) {
                due.push_back(it->second);
                it = later_.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::string& line : due) run(line);
        // A tap is let go only once the window has looked at the controller
        // since the press: on a busy machine the game may not come round to
        // it in 60 ms, and a press it never saw would be a lost tap.
        for (auto it = releases_.begin(); it != releases_.end();) {
            if (it->at <= t && it->pump < pumps_) {
                set(it->button, false);
                it = releases_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void run(const std::string& line) {
        std::istringstream words(line);
        std::string verb, arg;
        words >> verb >> arg;
        if (verb == "plug") plug();
        else if (verb == "unplug") unplug();
        else if (verb == "press" && kButtons.count(arg)) set(kButtons.at(arg), true);
        else if (verb == "release" && kButtons.count(arg)) set(kButtons.at(arg), false);
        else if (verb == "tap" && kButtons.count(arg)) {
            set(kButtons.at(arg), true);
            releases_.push_back({window_->now() + 60'000, pumps_, kButtons.at(arg)});
        } else if (verb == "stick" && stick_) {
            SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::atoi(arg.c_str())));
        } else if (verb == "after") {
            std::string rest;
            std::getline(words, rest);
            later_.emplace_back(window_->now() + Micros{std::atoi(arg.c_str())} * 1'000, rest);
        } else if (verb == "skip") {
            skew_ += Micros{std::atoi(arg.c_str())} * 1'000'000;
        } else if (!verb.empty()) {
            std::fprintf(stderr, "gamepad_game: what is \"%s\"?\n", line.c_str());
        }
    }

    void plug() {
        if (stick_) return;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        // Our own hold on it, to move its buttons; the game opens it as a
        // controller when it sees it come.
        stick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
        if (!stick_) std::fprintf(stderr, "gamepad_game: no virtual controller: %s\n", SDL_GetError());
    }

    void unplug() {
        if (!stick_) return;
        releases_.clear();
        SDL_JoystickClose(stick_);
        SDL_JoystickDetachVirtual(index_);
        stick_ = nullptr;
    }

    void set(SDL_GameControllerButton button, bool down) {
        if (stick_) SDL_JoystickSetVirtualButton(stick_, button, down ? 1 : 0);
    }

    std::unique_ptr<Platform> window_;
    std::string input_;
    Micros skew_ = 0;
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
    struct Release {
        Micros at;
        long pump;  // the window's pumps before the press
        SDL_GameControllerButton button;
    };
    std::vector<Release> releases_;
    long pumps_ = 0;
    std::vector<std::pair<Micros, std::string>> later_;
};

}  // namespace

int main(int, char**) {
    std::unique_ptr<Platform> platform;
    try {
        platform = std::make_unique<Rig>(openWindow("VINDKAMPEN"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gamepad_game: cannot open the game's window: %s\n", e.what());
        return 1;
    }
    Console console(*platform);
    Game game(console);
    const ProgramEnd end = runToTheEnd(game);
    const bool lastWords = end.kind == EndKind::Normal && console.screen().kind() == ScreenKind::Text;
    if (lastWords) console.holdFor(500'000);
    else console.present();
    platform.reset();
    if (lastWords) std::fputs(console.textScreenUtf8().c_str(), stdout);
    if (end.kind == EndKind::ErrorStop) std::fprintf(stderr, "gamepad_game: %s\n", end.message.c_str());
    return end.status;
}
