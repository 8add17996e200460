#include "platform/sdl/window_geometry.h"

#include <algorithm>

namespace vk::sdl {

namespace {
// Room left for the title bar, the frame and a little desktop around it.
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 80;
}  // namespace

int openingScale(int usableWidth, int usableHeight) {
    const int byWidth = (usableWidth - kFrameWidth) / kLogicalWidth;
    const int byHeight = (usableHeight - kFrameHeight) / kLogicalHeight;
    return std::max(1, std::min(byWidth, byHeight));
}

bool integerScaling(int outputWidth, int outputHeight) {
    return outputWidth >= 2 * kLogicalWidth && outputHeight >= 2 * kLogicalHeight;
}

}  // namespace vk::sdl
