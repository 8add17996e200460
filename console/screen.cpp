#include "console/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/glyphs.h"

namespace vk {

const Palette kDefaultPalette = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

namespace {
constexpr int kTextPictureHeight = kTextRows * kCellHeight;  // 400

// For each glyph row's bit pattern, its eight pixels as bytes of 0 or 0xFF
// (leftmost pixel first in memory), so a row is one masked 8-byte store.
struct RowMasks {
    std::uint64_t mask[256];
    constexpr RowMasks() : mask{} {
        for (int bits = 0; bits < 256; ++bits)
            for (int x = 0; x < 8; ++x)
                if ((bits >> (7 - x)) & 1) mask[bits] |= std::uint64_t{0xFF} << (8 * x);
    }
};
constexpr RowMasks kRowMasks;
static_assert(std::endian::native == std::endian::little, "the row masks put the leftmost pixel in the lowest byte");

// Every pixel of the 8 x 16 cell: the glyph's in the attribute, the rest 0.
// Returns whether any pixel changed.
bool drawGlyph(std::uint8_t* topLeft, std::uint8_t ch, std::uint8_t attr) {
    const std::uint64_t colour = attr * std::uint64_t{0x0101010101010101};
    std::uint64_t differs = 0;
    for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t* line = topLeft + y * kScreenWidth;
        const std::uint64_t row = kRowMasks.mask[kGlyphs[ch][y]] & colour;
        std::uint64_t old;
        std::memcpy(&old, line, sizeof old);
        differs |= old ^ row;
        std::memcpy(line, &row, sizeof row);
    }
    return differs != 0;
}
}  // namespace

Screen::Screen()
    : palette_(kDefaultPalette),
      pixels_(kScreenWidth * kScreenHeight, 0),
      cells_(kColumns * kTextRows),
      textPicture_(kScreenWidth * kTextPictureHeight, 0),
      drawn_(kColumns * kGraphicsRows),
      cellWritten_(kColumns * kGraphicsRows) {}

void Screen::openGraphics() {
    if (kind_ == ScreenKind::Graphics) return;
    kind_ = ScreenKind::Graphics;
    palette_ = kDefaultPalette;
    clear();
}

void Screen::openText() {
    if (kind_ == ScreenKind::Text) return;
    kind_ = ScreenKind::Text;
    // The text screen shows the standard colours; the graphics screen's
    // palette comes back to its defaults when it is next opened.
    palette_ = kDefaultPalette;
    clear();
}

void Screen::clear() {
    blank();
    row_ = 1;
    column_ = 1;
}

void Screen::blank() {
    wholeWritten_ = ++pixelWrites_;
    if (kind_ == ScreenKind::Graphics)
        std::fill(pixels_.begin(), pixels_.end(), 0);
    else
        std::fill(cells_.begin(), cells_.end(), TextCell{});
    changed_ = true;
}

void Screen::locate(int row, int column) {
    row_ = std::clamp(row, 1, lastRow());
    column_ = std::clamp(column, 1, kColumns);
}

void Screen::setCursor(int row, int column) {
    row_ = std::clamp(row, 1, lastRow());
    column_ = std::clamp(column, 1, kColumns + 1);
}

void Screen::putAt(int row, int column, std::uint8_t ch) {
    if (row < 1 || row > lastRow() || column < 1 || column > kColumns) return;
    if (kind_ == ScreenKind::Graphics) {
        const int cell = (row - 1) * kColumns + (column - 1);
        DrawnGlyph& drawn = drawn_[cell];
        if (drawn.ch == ch && drawn.attr == colour_ && drawn.at >= wholeWritten_ && drawn.at >= cellWritten_[cell])
            return;
        changed_ |= drawGlyph(&pixels_[(row - 1) * kCellHeight * kScreenWidth + (column - 1) * kCellWidth], ch, colour_);
        drawn = {pixelWrites_, ch, colour_};
    } else {
        TextCell& cell = cells_[(row - 1) * kColumns + (column - 1)];
        changed_ |= cell != TextCell{ch, colour_};
        cell = TextCell{ch, colour_};
    }
}

void Screen::put(std::uint8_t ch) {
    if (ch == 13) {
        newLine();
        return;
    }
    if (column_ > kColumns) newLine();
    putAt(row_, column_, ch);
    ++column_;  // may stand at 81: the wrap waits for the next character
}

void Screen::scrollUp() {
    const int bottom = lastRow() - 1;  // last row of the scroll area
    if (kind_ == ScreenKind::Graphics) {
        wholeWritten_ = ++pixelWrites_;
        const std::size_t rowBytes = std::size_t(kScreenWidth) * kCellHeight;
        std::memmove(pixels_.data(), pixels_.data() + rowBytes, rowBytes * (bottom - 1));
        std::fill_n(pixels_.data() + rowBytes * (bottom - 1), rowBytes, std::uint8_t{0});
    } else {
        std::move(cells_.begin() + kColumns, cells_.begin() + kColumns * bottom, cells_.begin());
        std::fill_n(cells_.begin() + kColumns * (bottom - 1), kColumns, TextCell{});
    }
    changed_ = true;
}

void Screen::newLine() {
    const int bottom = lastRow() - 1;
    column_ = 1;
    if (row_ >= bottom) {
        // On the bottom row of the scroll area, or on the last row below it:
        // the scroll area moves up and the cursor lands on its bottom row.
        scrollUp();
        row_ = bottom;
    } else {
        ++row_;
    }
}

void Screen::write(std::string_view text) {
    for (char c : text) put(static_cast<std::uint8_t>(c));
}

void Screen::printInline(std::string_view text) {
    // A text never starts in the middle of a row when it cannot end there.
    const int left = kColumns + 1 - column_;
    if (!text.empty() && column_ != 1 && static_cast<int>(text.size()) > left) newLine();
    write(text);
}

void Screen::printLine(std::string_view text) {
    printInline(text);
    newLine();
}

void Screen::setPaletteEntry(int attribute, Rgb6 colour) {
    changed_ |= !(palette_[attribute & 15] == colour);
    palette_[attribute & 15] = colour;
}

void Screen::showTextCursor(bool on) {
    if (textCursor_ != on) changed_ = true;
    textCursor_ = on;
}

Picture Screen::picture() {
    Picture p;
    p.kind = kind_;
    p.palette = palette_;
    p.width = kScreenWidth;
    if (kind_ == ScreenKind::Graphics) {
        p.height = kScreenHeight;
        p.pixels = pixels_.data();
        return p;
    }
    for (int r = 0; r < kTextRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const TextCell& tc = cells_[r * kColumns + c];
            drawGlyph(&textPicture_[r * kCellHeight * kScreenWidth + c * kCellWidth], tc.ch, tc.attr);
        }
    }
    if (textCursor_ && column_ <= kColumns) {
        // An underline cursor in pixel rows 13 and 14 of the cell, where the
        // line editor draws its mark on the graphics screen.
        for (int y = kCellHeight - 3; y < kCellHeight - 1; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                textPicture_[((row_ - 1) * kCellHeight + y) * kScreenWidth + (column_ - 1) * kCellWidth + x] = 7;
    }
    p.height = kTextPictureHeight;
    p.pixels = textPicture_.data();
    return p;
}

}  // namespace vk
