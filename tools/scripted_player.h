// A player for simulated games: follows the plane, fires whenever the shot
// is back, and steps aside from a bomb about to land. Used by the benchmarks
// and the picture tool; it presses keys on the headless platform, so the
// game sees them exactly as it sees a real player's.
#pragma once

#include <string>

#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace vk {

// Called after every pass; acts on every 20th.
inline void scriptedPlayer(const Game& g, HeadlessPlatform& platform, long pass) {
    if (pass % 20 != 0) return;
    const GameState& s = g.s;
    const std::string left{'\0', 'K'}, right{'\0', 'M'};
    // A bomb low over the gun or beside it: step away, towards the side with
    // room, until it falls past.
    const bool bombNear = s.bombRow >= 10 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2;
    if (bombNear) {
        const bool goRight = s.bombCol <= s.gunCol ? s.gunCol < 19 : s.gunCol <= 3;
        platform.press(goRight ? right : left);
    }
    else if (s.shotRow == 0 && s.planeCol == s.gunCol)
        platform.press(" ");
    else if (s.planeCol != s.gunCol)
        platform.press(s.planeCol < s.gunCol ? left : right);
}

}  // namespace vk
