// When the player looks away from a game in play, the window pauses it with
// the game's own key, as P does: a minimised or hidden window, one that lost
// the keyboard focus, or the last gamepad pulled out while the player plays
// with a pad. Only while the game runs (the program polls the keys); at the
// title, a question or the pause nothing is typed. Coming back does not end
// the pause: the player's Space (or A) does, as after P.
//
// The game's own fullscreen switch never pauses: some window managers take
// the focus away for a moment while a window changes to or from fullscreen.
// A look away that begins within a moment of the switch counts only if the
// window is still away when that moment is over.
//
// Pure logic over the moments the window gives; no SDL in it.
#pragma once

#include <limits>

#include "console/platform.h"

namespace vk::sdl {

// How long after a fullscreen switch a look away waits to see whether it
// lasts: openbox, mutter and Windows give the focus back well within it.
constexpr Micros kFullscreenSettle = 1'000'000;

class LookAway {
public:
    // How the program reads the keyboard now (told on every change).
    void reading(KeyReading how);
    // The window is no longer seen or no longer has the keyboard.
    void away(Micros now);
    // It is seen again and has the keyboard: a look away still waiting for
    // a switch's moment to end is no look away.
    void back(Micros now);
    // The game's own fullscreen switch, just made.
    void fullscreenSwitched(Micros now);
    // The last gamepad went away while the player played with a pad.
    void padGone(Micros now);

    // Whether the pause key is to be typed now; true once a look away.
    bool pauseDue(Micros now);
    // When pauseDue would next say yes, for a sleep to end by; kNever when
    // nothing waits.
    static constexpr Micros kNever = std::numeric_limits<Micros>::max();
    Micros dueBy() const;

private:
    KeyReading reading_ = KeyReading::Key;
    bool away_ = false;
    Micros pendingAt_ = kNever;  // a look away waiting to pause the game
    Micros settledAt_ = std::numeric_limits<Micros>::min();  // the end of a switch's moment
};

}  // namespace vk::sdl
