// Where the game meets its limits: a count of planes at the largest a 16-bit
// count holds, and a game clock that steps past the one minute without a
// reading equal to it.
#include <gtest/gtest.h>

#include <string>

#include "screens/screens.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using test::GameFixture;

class CountLimit : public GameFixture {
protected:
    void shootDownAt(int row, int column) {
        g.s.planeRow = static_cast<std::int16_t>(row);
        g.s.planeCol = static_cast<std::int16_t>(column);
        g.s.shotRow = static_cast<std::int16_t>(row);
        g.s.shotCol = static_cast<std::int16_t>(column);
        planeHit(g);
    }
};

// The count stops at 32767 rather than turning negative: the panel, the
// hiscore comparison and the file all keep seeing the largest count.
TEST_F(CountLimit, StopsAt32767) {
    startGame(g);
    g.s.planesShot = 32766;
    shootDownAt(5, 5);
    EXPECT_EQ(g.s.planesShot, 32767);
    shootDownAt(6, 7);
    shootDownAt(7, 9);
    EXPECT_EQ(g.s.planesShot, 32767);
    EXPECT_EQ(test::readRow(con.screen(), 4, 39, 45), " 32767 ");
    EXPECT_EQ(g.s.shotRow, 0);
}

TEST_F(CountLimit, TheLargestCountIsSavedAndReadBack) {
    test::writeFile(g.hiscorePath, formatHiscore(32766, "Before"));
    g.s.planesShot = 32767;
    saveHiscore(g, "Most");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 32767 \r\nMost\r\n");
    loadHiscore(g);
    EXPECT_EQ(g.s.hiscore, 32767);
}

// A stall of the host (a stalled machine, a suspended laptop) at 00:00:59
// costs the player nothing: the clock runs on the work the game does, so the
// game ends at "00:01:00" after as many passes as it would have without the
// stall, and not at once, nor a day later.
class ClockStall : public GameFixture, public ::testing::WithParamInterface<Micros> {};

TEST_P(ClockStall, CostsThePlayerNoPassOfTheMinute) {
    const Micros stall = GetParam();
    const auto passesOfAGame = [&](Micros stallFor) {
        HeadlessPlatform host;
        Console console(host);
        Game game(console);
        game.hiscorePath = g.hiscorePath;
        console.openGraphicsScreen();
        makeSprites(game);
        long passes = 0;
        bool stalled = false;
        game.afterPass = [&](Game& played) {
            ++passes;
            played.s.bombRow = 0;  // the gun stands still: no bomb ends this game early
            if (!stalled && played.con.readClock() == "00:00:59") {
                host.advance(stallFor);
                stalled = true;
            }
        };
        host.onIdle = [&] { host.typeTextWhenIdle("n\r"); };
        const auto end = test::endOf([&] { playGames(game); });
        EXPECT_TRUE(end.has_value());
        EXPECT_TRUE(stalled);
        EXPECT_EQ(test::trimmed(test::readRow(console.screen(), 1)), "Thank you for playing VINDKAMPEN.");
        return passes;
    };
    EXPECT_EQ(passesOfAGame(stall), passesOfAGame(0)) << "a stall of " << stall / 1'000'000 << " s changed the game's length";
}

INSTANTIATE_TEST_SUITE_P(Stalls, ClockStall,
                         ::testing::Values(Micros(2'000'000), Micros(59'000'000), Micros(1'800'000'000),
                                           Micros(2 * 3'600'000'000LL), Micros(23 * 3'600'000'000LL)),
                         [](const auto& row) { return std::to_string(row.param / 1'000'000) + "s"; });

}  // namespace
}  // namespace vk
