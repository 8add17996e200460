/*
 * Places the plane by hand, runs planeStep and checks where it ends, its heading, the cells it
 * blanks and its tick counters. The table covers one step each for free flight and for the bounces
 * at the edges, and the other tests cover the drawing of random directions, all starting cells and
 * a hit by the shot. They work on the shared game state g.s and the console's random state, so
 * each test sets the fields it depends on.
 */
#include <set>
#include <string>
#include <utility>

#include "support/game_fixture.h"

namespace vk::test {
namespace {

struct BounceCase {
    int row, col, dir;           // where the plane stands and where it heads
    int endRow, endCol, endDir;  // where the step leaves it
    // Includes cells passed on the way during a bounce, not just the one the plane leaves.
    std::set<std::pair<int, int>> blanked;  // cells that the step blanks
};

void PrintTo(const BounceCase& c, std::ostream* os) {
    *os << "(" << c.row << ", " << c.col << ") heading " << c.dir;
}

// GameFixture is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PlaneBounce : public GameFixture, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(PlaneBounce, StepEndsInsideTheField) {
    const BounceCase& c = GetParam();
    // Mark rows 1..17 of the playfield so every blanked cell shows.
    con.setColour(7);
    // The marks reach past the rows where a step may end, so cells blanked at the edge, such as
    // (1, 2), show as well. They are in colour 7 and cannot pass for the plane's colour 2.
    for (int r = 1; r <= 17; ++r) {
        con.locate(r, 1);
        con.printInline(std::string(21, 'X'));
    }
    g.s.planeRow = std::int16_t(c.row);
    g.s.planeCol = std::int16_t(c.col);
    g.s.planeDir = std::int16_t(c.dir);
    g.s.planeTick = 750.0f;
    // Starting the count at zero keeps this step from drawing a random direction, which would make
    // the expected heading unpredictable.
    g.s.dirTick = 0.0f;
    planeStep(g);
    EXPECT_EQ(g.s.planeRow, c.endRow);
    EXPECT_EQ(g.s.planeCol, c.endCol);
    EXPECT_EQ(g.s.planeDir, c.endDir);
    EXPECT_EQ(g.s.planeTick, 0.0f);
    EXPECT_EQ(at(c.endRow, c.endCol), '\xCE');
    EXPECT_EQ(cellColour(con.screen(), c.endRow, c.endCol), 2);
    for (int r = 1; r <= 17; ++r)
        for (int col = 1; col <= 21; ++col) {
            if (r == c.endRow && col == c.endCol) continue;
            const bool blank = c.blanked.count({r, col}) > 0;
            EXPECT_EQ(at(r, col), blank ? ' ' : 'X') << "cell (" << r << ", " << col << ")";
        }
    // Nothing of the plane ever reaches the panel.
    EXPECT_EQ(trimmed(readRow(con.screen(), c.endRow, 22, 80)), "");
}

// Rows with two rules show that the order matters and that one step can bounce twice. From (15,
// 20) heading 4 the plane blanks (16, 20) and (15, 19) on its way and ends at (14, 20) heading 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneBounce,
    ::testing::Values(
        BounceCase{8, 8, 1, 7, 9, 1, {{8, 8}}},                                  // free flight
        BounceCase{5, 2, 5, 6, 3, 4, {{5, 2}}},                                  // rule a
        BounceCase{2, 7, 2, 3, 7, 4, {{2, 7}, {2, 6}}},                          // rule b
        BounceCase{9, 20, 7, 9, 19, 5, {{9, 20}}},                               // rule c
        BounceCase{15, 8, 4, 14, 10, 1, {{15, 8}, {15, 9}}},                     // rule d
        BounceCase{15, 20, 4, 14, 20, 1, {{15, 20}, {16, 20}, {15, 19}}},        // c, then d
        BounceCase{2, 20, 1, 3, 19, 5, {{2, 20}, {2, 21}, {3, 20}}},             // b, then c
        BounceCase{2, 2, 2, 2, 3, 4, {{2, 2}, {1, 2}}}),                         // a before b
    [](const ::testing::TestParamInfo<BounceCase>& row) {
        // Test names may hold only letters, digits and underscores and must be unique; start cell
        // and heading together are.
        const BounceCase& c = row.param;
        return "row" + std::to_string(c.row) + "_column" + std::to_string(c.col) + "_heading" + std::to_string(c.dir);
    });

