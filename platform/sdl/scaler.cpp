#include "platform/sdl/scaler.h"

#include <algorithm>
#include <cstring>

#include "console/changed_area.h"
#include "platform/sdl/window_geometry.h"

namespace vk::sdl {

namespace {
// The picture pixel under the centre of output pixel i, when `from` pixels
// are spread over `to`.
int nearest(int i, int from, int to) { return int((2L * i + 1) * from / (2L * to)); }
}  // namespace

Rect placePicture(int outputWidth, int outputHeight) {
    int w, h;
    if (integerScaling(outputWidth, outputHeight)) {
        const int s = std::min(outputWidth / kLogicalWidth, outputHeight / kLogicalHeight);
        w = kLogicalWidth * s;
        h = kLogicalHeight * s;
    } else if (outputWidth * 3 >= outputHeight * 4) {
        h = outputHeight;
        w = outputHeight * 4 / 3;
    } else {
        w = outputWidth;
        h = outputWidth * 3 / 4;
    }
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

void Scaler::setOutput(int width, int height, std::uint32_t black) {
    black_ = black;
    width_ = width;
    height_ = height;
    place_ = placePicture(width, height);
    srcX_.resize(std::size_t(std::max(place_.w, 0)));
    for (int x = 0; x < place_.w; ++x) srcX_[x] = nearest(x, kLogicalWidth, place_.w);
    srcHeight_ = 0;  // the rows' table is made for the picture's height
    whole_ = true;
}

Rect Scaler::draw(const Picture& p, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out, int pitch) {
    if (place_.empty() || p.width != kLogicalWidth || p.height <= 0 || p.height > kLogicalHeight) return {};
    const std::size_t size = std::size_t(p.width) * p.height;
    if (p.height != srcHeight_) {
        srcHeight_ = p.height;
        srcY_.resize(std::size_t(place_.h));
        for (int y = 0; y < place_.h; ++y) srcY_[y] = nearest(y, p.height, place_.h);
        whole_ = true;
    }
    if (colours != shownColours_ || shown_.size() != size) whole_ = true;

    // The changed part of the picture, in picture pixels.
    int top = 0, bottom = p.height - 1, left = 0, right = p.width - 1;
    if (!whole_) {
        const PixelBox changed = changedArea(p.pixels, shown_.data(), p.width, p.height);
        if (changed.empty()) return {};
        top = changed.y0;
        bottom = changed.y1 - 1;
        left = changed.x0;
        right = changed.x1 - 1;
    }

    const auto rowPitch = std::size_t(pitch) / sizeof(std::uint32_t);
    Rect drawn;
    if (whole_) {
        for (int y = 0; y < height_; ++y) std::fill_n(out + std::size_t(y) * rowPitch, width_, black_);
        drawn = {0, 0, width_, height_};
    }
    // The output columns and rows whose picture pixel lies in the change.
    const int x0 = int(std::lower_bound(srcX_.begin(), srcX_.end(), left) - srcX_.begin());
    const int x1 = int(std::upper_bound(srcX_.begin(), srcX_.end(), right) - srcX_.begin());
    const int y0 = int(std::lower_bound(srcY_.begin(), srcY_.end(), top) - srcY_.begin());
    const int y1 = int(std::upper_bound(srcY_.begin(), srcY_.end(), bottom) - srcY_.begin());
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* dst = out + std::size_t(place_.y + y) * rowPitch + place_.x;
        if (y > y0 && srcY_[y] == srcY_[y - 1]) {
            // The same picture row again (scaled up): copy the row above.
            std::memcpy(dst + x0, dst - rowPitch + x0, std::size_t(x1 - x0) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint8_t* src = p.pixels + std::size_t(srcY_[y]) * p.width;
        if (place_.w == 2 * kLogicalWidth && x0 % 2 == 0 && x1 % 2 == 0) {
            // The common case, twice the size: each picture pixel is two.
            for (int x = x0; x < x1; x += 2) dst[x] = dst[x + 1] = colours[src[x / 2] & 15];
            continue;
        }
        for (int x = x0; x < x1; ++x) dst[x] = colours[src[srcX_[x]] & 15];
    }
    if (!whole_) drawn = {place_.x + x0, place_.y + y0, x1 - x0, y1 - y0};

    shown_.assign(p.pixels, p.pixels + size);
    shownColours_ = colours;
    whole_ = false;
    return drawn;
}

}  // namespace vk::sdl
