#include "platform/sdl/gamepad.h"

#include <algorithm>

#include "console/keys.h"

namespace vk::sdl {

namespace {

// How often SDL reads the controllers while one is plugged in: each time
// the window takes its events, but no more often than this.
constexpr Micros kUpdateInterval = 4'000;
// How long a sleep may last while one is plugged in: SDL reads the
// controllers only when it is asked to, so a press waits at most a display
// frame while the program waits for a key.
constexpr Micros kLookInterval = 16'000;
// How often SDL looks for a controller plugged in while none is.
constexpr Micros kDetectInterval = 100'000;

// The key a button types, or the empty text for one that types nothing.
std::string buttonKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return keys::ch(keys::kSpace);
        case SDL_CONTROLLER_BUTTON_B: return keys::ch(keys::kEnter);
        case SDL_CONTROLLER_BUTTON_Y: return "y";
        case SDL_CONTROLLER_BUTTON_X: return "n";
        case SDL_CONTROLLER_BUTTON_START: return "p";
        case SDL_CONTROLLER_BUTTON_BACK: return keys::ch(keys::kEsc);
        default: return {};
    }
}

std::string arrow(int direction) { return keys::scan(direction < 0 ? keys::kLeft : keys::kRight); }

}  // namespace

bool GamepadKeys::feed(const SDL_Event& event, Micros now, std::vector<std::string>& keys) {
    switch (event.type) {
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            Pad& pad = pads_[event.cbutton.which];
            const bool wasLeft = pad.dpadLeft || pad.stick < 0, wasRight = pad.dpadRight || pad.stick > 0;
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
                pad.dpadLeft = down;
            } else if (event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
                pad.dpadRight = down;
            } else {
                if (down) {
                    std::string key = buttonKey(event.cbutton.button);
                    if (!key.empty()) keys.push_back(std::move(key));
                }
                return true;
            }
            directions(pad, wasLeft, wasRight, now, keys);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return true;
            Pad& pad = pads_[event.caxis.which];
            const bool wasLeft = pad.dpadLeft || pad.stick < 0, wasRight = pad.dpadRight || pad.stick > 0;
            const int v = event.caxis.value;
            // Past the press threshold the stick points; it lets go only
            // below the release threshold on its side.
            if (v <= -kStickPress) pad.stick = -1;
            else if (v >= kStickPress) pad.stick = 1;
            else if (pad.stick < 0 && v > -kStickRelease) pad.stick = 0;
            else if (pad.stick > 0 && v < kStickRelease) pad.stick = 0;
            directions(pad, wasLeft, wasRight, now, keys);
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            forget(event.cdevice.which);
            return true;
        default: return false;
    }
}

void GamepadKeys::directions(Pad& pad, bool wasLeft, bool wasRight, Micros now, std::vector<std::string>& keys) {
    const bool left = pad.dpadLeft || pad.stick < 0, right = pad.dpadRight || pad.stick > 0;
    // A direction newly pressed steps at once and becomes the one that
    // repeats, as the key pressed last is the one a keyboard repeats. The
    // D-pad and the stick pointing the same way are one direction.
    int pressed = 0;
    if (left && !wasLeft) pressed = -1;
    if (right && !wasRight) pressed = 1;
    if (pressed) {
        keys.push_back(arrow(pressed));
        pad.held = pressed;
        pad.next = now + kGamepadRepeatDelay;
    }
    // Letting go of the repeating direction ends the repeat, even with the
    // other one still held: a keyboard does not go back to an older key.
    if ((pad.held < 0 && !left) || (pad.held > 0 && !right)) pad.held = 0;
}

void GamepadKeys::repeat(Micros now, std::vector<std::string>& keys) {
    for (auto& [id, pad] : pads_) {
        if (!pad.held) continue;
        // After a stall the repeats that were due are not all made up for:
        // a key repeat is a rate, not a debt.
        if (now - pad.next > kGamepadRepeatInterval) pad.next = now;
        while (pad.next <= now) {
            keys.push_back(arrow(pad.held));
            pad.next += kGamepadRepeatInterval;
        }
    }
}

Micros GamepadKeys::nextRepeat() const {
    Micros next = kNoRepeat;
    for (const auto& [id, pad] : pads_)
        if (pad.held) next = std::min(next, pad.next);
    return next;
}

void GamepadKeys::releaseAll() { pads_.clear(); }

Gamepads::Gamepads() {
    // Buttons by their place, not their label: A is the south button on
    // every pad, the Nintendo ones included, where SDL would otherwise swap
    // A with B and X with Y to follow the letters.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // SDL would read the controllers at every look for events; update()
    // does, less often.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // Controllers already plugged in come as "added" events too.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Gamepads::update(Micros now) {
    if (!started_ || now < nextUpdate_) return;
    SDL_GameControllerUpdate();
    nextUpdate_ = now + (open_.empty() ? kDetectInterval : kUpdateInterval);
}

Gamepads::~Gamepads() {
    for (auto& [id, controller] : open_) SDL_GameControllerClose(controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::feed(const SDL_Event& event, Micros now, std::vector<std::string>& keys) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; from now on the controller is
            // known by its instance id. A device reported twice is opened once.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
            if (id < 0 || open_.count(id)) return true;
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = controller;
            nextUpdate_ = 0;  // and read it from the next pump on
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            if (auto it = open_.find(event.cdevice.which); it != open_.end()) {
                SDL_GameControllerClose(it->second);
                open_.erase(it);
            }
            keys_.forget(event.cdevice.which);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Only the controllers opened here count.
            if (!open_.count(event.cbutton.which)) return true;
            return keys_.feed(event, now, keys);
        case SDL_CONTROLLERAXISMOTION:
            if (!open_.count(event.caxis.which)) return true;
            return keys_.feed(event, now, keys);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.releaseAll();
            return false;
        default:
            // Controllers also report themselves as joysticks: nothing more
            // to take from those events.
            return event.type >= SDL_JOYAXISMOTION && event.type <= SDL_JOYBATTERYUPDATED;
    }
}

Micros Gamepads::lookBy(Micros now) const {
    if (open_.empty()) return GamepadKeys::kNoRepeat;
    return std::min(now + kLookInterval, keys_.nextRepeat());
}

}  // namespace vk::sdl
