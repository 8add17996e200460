/*
 * Draws by reading and writing single pixel attributes on the Screen passed in, keeping no state
 * between calls. Outlines go through drawLine and plot, which tests each pixel against the screen
 * edges, while fillBox clips its rectangle once before looping. captureSprite and xorSprite work
 * as a pair: what the first copies out, the second combines with the pixels already there.
 */
#include "console/draw.h"

#include <algorithm>
#include <cstdlib>

namespace vk {

namespace {
bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

void plot(Screen& screen, int x, int y, int colour) {
    if (onScreen(x, y)) screen.setPixel(x, y, colour);
}
}  // namespace

void drawLine(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    // One pixel per step along the longer axis, the nearest pixel on the
    // shorter one; both ends included.
    const int dx = x2 - x1, dy = y2 - y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // A single point has no longer axis; without this exit the division by steps below would be by
    // zero.
    if (steps == 0) {
        plot(screen, x1, y1, colour);
        return;
    }
    for (int i = 0; i <= steps; ++i) {
        // Rounded division of (d * i) / steps, half away from zero.
        auto along = [&](int d) {
            // Doubling n and adding steps rounds to nearest. Integer division truncates toward
            // zero, so a negative n is negated first to mirror the positive case: with steps 4 and
            // i 1, d = 2 gives 8 / 8 = 1 and d = -2 gives -1.
            const long n = long(d) * i * 2;
            return int(n >= 0 ? (n + steps) / (2L * steps) : -((-n + steps) / (2L * steps)));
        };
        plot(screen, x1 + along(dx), y1 + along(dy), colour);
    }
}

void drawBox(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    drawLine(screen, x1, y1, x2, y1, colour);
    drawLine(screen, x1, y2, x2, y2, colour);
    drawLine(screen, x1, y1, x1, y2, colour);
    drawLine(screen, x2, y1, x2, y2, colour);
}

void fillBox(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    // A box wholly outside ends up with left > right or top > bottom, so the loops do nothing: x
    // from -20 to -5 gives left 0, right -5.
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) screen.setPixel(x, y, colour);
}

SpriteImage captureSprite(const Screen& screen, int x1, int y1, int x2, int y2) {
    SpriteImage image;
    image.width = std::abs(x2 - x1) + 1;
    image.height = std::abs(y2 - y1) + 1;
    // Pixels off the screen keep this 0, which xorSprite leaves without effect.
    image.pixels.resize(std::size_t(image.width) * image.height, 0);
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            if (onScreen(left + i, top + j)) image.pixels[j * image.width + i] = screen.pixel(left + i, top + j);
    return image;
}

bool spriteFits(const SpriteImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x + image.width <= kScreenWidth && y + image.height <= kScreenHeight;
}

void xorSprite(Screen& screen, const SpriteImage& image, int x, int y) {
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i) {
            const std::uint8_t v = image.at(i, j);
            if (v != 0 && onScreen(x + i, y + j)) screen.setPixel(x + i, y + j, screen.pixel(x + i, y + j) ^ v);
        }
}

void setPalette(Screen& screen, int attribute, std::int32_t value) {
    // Tested before the masking, which would turn -1 into 63, 63, 63.
    if (value == -1) return;
    const auto u = static_cast<std::uint32_t>(value);
    screen.setPaletteEntry(attribute, Rgb6{std::uint8_t(u & 63), std::uint8_t((u >> 8) & 63), std::uint8_t((u >> 16) & 63)});
}

}  // namespace vk
