// What the SDL window shows and how big it is, without a window: the
// palette conversion, the window's scale rules and the scaler that draws
// only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/sdl/scaler.h"
#include "platform/sdl/window_geometry.h"

namespace vk::sdl {
namespace {

// The six-bit levels are spread over the full eight-bit range, 63 becoming 255: 21 * 255 / 63 = 85
// and 42 * 255 / 63 = 170.
TEST(SdlPicture, PaletteLevels) {
    EXPECT_EQ(level8(0), 0);
    EXPECT_EQ(level8(21), 85);
    EXPECT_EQ(level8(42), 170);
    EXPECT_EQ(level8(63), 255);
    EXPECT_EQ(level8(64 + 42), 170);  // only the six bits of a level count
}

TEST(SdlWindowGeometry, OpeningScaleAndIntegerScaling) {
    struct Case {
        int w, h, scale;
    };
    // The picture is 640x480 times the scale and must be smaller than the screen in both
    // directions. At 1280x1024 a scale of 2 would take the full width, so it is 1; at 2560x1440 a
    // scale of 3 would take the full height, so it is 2. The scale never drops below 1, even on
    // 320x200.
    const Case cases[] = {{1920, 1080, 2}, {1920, 1040, 2}, {1366, 768, 1}, {1280, 1024, 1},
                          {2560, 1440, 2}, {3840, 2160, 4}, {800, 600, 1}, {320, 200, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(openingScale(c.w, c.h), c.scale);
    }
    // Whole-number scaling starts where twice the picture just fits; one pixel less in either
    // direction turns it off.
    EXPECT_TRUE(integerScaling(1280, 960));
    EXPECT_TRUE(integerScaling(1920, 1080));
    EXPECT_FALSE(integerScaling(1279, 960));
    EXPECT_FALSE(integerScaling(1280, 959));
    EXPECT_FALSE(integerScaling(640, 480));
}


TEST(SdlScaler, PlacesThePictureWholeNumberScaledOrFittedAndCentred) {
    struct Case {
        int w, h;
        Rect place;
    };
    // From 1280x960 up, the largest whole multiple is centred: 1920x1080 leaves (1920 - 1280) / 2
    // = 320 and (1080 - 960) / 2 = 60. Below that the picture is fitted at 4:3, rounding down:
    // 1279 wide gives 959 high, and the 41 rows left over put y at 20.
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},   {1920, 1080, {320, 60, 1280, 960}}, {3840, 2160, {640, 120, 2560, 1920}},
        {640, 480, {0, 0, 640, 480}},     {800, 600, {0, 0, 800, 600}},       {1000, 600, {100, 0, 800, 600}},
        {800, 900, {0, 150, 800, 600}},   {1279, 1000, {0, 20, 1279, 959}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Rect r = placePicture(c.w, c.h);
        EXPECT_EQ(r.x, c.place.x);
        EXPECT_EQ(r.y, c.place.y);
        EXPECT_EQ(r.w, c.place.w);
        EXPECT_EQ(r.h, c.place.h);
    }
}

// The output buffer lives through several draws and starts full of a sentinel colour, so a test
// can tell pixels the scaler wrote from pixels it left alone.
class SdlScalerDraw : public ::testing::Test {
protected:
    static constexpr int kW = 1920, kH = 1080;  // the picture at 2x, 320 and 60 of border
    SdlScalerDraw() : out(std::size_t(kW) * kH, kSentinel), pixels(640 * 480, 0) {
        scaler.setOutput(kW, kH, kBlack);
        // Each attribute gets a colour that tells its number: 14 shows up as 0x10E.
        for (int i = 0; i < 16; ++i) colours[std::size_t(i)] = 0x100u + std::uint32_t(i);
    }
    Rect draw(int height = 480) {
        // The height picks the screen kind. A text picture uses the first 400 rows of the same
        // 640x480 buffer.
        const Picture p{height == 480 ? ScreenKind::Graphics : ScreenKind::Text, 640, height, pixels.data(), {}};
        return scaler.draw(p, colours, out.data(), kW * 4);
    }
    std::uint32_t at(int x, int y) const { return out[std::size_t(y) * kW + x]; }

    static constexpr std::uint32_t kSentinel = 0xDEADBEEF, kBlack = 0xFF000000;
    Scaler scaler;
    std::array<std::uint32_t, 16> colours{};
    std::vector<std::uint32_t> out;
    std::vector<std::uint8_t> pixels;
};

TEST_F(SdlScalerDraw, FirstDrawIsWholeWithBlackBorders) {
    pixels[0] = 14;
    pixels[639 + 479 * 640] = 5;
    const Rect r = draw();
    EXPECT_EQ(r.w, kW);
    EXPECT_EQ(r.h, kH);
    EXPECT_EQ(at(0, 0), kBlack);
    // Column 319 is the last of the left border and 1600, which is 320 + 1280, the first of the
    // right one.
    EXPECT_EQ(at(319, 500), kBlack);
    EXPECT_EQ(at(1600, 500), kBlack);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(at(320 + dx, 60 + dy), 0x10Eu);
            EXPECT_EQ(at(320 + 1278 + dx, 60 + 958 + dy), 0x105u);
        }
    // The neighbour of the first picture pixel: the colour of attribute 14 must end after two
    // columns.
    EXPECT_EQ(at(322, 60), 0x100u);
}

TEST_F(SdlScalerDraw, LaterDrawsTouchOnlyWhatChanged) {
    draw();
    // Wipes the output but not the scaler's knowledge of what it drew, so whatever is still
    // sentinel afterwards was not drawn again.
    std::fill(out.begin(), out.end(), kSentinel);
    EXPECT_TRUE(draw().empty());  // nothing changed: nothing drawn
    // One text cell, (2, 40): x 312..319, y 16..31.
    for (int y = 16; y < 32; ++y) pixels[std::size_t(y) * 640 + 315] = 2;
    const Rect r = draw();
    // Only column 315 of the cell changed, and the rectangle is just as tight: x 950, y 92, 2 wide
    // and 32 high.
    EXPECT_EQ(r.x, 320 + 2 * 315);
    EXPECT_EQ(r.y, 60 + 2 * 16);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(r.h, 2 * 16);
    EXPECT_EQ(at(r.x, r.y), 0x102u);
    EXPECT_EQ(at(r.x - 1, r.y), kSentinel);
    EXPECT_EQ(at(r.x, r.y + r.h), kSentinel);
    // A new colour for an attribute redraws the whole picture.
    colours[0] = 0x999;
    EXPECT_EQ(draw().w, kW);
    EXPECT_EQ(at(320, 60), 0x999u);
}

TEST_F(SdlScalerDraw, TextScreenFillsTheSame43Area) {
    for (int x = 0; x < 640; ++x) pixels[std::size_t(399) * 640 + x] = 7;
    draw(400);
    // 400 rows stretched over 960: the last picture row reaches the bottom.
    EXPECT_EQ(at(320, 60 + 959), 0x107u);
    // Each picture row covers 2.4 output rows. Row 399 begins at 957.6, so output row 955 still
    // belongs to row 397, which has attribute 0.
    EXPECT_EQ(at(320, 60 + 955), 0x100u);
    EXPECT_EQ(at(320, 60 + 960), kBlack);
}

}  // namespace
}  // namespace vk::sdl
