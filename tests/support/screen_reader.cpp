/*
 * Turns pixels back into characters: a cell's non-zero pixels become sixteen row bytes, which are
 * looked up in a table built once from the glyphs. Text screens skip this and give their
 * characters directly.
 */
#include "support/screen_reader.h"

#include <array>
#include <map>

#include "console/glyphs.h"

namespace vk::test {

namespace {
using Shape = std::array<std::uint8_t, kCellHeight>;

const std::map<Shape, char>& shapes() {
    static const std::map<Shape, char> table = [] {
        std::map<Shape, char> t;
        // Later codes never replace earlier ones, so a blank reads as ' '.
        for (int ch = 255; ch >= 0; --ch) {
            Shape s;
            for (int y = 0; y < kCellHeight; ++y) s[y] = kGlyphs[ch][y];
            t[s] = static_cast<char>(ch);
        }
        // Written after the loop, so an empty cell is a space whichever blank glyph came last.
        t[Shape{}] = ' ';
        return t;
    }();
    return table;
}
}  // namespace

std::string readRow(const std::uint8_t* pixels, int row, int first, int last) {
    std::string out;
    for (int c = first; c <= last; ++c) {
        Shape s{};
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                if (pixels[((row - 1) * kCellHeight + y) * kScreenWidth + (c - 1) * kCellWidth + x] != 0)
                    s[y] |= std::uint8_t(0x80 >> x);
        const auto it = shapes().find(s);
        out.push_back(it == shapes().end() ? '?' : it->second);
    }
    return out;
}

std::string readRow(const Screen& screen, int row, int first, int last) {
    if (screen.kind() == ScreenKind::Graphics) return readRow(screen.pixels(), row, first, last);
    std::string out;
    for (int c = first; c <= last; ++c) {
        // Character 0 reads as a blank, as an empty cell does in graphics.
        const std::uint8_t ch = screen.cell(row, c).ch;
        out.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int cellColour(const Screen& screen, int row, int column) {
    // On the text screen the attribute comes back even for a blank cell.
    if (screen.kind() == ScreenKind::Text) return screen.cell(row, column).attr;
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            if (const int a = screen.pixel((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y)) return a;
    return 0;
}

}  // namespace vk::test
