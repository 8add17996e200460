/*
 * Runs the game's main loop one pass at a time and checks the game state and the screen after it.
 * Every test begins with a game just started; it then sets fields of g.s to place plane, bomb or
 * shot, presses keys on the platform and runs passes until the effect is due. Time is counted in
 * passes here, so the numbers of passes are part of what is tested.
 */
#include "support/game_fixture.h"

namespace vk::test {
namespace {

class MainLoop : public GameFixture {
protected:
    MainLoop() { gameStart(g); }

    // Runs passes until the pass has read `key` (a key pressed reaches the
    // game within a pass or two); false if the pass led to a game start.
    bool passWithKey(const std::string& key) {
        platform.press(key);
        for (int i = 0; i < 10; ++i) {
            const bool goesOn = mainLoopPass(g);
            if (g.s.key == key || !goesOn) return goesOn;
        }
        // Does not end the test, as ADD_FAILURE is not fatal; ASSERT macros cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "the key never arrived";
        return true;
    }
    void passes(int n) {
        // A failing ASSERT leaves only this helper, so the calling test still goes on.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(mainLoopPass(g)) << "pass " << i;
    }
    bool planeOnScreen() const {
        for (int r = 1; r <= 21; ++r)
            if (readRow(con.screen(), r, 1, 21).find('\xCE') != std::string::npos) return true;
        return false;
    }
};

TEST_F(MainLoop, FirstPlaneIsDrawnOnThe750thPass) {
    g.s.planeCol = 3;  // keep it away from the gun so no bomb falls
    // Stopping one pass short pins the first drawing to exactly pass 750.
    passes(749);
    EXPECT_FALSE(planeOnScreen());
    passes(1);
    EXPECT_TRUE(planeOnScreen());
    EXPECT_EQ(at(g.s.planeRow, g.s.planeCol), '\xCE');
}

TEST_F(MainLoop, ClockShowsInThePanelEveryPass) {
    passes(1);
    EXPECT_EQ(readRow(con.screen(), 2, 34, 47), "Time: 00:00:00");
    EXPECT_EQ(cellColour(con.screen(), 2, 40), 2);
    // "Time: " takes columns 34 to 39, so the digits begin at 40.
    passes(4000);  // two seconds of passes
    EXPECT_EQ(readRow(con.screen(), 2, 40, 47), "00:00:02");
}

TEST_F(MainLoop, BombIsReleasedOverTheGunsTwoColumnsOnly) {
    for (int col = 7; col <= 13; ++col) {
        SCOPED_TRACE(col);
        g.s.planeCol = std::int16_t(col);
        g.s.planeRow = 6;
        // Row 0 means that no bomb is falling. Clearing it removes the bomb of the previous
        // column, and the zeroed tick keeps the plane from stepping away during the pass.
        g.s.bombRow = 0;
        g.s.planeTick = 0.0f;
        passes(1);
        const bool over = col == 10 || col == 11;
        EXPECT_EQ(g.s.bombRow, over ? 7 : 0);
        if (over) {
            EXPECT_EQ(g.s.bombCol, col);
        }
    }
}

TEST_F(MainLoop, ArrowsStepTheGunAndSpaceFiresOnlyWithoutAShotInFlight) {
    g.s.planeCol = 3;
    passWithKey(std::string{'\0', 'M'});
    EXPECT_EQ(g.s.gunCol, 11);
    passWithKey(std::string{'\0', 'K'});
    passWithKey(std::string{'\0', 'K'});
    EXPECT_EQ(g.s.gunCol, 9);
    passWithKey(" ");
    EXPECT_EQ(g.s.shotCol, 9);
    EXPECT_GT(g.s.shotRow, 0);
    passWithKey(std::string{'\0', 'M'});
    passWithKey(" ");  // in flight: nothing, and not kept for later
    // The gun has moved on to column 10 by now, so a second shot would have changed shotCol.
    EXPECT_EQ(g.s.shotCol, 9);
    while (g.s.shotRow > 0) passes(1);
    // A space kept for later would fire within these passes.
    passes(100);
    EXPECT_EQ(g.s.shotRow, 0);
}

TEST_F(MainLoop, UnnamedKeysAreReadAndIgnored) {
    g.s.planeCol = 3;
    const GameState before = g.s;
    // The plain letter "K" is among them because the scan key with the same letter moves the gun
    // left.
    for (const std::string& key : {std::string{'\0', 'H'}, std::string{'\0', 'P'}, std::string("\r"),
                                   std::string("x"), std::string("K"), std::string{'\0', 'G'}}) {
        passWithKey(key);
        EXPECT_EQ(g.s.gunCol, before.gunCol);
        EXPECT_EQ(g.s.shotRow, 0);
    }
}

TEST_F(MainLoop, RestartKeepsTheCountAndAFallingBomb) {
    g.s.planesShot = 3;
    g.s.armour = 40;
    g.s.bombRow = 8;
    g.s.bombCol = 4;
    g.s.bombTick = 77;
    g.s.planeTick = 500.0f;
    EXPECT_FALSE(passWithKey("r"));
    gameStart(g);
    EXPECT_EQ(g.s.armour, 100);
    EXPECT_EQ(g.s.bombRow, 8);
    EXPECT_EQ(g.s.bombCol, 4);
    // At least 77, not exactly: the passes that bring in the key may count the tick on.
    EXPECT_GE(g.s.bombTick, 77);
    EXPECT_GE(g.s.planeTick, 500.0f);
    EXPECT_EQ(g.s.gunCol, 10);
    EXPECT_NE(g.s.gunMoved, 2.0f);
    EXPECT_EQ(trimmed(readRow(con.screen(), 4, 28, 45)), "Planes shot 3");
    // The bomb is drawn again one row lower at its next step.
    g.s.planeCol = 3;
    while (g.s.bombRow == 8) passes(1);
    EXPECT_EQ(at(9, 4), 'o');
}

// The shot keeps its row but moves from column 15 to 10, where the gun stands at the start of a
// game.
TEST_F(MainLoop, ShotInFlightGoesOnInTheNextGameInColumn10) {
    g.s.gunCol = 15;
    fire(g);
    g.s.shotRow = 12;
    gameStart(g);
    EXPECT_EQ(g.s.shotRow, 12);
    EXPECT_EQ(g.s.shotCol, 10);
}

// The bomb check does not wait for the plane's first step, so the bomb starts one row below a
// plane that is not on the screen yet.
TEST_F(MainLoop, PlaneInTheGunsColumnAtTheFirstPassReleasesABombBeforeItIsDrawn) {
    g.s.planeCol = 11;
    g.s.planeRow = 4;
    passes(1);
    EXPECT_EQ(g.s.bombRow, 5);
    EXPECT_FALSE(planeOnScreen());
}

}  // namespace
}  // namespace vk::test
