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
//   tap BUTTON               pressed, and let go 60 ms later once SDL has
//                            seen it pressed
//   stick VALUE              the left stick across, -32768..32767
//   skip SECONDS             the game's clock jumps ahead: the end of a
//                            one-minute game without the wait
//   after MS COMMAND         the command, MS milliseconds on by the game's
//                            own clock: two moves a set time apart however
//                            slowly the commands come on a busy machine
//   passes N COMMAND         the command once the game has run N more
//                            main-loop passes: a moment of the game itself
//                            (a shot N passes after A), however late the
//                            passes run on a busy machine
//
// Each command runs after the ones before it; one that moves the controller
// waits until the game has seen every move before it, so a busy machine
// neither loses a tap nor runs two together.
//
// Everything else is the game's own main: the window is the one the player
// gets, keys and all, but for the bombs, which do no harm (the armour is
// given back after every pass, as the benchmarks play): they still fall and
// explode, but never end the game, so a test of the gamepad is never cut
// short by them. At the end it writes the last words to standard output, as
// the game does.
//
//   gamepad_game < COMMANDS
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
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

    // Called after every main-loop pass.
    void passed() { ++passes_; }

    void present(const Picture& picture) override { window_->present(picture); }
    void pump(Input& into) override {
        commands();
        window_->pump(into);
    }
    Looked look() override {
        commands();
        return window_->look();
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
    // Each line runs after the ones before it. A line that moves the
    // controller waits until SDL has seen every earlier move (the game looks
    // at the controller every few milliseconds, a busy machine may not let
    // it look for longer) and the game has the controller open: a press the
    // game never saw, or two taps it took for one, would be a fault of the
    // test's own.
    void commands() {
        char buffer[512];
        for (ssize_t n; (n = read(0, buffer, sizeof buffer)) > 0;) input_.append(buffer, std::size_t(n));
        for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
            queue_.push_back(input_.substr(0, end));
            input_.erase(0, end + 1);
        }
        const Micros t = window_->now();
        takeDue(later_, t);
        takeDue(afterPasses_, passes_);
        // A tap is let go once its time has come and SDL has seen the press.
        for (auto it = releases_.begin(); it != releases_.end();) {
            if (it->at <= t && stick_ && SDL_JoystickGetButton(stick_, it->button) == 1) {
                set(it->button, false);
                it = releases_.erase(it);
            } else {
                ++it;
            }
        }
        while (!queue_.empty() && (!movesTheController(queue_.front()) || settled())) {
            const std::string line = queue_.front();
            queue_.pop_front();
            run(line);
        }
    }

    // The commands put off until `when` that are due by `now`, onto the queue.
    template <typename When>
    void takeDue(std::vector<std::pair<When, std::string>>& later, When now) {
        for (auto it = later.begin(); it != later.end();) {
            if (it->first <= now) {
                queue_.push_back(it->second);
                it = later.erase(it);
            } else {
                ++it;
            }
        }
    }

    static bool movesTheController(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        return verb == "plug" || verb == "unplug" || verb == "press" || verb == "release" || verb == "tap" ||
               verb == "stick";
    }

    // Nothing of the controller's on its way: no tap waiting to be let go,
    // every button and the stick as SDL last read them, the controller open
    // in the game.
    bool settled() const {
        if (!stick_) return true;
        if (!releases_.empty()) return false;
        if (!SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(stick_))) return false;
        for (const auto& [button, down] : buttons_)
            if (SDL_JoystickGetButton(stick_, button) != (down ? 1 : 0)) return false;
        return SDL_JoystickGetAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX) == axis_;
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
            releases_.push_back({window_->now() + 60'000, kButtons.at(arg)});
        } else if (verb == "stick" && stick_) {
            axis_ = static_cast<Sint16>(std::atoi(arg.c_str()));
            SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, axis_);
        } else if (verb == "after") {
            std::string rest;
            std::getline(words, rest);
            later_.emplace_back(window_->now() + Micros{std::atoi(arg.c_str())} * 1'000, rest);
        } else if (verb == "passes") {
            std::string rest;
            std::getline(words, rest);
            afterPasses_.emplace_back(passes_ + std::atol(arg.c_str()), rest);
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
        buttons_.clear();
        axis_ = 0;
        SDL_JoystickClose(stick_);
        SDL_JoystickDetachVirtual(index_);
        stick_ = nullptr;
    }

    void set(SDL_GameControllerButton button, bool down) {
        if (!stick_) return;
        SDL_JoystickSetVirtualButton(stick_, button, down ? 1 : 0);
        buttons_[button] = down;
    }

    std::unique_ptr<Platform> window_;
    std::string input_;
    Micros skew_ = 0;
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
    struct Release {
        Micros at;
        SDL_GameControllerButton button;
    };
    std::vector<Release> releases_;
    std::map<SDL_GameControllerButton, bool> buttons_;  // as last set
    Sint16 axis_ = 0;                                   // the stick as last set
    std::deque<std::string> queue_;
    std::vector<std::pair<Micros, std::string>> later_;
    long passes_ = 0;
    std::vector<std::pair<long, std::string>> afterPasses_;
};

}  // namespace

int main(int, char**) {
    std::unique_ptr<Rig> platform;
    try {
        platform = std::make_unique<Rig>(openWindow("VINDKAMPEN"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gamepad_game: cannot open the game's window: %s\n", e.what());
        return 1;
    }
    Console console(*platform);
    Game game(console);
    game.afterPass = [rig = platform.get()](Game& g) {
        g.s.armour = 100;
        rig->passed();
    };
    const ProgramEnd end = runToTheEnd(game);
    const bool lastWords = end.kind == EndKind::Normal && console.screen().kind() == ScreenKind::Text;
    if (lastWords) console.holdFor(500'000);
    else console.present();
    platform.reset();
    if (lastWords) std::fputs(console.textScreenUtf8().c_str(), stdout);
    if (end.kind == EndKind::ErrorStop) std::fprintf(stderr, "gamepad_game: %s\n", end.message.c_str());
    return end.status;
}
