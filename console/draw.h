// Pixel drawing on the graphics screen: lines, boxes, the capture of a
// rectangle into a sprite image and its exclusive-or drawing, the palette.
// A colour argument is an attribute 0..15; drawing never moves the cursor
// and never changes the current colour. Pixels outside the screen are
// skipped, so no call can write outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace vk {

// A captured rectangle of pixel attributes, row by row from the top left.
struct SpriteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int i, int j) const { return pixels[j * width + i]; }
};

void drawLine(Screen& screen, int x1, int y1, int x2, int y2, int colour);
void drawBox(Screen& screen, int x1, int y1, int x2, int y2, int colour);
void fillBox(Screen& screen, int x1, int y1, int x2, int y2, int colour);
// The corners may be given in either order.
SpriteImage captureSprite(const Screen& screen, int x1, int y1, int x2, int y2);
// Screen pixel (x + i, y + j) ^= image pixel (i, j); drawing twice restores.
void xorSprite(Screen& screen, const SpriteImage& image, int x, int y);
// True when the whole image lies on the screen at (x, y).
bool spriteFits(const SpriteImage& image, int x, int y);
// value = red + 256 * green + 65536 * blue, each 0..63; -1 leaves the
// attribute as it is. Components are masked to 0..63.
void setPalette(Screen& screen, int attribute, std::int32_t value);

}  // namespace vk
