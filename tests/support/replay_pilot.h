// A pilot for whole recorded runs on the headless machine: every few passes
// a key, out from under a falling bomb first, then under the plane and
// fire; at the questions, the mission taken, a name typed when the hiscore
// falls, and another game until the run has had its games.
#pragma once

#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace vk::test {

struct Pilot {
    long keyEvery = 37;              // passes between keys: 37 lives through a minute
    int games = 1;                   // then "n" at the play-again question
    std::string name = "\x86\x84\x94 Lind";  // code page 437: "åäö Lind"
};

// Sets the game's afterPass (chained before any it has) and the host's
// onIdle.
void fly(const Pilot& pilot, HeadlessPlatform& host, Game& game);

}  // namespace vk::test
