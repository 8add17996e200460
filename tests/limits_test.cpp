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

// A pass that holds the clock for a while (a stalled machine, a suspended
// laptop) carries the reading past "00:01:00" unseen. The game still ends at
// the next pass, not a day later when the clock comes round again.
class ClockStall : public GameFixture, public ::testing::WithParamInterface<Micros> {};

TEST_P(ClockStall, StillEndsTheGameAtTheNextPass) {
    const Micros stall = GetParam();
    bool stalled = false;
    Micros stalledAt = 0;
    long passesAfter = 0;
    g.afterPass = [&](Game& game) {
        game.s.bombRow = 0;  // the gun stands still: no bomb ends this game early
        if (stalled) {
            ++passesAfter;
            if (platform.time() > stalledAt + 5 * 60'000'000LL) throw std::runtime_error("the game ran on");
        } else if (con.readClock() == "00:00:59") {
            platform.advance(stall);
            stalled = true;
            stalledAt = platform.time();
        }
    };
    std::string question;
    platform.onIdle = [&] {
        const Screen& screen = con.screen();
        question = test::readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        platform.typeTextWhenIdle("n\r");
    };
    const auto end = test::endOf([&] { playGames(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_TRUE(stalled);
    EXPECT_EQ(passesAfter, 0) << "passes run after the stall";
    EXPECT_EQ(question, "Do you want to play again?");
    EXPECT_EQ(test::trimmed(test::readRow(con.screen(), 1)), "Thank you for playing VINDKAMPEN.");
}

INSTANTIATE_TEST_SUITE_P(Stalls, ClockStall,
                         ::testing::Values(Micros(2'000'000), Micros(59'000'000), Micros(1'800'000'000),
                                           Micros(2 * 3'600'000'000LL), Micros(23 * 3'600'000'000LL)),
                         [](const auto& row) { return std::to_string(row.param / 1'000'000) + "s"; });

}  // namespace
}  // namespace vk
