/*
 * Checks lines, boxes, sprites and palette changes by reading back the pixels and colours they
 * leave on a Screen. The drawing tests share a fixture that opens the graphics screen, and they
 * count pixels of one attribute or compare the set of lit ones, so the order in which pixels were
 * drawn does not matter. The palette tests work on the colour table instead, one of them through
 * Console and the headless platform to see what a presented frame holds.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "console/console.h"
#include "console/draw.h"
#include "console/screen.h"
#include "platform/headless/headless_platform.h"
#include "support/screen_reader.h"

namespace vk {
namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override { s.openGraphics(); }

    // The pixels of colour `a` in the rectangle, corners included.
    int count(int a, int x1, int y1, int x2, int y2) const {
        // Each comparison adds 1 or 0. The bounds must come in ascending order, since swapped
        // corners would run no loop and count 0.
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += s.pixel(x, y) == a;
        return n;
    }
    int countAll(int a) const { return count(a, 0, 0, kScreenWidth - 1, kScreenHeight - 1); }
    // Attribute 0 counts as unlit, so a pixel wrongly drawn in 0 on a blank screen would not show
    // up here.
    std::set<std::pair<int, int>> lit() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (s.pixel(x, y) != 0) out.insert({x, y});
        return out;
    }

    Screen s;
};

TEST_F(Draw, ASinglePointLine) {
    drawLine(s, 61, 52, 61, 52, 14);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{61, 52}}));
    EXPECT_EQ(s.pixel(61, 52), 14);
}

TEST_F(Draw, StraightAndShortSlantedLinesSetExactlyTheirPixels) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> pixels;
    };
    // The slanted cases join diagonal neighbours, where no pixel lies between the ends and
    // rounding has no say. Together they cover the four diagonal directions.
    const Case cases[] = {
        {10, 5, 13, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}}},
        {13, 5, 10, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}}},
        {7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
        {20, 20, 21, 21, {{20, 20}, {21, 21}}},
        {20, 20, 19, 21, {{20, 20}, {19, 21}}},
        {20, 20, 21, 19, {{20, 20}, {21, 19}}},
        {20, 20, 19, 19, {{20, 20}, {19, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        s.clear();
        drawLine(s, c.x1, c.y1, c.x2, c.y2, 15);
        EXPECT_EQ(lit(), c.pixels);
    }
}

TEST_F(Draw, TheArmourBarOutlineAndFill) {
    drawBox(s, 309, 142, 411, 162, 15);
    // Both ends count: 411 - 309 + 1 = 103 columns and 162 - 142 + 1 = 21 rows.
    EXPECT_EQ(count(15, 309, 142, 411, 142), 103);
    EXPECT_EQ(count(15, 309, 162, 411, 162), 103);
    EXPECT_EQ(count(15, 309, 142, 309, 162), 21);
    EXPECT_EQ(count(15, 411, 142, 411, 162), 21);
    // The four corners once: 2 * 103 + 2 * 21 - 4.
    EXPECT_EQ(countAll(15), 244);
    EXPECT_EQ(count(0, 310, 143, 410, 161), 101 * 19) << "the outline has no inside";

    // The fill starts at row 144 and ends at 160, so rows 143 and 161 stay blank between it and
    // the outline. That gives 160 - 144 + 1 = 17 rows of 101 pixels.
    fillBox(s, 310, 144, 410, 160, 2);
    EXPECT_EQ(count(2, 310, 144, 410, 160), 101 * 17);
    EXPECT_EQ(countAll(2), 101 * 17);
    EXPECT_EQ(countAll(15), 244) << "the fill stays inside the outline";
}

TEST_F(Draw, BoxCornersInEitherOrder) {
    drawBox(s, 50, 40, 30, 20, 9);
    const auto one = lit();
    s.clear();
    drawBox(s, 30, 20, 50, 40, 9);
    EXPECT_EQ(lit(), one);
    s.clear();
    fillBox(s, 50, 40, 30, 20, 9);
    EXPECT_EQ(countAll(9), 21 * 21);
    EXPECT_EQ(count(9, 30, 20, 50, 40), 21 * 21);
}

TEST_F(Draw, ALongerSlantSetsOnePixelPerStepBothEndsIncluded) {
    // Six columns across and three rows down, so x sets the pace and the line has 7 pixels. At x =
    // 11 the exact row is 10.5. Such ties are left open: the test fixes the two ends and one pixel
    // per column, not which row a tie takes.
    drawLine(s, 10, 10, 16, 13, 6);
    const auto pixels = lit();
    EXPECT_EQ(pixels.size(), 7u);
    EXPECT_TRUE(pixels.count({10, 10}));
    EXPECT_TRUE(pixels.count({16, 13}));
    for (int x = 10; x <= 16; ++x) EXPECT_EQ(count(6, x, 0, x, 479), 1) << x;
}

TEST_F(Draw, AOnePixelWideFill) {
    fillBox(s, 100, 30, 100, 45, 4);
    EXPECT_EQ(countAll(4), 16);
    EXPECT_EQ(count(4, 100, 30, 100, 45), 16);
}

TEST_F(Draw, DrawingLeavesTheCursorAndTheColourAlone) {
    // Values are set before drawing so that a drawing call that stored its own colour 3 or moved
    // the cursor would be noticed.
    s.setColour(7);
    s.locate(7, 9);
    drawLine(s, 0, 0, 639, 0, 3);
    drawBox(s, 1, 1, 20, 20, 3);
    fillBox(s, 1, 1, 20, 20, 3);
    EXPECT_EQ(s.colour(), 7);
    EXPECT_EQ(s.cursorRow(), 7);
    EXPECT_EQ(s.cursorColumn(), 9);
}

TEST_F(Draw, CaptureInEitherCornerOrder) {
    // The pattern has no mirror symmetry, so a capture that followed the corner order and came out
    // flipped would differ. Pixel (1,1) holds 10 % 16 = 10, while (20,20) holds 200 % 16 = 8.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) s.setPixel(x, y, (x * 3 + y * 7) % 16);
    const SpriteImage a = captureSprite(s, 1, 1, 20, 20);
    const SpriteImage b = captureSprite(s, 20, 20, 1, 1);
    const SpriteImage c = captureSprite(s, 20, 1, 1, 20);
    ASSERT_EQ(a.width, 20);
    ASSERT_EQ(a.height, 20);
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 20);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pixels, c.pixels);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) ASSERT_EQ(a.at(i, j), s.pixel(1 + i, 1 + j));
    const SpriteImage wide = captureSprite(s, 3, 5, 9, 5);
    EXPECT_EQ(wide.width, 7);
    EXPECT_EQ(wide.height, 1);
}

TEST_F(Draw, ExclusiveOrTwiceRestoresTextAndSprites) {
    // A sprite image with holes (attribute 0) and several attributes.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) s.setPixel(x, y, (x + y) % 3 == 0 ? 0 : (x * 5 + y) % 16);
    const SpriteImage image = captureSprite(s, 0, 0, 23, 15);
    s.clear();
    s.setColour(14);
    s.locate(10, 10);
    s.printInline("Text under it");
    // The line and the second sprite give the exclusive-or something other than blank screen to
    // work on: the image at (75,140) covers columns 75 to 98 of this line.
    drawLine(s, 70, 140, 120, 140, 5);
    xorSprite(s, image, 100, 150);  // another sprite already there
    const auto before = s.pixels();

    // At (100,150) the image meets its own earlier copy, so the first pass cancels that copy and
    // the second brings it back. At (616,464) it ends at column 639 and row 479, flush with the
    // screen's corner.
    for (const auto& [x, y] : {std::pair{75, 140}, std::pair{100, 150}, std::pair{110, 145}, std::pair{616, 464}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        xorSprite(s, image, x, y);
        // Without this check, an xorSprite that did nothing would pass the restore test below.
        EXPECT_NE(s.pixels(), before);
        // Under the image's attribute-0 pixels nothing changed.
        for (int j = 0; j < image.height; ++j)
            for (int i = 0; i < image.width; ++i)
                if (image.at(i, j) == 0) {
                    ASSERT_EQ(s.pixel(x + i, y + j), before[(y + j) * kScreenWidth + x + i]);
                }
        xorSprite(s, image, x, y);
        EXPECT_EQ(s.pixels(), before);
    }
}

TEST_F(Draw, SevenOverFiveShowsTwo) {
    // In binary 7 is 111 and 5 is 101, so their exclusive-or is 010, which is 2, over all 8 * 8 =
    // 64 pixels.
    fillBox(s, 0, 0, 7, 7, 7);
    const SpriteImage seven = captureSprite(s, 0, 0, 7, 7);
    s.clear();
    fillBox(s, 40, 40, 47, 47, 5);
    xorSprite(s, seven, 40, 40);
    EXPECT_EQ(count(2, 40, 40, 47, 47), 64);
}

TEST(Palette, SetPaletteChangesTheShownColourNotThePixels) {
    HeadlessPlatform platform;
    Console console(platform);
    console.openGraphicsScreen();
    console.setColour(2);
    console.printInline("VINDKAMPEN");
    console.fillBox(0, 100, 9, 109, 2);
    const auto pixels = console.screen().pixels();
    // The colour number packs red + 256 * green + 65536 * blue, so 63 is full red with no green or
    // blue. The pixels keep attribute 2 and only its table entry changes.
    console.setPalette(2, 63);
    EXPECT_EQ(console.screen().palette()[2], (Rgb6{63, 0, 0}));
    EXPECT_EQ(console.screen().pixels(), pixels);
    // The platform is shown the new colour at the next frame.
    console.present();
    EXPECT_EQ(platform.lastPicture().palette[2], (Rgb6{63, 0, 0}));
    EXPECT_EQ(test::trimmed(test::readRow(platform.lastPixels(), 1)), "VINDKAMPEN");

    console.setPalette(2, -1);
    EXPECT_EQ(console.screen().palette()[2], (Rgb6{63, 0, 0})) << "-1 leaves the colour";
    // A different value in each part shows up any swap of the three: 1 is red, 2 green and 3 blue.
    console.setPalette(9, 1 + 256 * 2 + 65536 * 3);
    EXPECT_EQ(console.screen().palette()[9], (Rgb6{1, 2, 3}));
    console.setPalette(4, 63 + 256 * 63 + 65536 * 63);
    EXPECT_EQ(console.screen().palette()[4], (Rgb6{63, 63, 63}));

    // Text screen and back: the title's red turns into the game's green.
    console.openTextScreen();
    console.openGraphicsScreen();
    // Attributes 4 and 9 were changed above as well, so the comparison of the whole palette that
    // follows shows they are reset along with attribute 2.
    EXPECT_EQ(console.screen().palette()[2], (Rgb6{0, 42, 0}));
    EXPECT_EQ(console.screen().palette(), kDefaultPalette);
}

TEST(Palette, FadeStepsArePureReds) {
    Screen s;
    s.openGraphics();
    // Levels up to 63 stay below 256, so the number spills nothing into green or blue.
    for (int v = 1; v <= 63; ++v) {
        setPalette(s, 2, v);
        ASSERT_EQ(s.palette()[2], (Rgb6{std::uint8_t(v), 0, 0})) << v;
    }
}

}  // namespace
}  // namespace vk
