// The part of a picture the hosts redraw: every differing pixel inside it,
// nothing outside the smallest box.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "console/changed_area.h"

namespace vk {
namespace {

constexpr int kW = 640, kH = 480;

struct Change {
    const char* name;
    std::vector<std::pair<int, int>> pixels;  // x, y
    PixelBox box;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedArea : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedArea, IsTheSmallestBoxAroundTheChanges) {
    std::vector<std::uint8_t> was(kW * kH, 0), now = was;
    for (auto [x, y] : GetParam().pixels) now[static_cast<std::size_t>(y * kW + x)] = 7;
    const PixelBox b = changedArea(now.data(), was.data(), kW, kH);
    const PixelBox& e = GetParam().box;
    if (e.empty()) {
        EXPECT_TRUE(b.empty());
        return;
    }
    EXPECT_EQ(b.x0, e.x0);
    EXPECT_EQ(b.y0, e.y0);
    EXPECT_EQ(b.x1, e.x1);
    EXPECT_EQ(b.y1, e.y1);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ChangedArea,
    ::testing::Values(Change{"nothing", {}, {}},
                      Change{"one_pixel", {{100, 200}}, {100, 200, 101, 201}},
                      // Inside one eight-pixel word and across the word's edges.
                      Change{"same_word", {{9, 3}, {14, 3}}, {9, 3, 15, 4}},
                      Change{"the_corners", {{0, 0}, {639, 479}}, {0, 0, 640, 480}},
                      // The gun at the bottom left, the clock up in the panel.
                      Change{"far_apart", {{72, 320}, {330, 20}}, {72, 20, 331, 321}},
                      Change{"last_column_only", {{639, 5}, {639, 9}}, {639, 5, 640, 10}}),
    [](const ::testing::TestParamInfo<Change>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vk
