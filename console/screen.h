// The emulated display: the graphics screen (640 x 480 pixels of attributes,
// a text grid of 80 x 30 cells of 8 x 16) and the text screen (80 x 25
// character cells), with the cursor, the current colour and the palette.
// Pure state, no host: the console shows it through the platform.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace vk {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kColumns = 80;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kGraphicsRows = 30;
constexpr int kTextRows = 25;

// The 16 colours every attribute has when the graphics screen is opened.
extern const Palette kDefaultPalette;

struct TextCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0;  // foreground; the background is always 0
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

class Screen {
public:
    // The program starts on the text screen.
    Screen();

    ScreenKind kind() const { return kind_; }
    int lastRow() const { return kind_ == ScreenKind::Graphics ? kGraphicsRows : kTextRows; }

    // Switch screens. Opening the screen that is open changes nothing at
    // all; opening the other one blanks it, puts the cursor at (1, 1) and,
    // for the graphics screen, restores the default palette.
    void openGraphics();
    void openText();
    // Blank the open screen and put the cursor at (1, 1).
    void clear();

    void setColour(int attribute) { colour_ = static_cast<std::uint8_t>(attribute & 15); }
    int colour() const { return colour_; }
    // Rows 1..lastRow, columns 1..80; out-of-grid values are clamped.
    void locate(int row, int column);
    // As locate, but the column may also be 81 (a pending wrap).
    void setCursor(int row, int column);
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }  // 81 means a wrap is pending

    // Write one character at the cursor (code 13 is a new line; every other
    // code, 0 included, is a glyph) and move the cursor right.
    void put(std::uint8_t ch);
    void newLine();
    // The text routines: the fit rule, then the characters (printLine adds a
    // new line).
    void printInline(std::string_view text);
    void printLine(std::string_view text);
    // Write characters one by one with no fit rule: the prompt of a question.
    void write(std::string_view text);

    // Put a glyph into a cell without touching the cursor (the line editor
    // redraws its line this way).
    void putAt(int row, int column, std::uint8_t ch);
    // Scroll the scroll area (rows 1..lastRow-1) up by one row.
    void scrollUp();

    // Pixels of the graphics screen (640 x 480 attributes).
    std::uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
    void setPixel(int x, int y, int attribute) {
        std::uint8_t& p = pixels_[y * kScreenWidth + x];
        const auto v = static_cast<std::uint8_t>(attribute & 15);
        changed_ |= p != v;
        p = v;
        cellWritten_[(y / kCellHeight) * kColumns + x / kCellWidth] = ++pixelWrites_;
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Cells of the text screen (row 1..25, column 1..80).
    const TextCell& cell(int row, int column) const {
        return cells_[(row - 1) * kColumns + (column - 1)];
    }

    const Palette& palette() const { return palette_; }
    void setPaletteEntry(int attribute, Rgb6 colour);

    // The text screen's cursor as the player sees it while a line is typed.
    void showTextCursor(bool on);

    // The picture to present: the graphics pixels, or the text cells
    // rendered to 640 x 400 with the code page 437 glyphs.
    Picture picture();
    // True when the picture changed since the last takeChanged(). Writes that
    // leave a pixel, a cell or a colour as it was do not count, so the clock
    // rewritten in every pass costs the display nothing until it ticks.
    bool changed() const { return changed_; }
    bool takeChanged() {
        const bool c = changed_;
        changed_ = false;
        return c;
    }

private:
    void blank();

    ScreenKind kind_ = ScreenKind::Text;
    int row_ = 1;
    int column_ = 1;
    std::uint8_t colour_ = 7;
    Palette palette_;
    std::vector<std::uint8_t> pixels_;
    std::vector<TextCell> cells_;
    std::vector<std::uint8_t> textPicture_;
    bool textCursor_ = false;
    bool changed_ = true;
    // The glyph last drawn in each cell of the graphics screen, and how many
    // pixel writes there had been then. Each pixel write is numbered, and
    // each cell keeps the number of the last one inside it (a clearing or a
    // scroll, of the whole screen): while no write in the cell is newer than
    // its glyph, the same glyph in the same colour is already there to the
    // pixel, and the clock written in every pass is not drawn again until it
    // ticks, however the plane and the shot move elsewhere.
    struct DrawnGlyph {
        std::uint64_t at = 0;
        std::uint8_t ch = 0;
        std::uint8_t attr = 0;
    };
    std::vector<DrawnGlyph> drawn_;
    std::vector<std::uint64_t> cellWritten_;
    std::uint64_t pixelWrites_ = 1;
    std::uint64_t wholeWritten_ = 1;
};

}  // namespace vk
