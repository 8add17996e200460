#include "console/changed_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vk {

namespace {

// Whether two rows are the same, eight pixels at a time: a plain byte loop
// in the browser's C library would cost more than the rest of a frame.
bool sameRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) return false;
    }
    for (; x < n; ++x)
        if (a[x] != b[x]) return false;
    return true;
}

}  // namespace

PixelBox changedArea(const std::uint8_t* now, const std::uint8_t* was, int width, int height) {
    PixelBox box{width, height, 0, 0};
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = now + static_cast<std::size_t>(y) * w;
        const std::uint8_t* b = was + static_cast<std::size_t>(y) * w;
        if (sameRow(a, b, w)) continue;
        int l = 0, r = width - 1;
        while (a[l] == b[l]) ++l;
        while (a[r] == b[r]) --r;
        box.x0 = std::min(box.x0, l);
        box.x1 = std::max(box.x1, r + 1);
        box.y0 = std::min(box.y0, y);
        box.y1 = y + 1;
    }
    return box;
}

}  // namespace vk
