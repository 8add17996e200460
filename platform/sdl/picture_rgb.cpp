/*
 * Turns a picture of palette indices into 32-bit colour words, converting the sixteen colours once
 * so that each pixel costs one lookup.
 */
#include "platform/sdl/picture_rgb.h"

#include <array>

namespace vk::sdl {

void convertPicture(const Picture& picture, void* dst, int pitch) {
    std::array<std::uint32_t, 16> lut{};
    for (std::size_t i = 0; i < lut.size(); ++i) lut[i] = xrgb(picture.palette[i]);
    auto* row = static_cast<std::uint8_t*>(dst);
    const std::uint8_t* src = picture.pixels;
    // The pitch counts bytes, so the row pointer steps in bytes; source rows follow one another
    // without gaps.
    for (int y = 0; y < picture.height; ++y, row += pitch) {
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < picture.width; ++x) out[x] = lut[*src++ & 15];
    }
}

}  // namespace vk::sdl
