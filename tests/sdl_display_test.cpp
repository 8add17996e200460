// What the SDL window shows and how big it is, without a window: the
// palette conversion and the window's scale rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/sdl/picture_rgb.h"
#include "platform/sdl/window_geometry.h"

namespace vk::sdl {
namespace {

TEST(SdlPicture, PaletteLevelsAndPixels) {
    EXPECT_EQ(level8(0), 0);
    EXPECT_EQ(level8(21), 85);
    EXPECT_EQ(level8(42), 170);
    EXPECT_EQ(level8(63), 255);
    Palette palette{};
    palette[0] = {0, 0, 0};
    palette[14] = {63, 63, 21};
    palette[5] = {42, 0, 42};
    const std::uint8_t pixels[] = {14, 0, 5, 14, 5, 0};
    const Picture picture{ScreenKind::Graphics, 3, 2, pixels, palette};
    // Rows of 4 pixels: the converter must honour the pitch.
    std::uint32_t out[8];
    std::fill(std::begin(out), std::end(out), 0xDEADBEEFu);
    convertPicture(picture, out, 4 * sizeof(std::uint32_t));
    const std::uint32_t expected[8] = {0xFFFF55, 0x000000, 0xAA00AA, 0xDEADBEEF,
                                       0xFFFF55, 0xAA00AA, 0x000000, 0xDEADBEEF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(SdlWindowGeometry, OpeningScaleAndIntegerScaling) {
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {{1920, 1080, 2}, {1920, 1040, 2}, {1366, 768, 1}, {1280, 1024, 1},
                          {2560, 1440, 2}, {3840, 2160, 4}, {800, 600, 1}, {320, 200, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(openingScale(c.w, c.h), c.scale);
    }
    EXPECT_TRUE(integerScaling(1280, 960));
    EXPECT_TRUE(integerScaling(1920, 1080));
    EXPECT_FALSE(integerScaling(1279, 960));
    EXPECT_FALSE(integerScaling(1280, 959));
    EXPECT_FALSE(integerScaling(640, 480));
}

}  // namespace
}  // namespace vk::sdl
