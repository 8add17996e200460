// The palette's colours on the host's scale: each 0..63 DAC level as
// 0..255, and a colour as a 0x00RRGGBB word.
#pragma once

#include <cstdint>

#include "console/platform.h"

namespace vk::sdl {

// One 0..63 DAC level on the 0..255 scale: 0, 21, 42, 63 become 0, 85, 170,
// 255, as a monitor shows the VGA colours.
constexpr std::uint8_t level8(std::uint8_t v6) {
    return static_cast<std::uint8_t>(((v6 & 63) << 2) | ((v6 & 63) >> 4));
}

constexpr std::uint32_t xrgb(Rgb6 c) {
    return std::uint32_t(level8(c.r)) << 16 | std::uint32_t(level8(c.g)) << 8 | level8(c.b);
}

}  // namespace vk::sdl
