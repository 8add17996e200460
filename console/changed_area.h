// Where a picture differs from the one shown before it: the hosts convert
// and send only that part, which in most frames of a game is a few text
// cells.
#pragma once

#include <cstdint>

namespace vk {

// A box of picture pixels; the last column and row are not included.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The smallest box holding every pixel in which two indexed pictures of the
// same size differ; empty when they are the same.
PixelBox changedArea(const std::uint8_t* now, const std::uint8_t* was, int width, int height);

}  // namespace vk
