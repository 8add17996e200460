#include <string>

#include "support/game_fixture.h"

namespace vk::test {
namespace {

// A game with the play screen drawn and the gun in place, the plane parked
// far from everything.
class Play : public GameFixture {
protected:
    Play() {
        gameStart(g);
        g.s.planeRow = 3;
        g.s.planeCol = 18;
        g.s.planeTick = 0.0f;
    }
    // The bar's right edge and colour, read along its middle row.
    std::pair<int, int> bar() const {
        int right = -1, colour = 0;
        for (int x = kBarLeft; x <= kBarLeft + 100; ++x)
            if (const int a = con.screen().pixel(x, 152)) {
                right = x;
                colour = a;
            }
        return {right, colour};
    }
    bool gunDrawnAt(int column) const {
        // The gun's barrel top: pixel (4, 0) of the sprite is 7.
        return con.screen().pixel(gunX(column) + 4, kGunY) == 7;
    }
};

TEST_F(Play, ShotFlyesFromRow18ToRow2AndEnds) {
    fire(g);
    EXPECT_EQ(g.s.shotRow, 19);
    EXPECT_EQ(g.s.shotCol, 10);
    int firstRow = 0, lastRow = 0, steps = 0;
    for (int call = 1; g.s.shotRow > 0 && call < 57 * 30; ++call) {
        const int before = g.s.shotRow;
        moveShot(g);
        if (g.s.shotRow != before) {
            ++steps;
            if (g.s.shotRow > 0) {
                EXPECT_EQ(at(g.s.shotRow, 10), '\x13');
                EXPECT_EQ(cellColour(con.screen(), g.s.shotRow, 10), con.screen().colour());
                if (!firstRow) firstRow = g.s.shotRow;
                lastRow = g.s.shotRow;
                EXPECT_EQ(call % 57, 0);
            }
        }
    }
    EXPECT_EQ(firstRow, 18);
    EXPECT_EQ(lastRow, 2);
    EXPECT_EQ(steps, 18);
    EXPECT_EQ(g.s.shotTick, 0);
    EXPECT_EQ(at(2, 10), ' ');
}

TEST_F(Play, ShotSteppingIntoThePlaneShootsItDownWithoutDrawingTheNewPlane) {
    g.s.planeRow = 17;
    g.s.planeCol = 10;
    g.s.planesShot = 2;
    fire(g);
    g.s.shotTick = 56;
    con.random().setState(Random::kStartState);
    moveShot(g);  // to row 18: no hit
    EXPECT_EQ(g.s.planesShot, 2);
    g.s.shotTick = 56;
    moveShot(g);  // to row 17: hit
    EXPECT_EQ(g.s.planesShot, 3);
    EXPECT_EQ(g.s.shotRow, 0);
    EXPECT_EQ(g.s.planeRow, 12);
    EXPECT_EQ(g.s.planeCol, 10);
    EXPECT_EQ(at(17, 10), ' ');
    EXPECT_EQ(at(12, 10), ' ');  // drawn only at its next step
    EXPECT_EQ(con.screen().colour(), 2);
    EXPECT_EQ(trimmed(readRow(con.screen(), 4, 28, 45)), "Planes shot 3");
}

TEST_F(Play, ExplosionLeavesTheScreenAsItWasAndTakesThreeDelays) {
    const std::vector<std::uint8_t> before = con.screen().pixels();
    const Micros start = platform.time();
    showExplosion(g, 72, kGunY);
    EXPECT_EQ(con.screen().pixels(), before);
    EXPECT_GE(platform.time() - start, 3 * 5000 * kIterationCost - kSleepChunk);
}

struct EdgeCase {
    int from, delta;  // the gun's column and the arrow's step
    int bombCol;      // a bomb waiting in row 20 there
    bool hit;
    int settledAt;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "column " << c.from << (c.delta < 0 ? " left" : " right") << ", bomb in column " << c.bombCol;
}

class GunEdge : public Play, public ::testing::WithParamInterface<EdgeCase> {};

// The stepped column is tested for the bomb before the edge holds the gun in.
TEST_P(GunEdge, BombOnTheSteppedColumnHitsBeforeTheEdgeHoldsTheGun) {
    const EdgeCase& c = GetParam();
    // Move the gun to its starting column.
    stepGun(g, c.from - g.s.gunCol);
    settleGun(g);
    g.s.bombRow = 20;
    g.s.bombCol = std::int16_t(c.bombCol);
    stepGun(g, c.delta);
    settleGun(g);
    EXPECT_EQ(g.s.gunCol, c.settledAt);
    EXPECT_EQ(g.s.armour, c.hit ? 80 : 100);
    EXPECT_EQ(g.s.bombRow, c.hit ? 0 : 20);
    EXPECT_EQ(g.s.gunMoved, 1.0f);
    EXPECT_TRUE(gunDrawnAt(c.settledAt));
    EXPECT_EQ(con.spritesOffScreen(), 0);
}

INSTANTIATE_TEST_SUITE_P(, GunEdge,
                         ::testing::Values(EdgeCase{2, -1, 1, true, 2},    // stepped column 1
                                           EdgeCase{2, -1, 2, true, 2},    // its right half, column 2
                                           EdgeCase{2, -1, 3, false, 2},
                                           EdgeCase{20, +1, 21, true, 20},
                                           EdgeCase{20, +1, 22, true, 20},
                                           EdgeCase{20, +1, 20, false, 20},
                                           EdgeCase{10, +1, 11, true, 11},
                                           EdgeCase{10, -1, 11, false, 9}),
                         [](const ::testing::TestParamInfo<EdgeCase>& row) {
                             const EdgeCase& c = row.param;
                             return "at" + std::to_string(c.from) + (c.delta < 0 ? "_left" : "_right") + "_bomb" +
                                    std::to_string(c.bombCol);
                         });

TEST_F(Play, BombStrikesOnlyWhenDrawnInRow19OverTheGun) {
    for (int col = 7; col <= 13; ++col) {
        SCOPED_TRACE(col);
        g.s.armour = 100;
        g.s.bombRow = 18;
        g.s.bombCol = std::int16_t(col);
        g.s.bombTick = 129;
        moveBomb(g);
        EXPECT_EQ(g.s.bombRow, (col == 10 || col == 11) ? 0 : 19);
        EXPECT_EQ(g.s.armour, (col == 10 || col == 11) ? 80 : 100);
        // A bomb beside the gun falls on through row 20 and vanishes.
        for (int i = 0; i < 2 * 130 && g.s.bombRow > 0; ++i) moveBomb(g);
        EXPECT_EQ(g.s.bombRow, 0);
        EXPECT_EQ(g.s.armour, (col == 10 || col == 11) ? 80 : 100);
    }
}

TEST_F(Play, GunSteppingUnderABombInRow19IsNotHitByThatStep) {
    g.s.bombRow = 19;
    g.s.bombCol = 12;
    stepGun(g, +1);  // covers 11 and 12 now
    settleGun(g);
    EXPECT_EQ(g.s.armour, 100);
    g.s.bombTick = 129;
    moveBomb(g);  // on to row 20: row 20 is never tested by the bomb
    EXPECT_EQ(g.s.bombRow, 20);
    EXPECT_EQ(g.s.armour, 100);
    stepGun(g, +1);  // 12 and 13: onto the bomb
    settleGun(g);
    EXPECT_EQ(g.s.armour, 80);
}

TEST_F(Play, ArmourBarAfterEachHitAndTheFifthEndsTheMission) {
    const std::pair<int, int> after[] = {{390, 2}, {370, 2}, {350, 14}, {330, 4}};
    EXPECT_EQ(bar(), std::make_pair(410, 2));
    for (const auto& want : after) {
        g.s.bombRow = 19;
        g.s.bombCol = 10;
        gunHit(g);
        EXPECT_EQ(bar(), want) << "armour " << g.s.armour;
        EXPECT_EQ(con.screen().pixel(kBarLeft, kBarTop), want.second);
        EXPECT_EQ(con.screen().pixel(want.first, kBarBottom), want.second);
        EXPECT_EQ(con.screen().pixel(want.first + 1, kBarTop), 0);
    }
    // The outline stays as the game start drew it.
    EXPECT_EQ(con.screen().pixel(411, 142), 15);
    g.s.bombRow = 19;
    const auto end = endOf([&] { gunHit(g); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_EQ(end->status, 0);
    ASSERT_EQ(con.screen().kind(), ScreenKind::Text);
    EXPECT_EQ(trimmed(readRow(con.screen(), 1)), "You have failed your mission and Sweden now belongs to Russia...");
    EXPECT_EQ(con.screen().cell(1, 1).attr, 7);
}

}  // namespace
}  // namespace vk::test
