// Reads text back from what the program shows: each 8 x 16 cell of a
// picture is matched against the code page 437 glyphs (the pixels that are
// not attribute 0 make up the shape).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace vk::test {

// The characters of row `row` (1-based), columns first..last, of a picture
// 640 pixels wide. A blank cell reads as ' ', a cell that matches no glyph
// as '?'.
std::string readRow(const std::uint8_t* pixels, int row, int first = 1, int last = kColumns);
inline std::string readRow(const std::vector<std::uint8_t>& pixels, int row, int first = 1, int last = kColumns) {
    return readRow(pixels.data(), row, first, last);
}
// The open screen's row, from its pixels (graphics) or its cells (text).
std::string readRow(const Screen& screen, int row, int first = 1, int last = kColumns);
// The same with trailing blanks removed.
std::string trimmed(std::string s);
// The attribute of the first non-zero pixel of a cell, or 0 when blank.
int cellColour(const Screen& screen, int row, int column);

}  // namespace vk::test
