// The standard code page 437 8 x 16 glyph set, as VGA displays use it for
// 30-row graphics text. Row 0 is the top of a glyph; bit 7 is its leftmost
// pixel. Generated at build time from Debian's console font data.
#pragma once

#include <cstdint>

namespace vk {

extern const std::uint8_t kGlyphs[256][16];

inline bool glyphPixel(std::uint8_t ch, int x, int y) {
    return (kGlyphs[ch][y] >> (7 - x)) & 1;
}

}  // namespace vk
