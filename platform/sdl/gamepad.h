// Gamepads for the SDL window, through SDL's game controller API: a
// controller's buttons and directions become the key texts the keyboard
// gives, so neither the console nor the game knows a gamepad is there.
//
// The mapping, by the buttons' places (an Xbox pad's letters):
//
//   D-pad left/right, left stick   the arrow keys: the gun steps, and a held
//                                  direction repeats as a held key does
//   A (south)                      Space: fire; goes on from the pause
//   B (east)                       Enter: ends the answer to a question
//   Y (north)                      "y": yes at the quit and play-again questions
//   X (west)                       "n": no at the mission question
//   Start                          "p": pause
//   Back / Select                  Esc: the quit question; empties an answer
//
// The window cannot tell a question from play, so every button means one
// key everywhere. A is never Enter: a player firing at the end of a game
// lands on the play-again question, whose empty answer is no, and an
// Enter there would end the program under the player's thumb. A blank typed
// by A into an answer does no harm: answers lose their leading and trailing
// blanks. Only the directions repeat; a held button gives one key.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "console/platform.h"

namespace vk::sdl {

// A held direction repeats as a PC keyboard's held key does by default: the
// first repeat after half a second, then 30 a second (the typematic
// defaults a PC sets up: Windows' "delay 1, rate 31").
constexpr Micros kGamepadRepeatDelay = 500'000;
constexpr Micros kGamepadRepeatInterval = 33'333;
// The left stick counts as a direction past half its travel and lets go
// below three eighths of it, so a stick resting near the edge of the dead
// zone does not chatter.
constexpr Sint16 kStickPress = 16384;
constexpr Sint16 kStickRelease = 12288;

// From controller events to key texts, with no controller involved: button
// and axis events of any number of controllers in, key texts out, repeats
// timed from the `now` the caller gives.
class GamepadKeys {
public:
    // A controller's button, axis or removal event. Other events are left
    // alone; returns whether the event was a controller's.
    bool feed(const SDL_Event& event, Micros now, std::vector<std::string>& keys);
    // The repeats of held directions that are due by `now`.
    void repeat(Micros now, std::vector<std::string>& keys);
    // When the next repeat is due; kNoRepeat when nothing is held.
    static constexpr Micros kNoRepeat = std::numeric_limits<Micros>::max();
    Micros nextRepeat() const;
    // The window lost the focus: what is held now is let go without a
    // release event, as SDL stops reporting the controllers.
    void releaseAll();
    // A controller went away: its held direction stops.
    void forget(SDL_JoystickID pad) { pads_.erase(pad); }

private:
    struct Pad {
        bool dpadLeft = false, dpadRight = false;
        int stick = 0;      // -1 left, +1 right, 0 in the dead zone
        int held = 0;       // the direction repeating: -1, +1 or 0
        Micros next = 0;    // its next repeat
    };
    void directions(Pad& pad, bool wasLeft, bool wasRight, Micros now, std::vector<std::string>& keys);

    std::map<SDL_JoystickID, Pad> pads_;
};

// The controllers themselves: opened as they are plugged in (those there at
// the start included) and closed as they go, while the game runs.
class Gamepads {
public:
    // Starts SDL's game controller subsystem; without it there simply are no
    // gamepads.
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Every event passes here first. Controller events become keys and are
    // taken (true); the rest are the window's (false).
    bool feed(const SDL_Event& event, Micros now, std::vector<std::string>& keys);
    // Before the events of a pump: SDL reads the controllers and looks for
    // new ones here, not at every pump (the window pumps a thousand times a
    // second while the game runs): every few milliseconds while one is
    // plugged in, a few times a second while none is.
    void update(Micros now);
    // After the events of a pump: the repeats due.
    void repeat(Micros now, std::vector<std::string>& keys) { keys_.repeat(now, keys); }
    // The latest moment a sleep that began at `now` should end to look at
    // the controllers again: they do not wake a sleep on the display the way
    // keys do, so while one is plugged in a sleep lasts a display frame at
    // most, and no longer than to the next repeat of a held direction. (While
    // the game runs it wakes every few milliseconds anyway.)
    Micros lookBy(Micros now) const;
    int open() const { return static_cast<int>(open_.size()); }

private:
    bool started_ = false;
    Micros nextUpdate_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    GamepadKeys keys_;
};

}  // namespace vk::sdl
