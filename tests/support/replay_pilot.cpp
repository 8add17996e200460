/*
 * Plays a game through two callbacks: afterPass looks at the state on every keyEvery-th pass and
 * presses a key, onIdle answers by the prompt left of the cursor. The callbacks hold references,
 * so host and game must outlive them.
 */
#include "support/replay_pilot.h"

#include <memory>

#include "console/keys.h"
#include "support/screen_reader.h"

namespace vk::test {

void fly(const Pilot& pilot, HeadlessPlatform& host, Game& game) {
    auto pass = std::make_shared<long>(0);
    auto before = std::move(game.afterPass);
    game.afterPass = [pass, &host, every = pilot.keyEvery, before = std::move(before)](Game& g) {
        if (before) before(g);
        if (++*pass % every != 0) return;
        const GameState& s = g.s;
        const std::string left = keys::scan(keys::kLeft), right = keys::scan(keys::kRight);
        // With gunCol 10 a bomb in columns 9 to 12 is a threat: from 11 on the gun steps left,
        // otherwise right. Past column 17 it goes left whatever the bomb's column.
        if (s.bombRow > 0 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2)
            host.press(s.bombCol > s.gunCol || s.gunCol > 17 ? left : right);
        else if (s.gunCol + 1 < s.planeCol) host.press(right);
        else if (s.gunCol > s.planeCol) host.press(left);
        else host.press(" ");
    };
    auto played = std::make_shared<int>(0);
    host.onIdle = [played, &host, &game, games = pilot.games, name = pilot.name] {
        const Screen& screen = game.con.screen();
        const std::string prompt = readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        if (prompt.find("play again") != std::string::npos) host.typeTextWhenIdle(++*played < games ? "y\r" : "n\r");
        else if (prompt.find("Name") != std::string::npos) host.typeTextWhenIdle(name + "\r");
        else host.typeTextWhenIdle("\r");
    };
}

}  // namespace vk::test