using PlaneTest = GameFixture;

TEST_F(PlaneTest, NewDirectionOnEverySixthStepAndSixStepsAfterABounce) {
    g.s.planeRow = 8;
    g.s.planeCol = 10;
    g.s.planeDir = 5;
    g.s.dirTick = 0.0f;
    con.random().setState(0);
    for (int step = 1; step <= 5; ++step) {
        planeStep(g);
        EXPECT_EQ(g.s.planeDir, 5) << step;
    }
    // The random state is compared, not the direction, because the draw may give 5 again.
    const std::uint32_t before = con.random().state();
    planeStep(g);  // the sixth step draws a direction
    EXPECT_NE(con.random().state(), before);
    EXPECT_EQ(g.s.dirTick, 0.0f);

    // A bounce starts the count afresh.
    g.s.planeRow = 5;
    g.s.planeCol = 2;
    g.s.planeDir = 5;
    // Three steps are already counted, so a zero after the bounce can only come from a reset.
    g.s.dirTick = 3.0f;
    planeStep(g);
    EXPECT_EQ(g.s.dirTick, 0.0f);
    const std::uint32_t afterBounce = con.random().state();
    g.s.planeRow = 8;
    g.s.planeCol = 10;
    g.s.planeDir = 5;
    for (int step = 1; step <= 5; ++step) planeStep(g);
    EXPECT_EQ(con.random().state(), afterBounce);
    planeStep(g);
    EXPECT_NE(con.random().state(), afterBounce);
}

// Covers 15 rows, 19 columns and 8 headings, 2280 starts in all. Row 16 is a valid start, but no
// step may end there.
TEST_F(PlaneTest, EveryPositionAndDirectionEndsInsideAfterAtMostThreeMoves) {
    for (int row = 2; row <= 16; ++row)
        for (int col = 2; col <= 20; ++col)
            for (int dir = 1; dir <= 8; ++dir) {
                g.s.planeRow = std::int16_t(row);
                g.s.planeCol = std::int16_t(col);
                g.s.planeDir = std::int16_t(dir);
                g.s.dirTick = 0.0f;
                planeStep(g);
                ASSERT_GE(g.s.planeRow, 2);
                ASSERT_LE(g.s.planeRow, 15);
                ASSERT_GE(g.s.planeCol, 2);
                ASSERT_LE(g.s.planeCol, 20);
            }
}

TEST_F(PlaneTest, PlaneSteppingOntoTheShotIsShotDownAndDrawnAtItsNewCell) {
    g.s.planeRow = 8;
    g.s.planeCol = 8;
    g.s.planeDir = 1;  // onto (7, 9)
    g.s.dirTick = 0.0f;
    g.s.shotRow = 7;
    g.s.shotCol = 9;
    g.s.planesShot = 4;
    // A fixed random state makes the cell of the new plane predictable.
    con.random().setState(Random::kStartState);
    planeStep(g);
    EXPECT_EQ(g.s.planesShot, 5);
    EXPECT_EQ(g.s.shotRow, 0);
    // The new cell comes from the next two random cells: 12, then 10.
    EXPECT_EQ(g.s.planeRow, 12);
    EXPECT_EQ(g.s.planeCol, 10);
    EXPECT_EQ(at(12, 10), '\xCE');
    EXPECT_EQ(at(7, 9), ' ');
    // The blank before the 5 is the place of the sign.
    EXPECT_EQ(trimmed(readRow(con.screen(), 4, 39, 45)), " 5");
}

}  // namespace
}  // namespace vk::test
