/*
 * Checks the character screen on its own, without a game: writing glyphs, wrapping and placing
 * text, scrolling, switching between text and graphics, and the picture handed out for display.
 * Tests that share setup build a fresh Screen, move the cursor with locate, write, and then read
 * the result back through the cursor position and readRow, or pixel by pixel against the glyph
 * table. Cursor state carries from one call to the next, so the order of locate, print and newLine
 * is part of what is tested. Column 81 stands for a full row whose wrap has not happened yet.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/glyphs.h"
#include "console/screen.h"
#include "support/param_names.h"
#include "support/screen_reader.h"

namespace vk {
namespace {

using test::readRow;
using test::trimmed;

// Every pixel of cell (row, column) of the graphics screen.
template <typename F>
void forCell(int row, int column, F f) {
    // The callback gets screen coordinates first and then coordinates inside the cell, so one
    // lambda can compare a pixel with glyphPixel. Rows and columns count from 1: cell (3, 4)
    // begins at x = 3 * 8 = 24, y = 2 * 16 = 32.
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) f((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y, x, y);
}

// A new Screen starts in text mode, so pixel tests must open graphics first.
Screen graphicsScreen() {
    Screen s;
    s.openGraphics();
    return s;
}

// --- Writing a character -------------------------------------------------

class BlankCharacter : public ::testing::TestWithParam<int> {};

// Codes 0 and 32 both wipe the cell to 0 even though the current colour is 15, and both advance
// the cursor from column 4 to 5. Cell (3, 4) covers x 24..31 and y 32..47, so sprite pixels with x
// >= 32 or y >= 48 belong to neighbours and must survive.
TEST_P(BlankCharacter, LeavesTheWholeCellAtAttributeZeroAndMovesRight) {
    Screen s = graphicsScreen();
    // A sprite's pixels over the cells (3, 4), (3, 5) and (4, 4).
    for (int y = 40; y < 72; ++y)
        for (int x = 26; x < 38; ++x) s.setPixel(x, y, 9);
    s.setColour(15);
    s.locate(3, 4);
    s.put(static_cast<std::uint8_t>(GetParam()));
    EXPECT_EQ(s.cursorRow(), 3);
    EXPECT_EQ(s.cursorColumn(), 5);
    forCell(3, 4, [&](int x, int y, int, int) { EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y; });
    // The sprite's pixels in the other cells stay.
    for (int y = 40; y < 72; ++y)
        for (int x = 26; x < 38; ++x)
            if (x >= 32 || y >= 48) {
                EXPECT_EQ(s.pixel(x, y), 9) << x << "," << y;
            }
}

// gtest builds each test's name from the string the lambda returns.
INSTANTIATE_TEST_SUITE_P(, BlankCharacter, ::testing::Values(0, 32),
                         [](const ::testing::TestParamInfo<int>& c) { return c.param == 0 ? "Nul" : "Space"; });

TEST(ScreenWrite, AGlyphReplacesTheCellInTheCurrentColour) {
    Screen s = graphicsScreen();
    for (const int ch : {int('A'), 206, 19, 132}) {
        SCOPED_TRACE(ch);
        // Filling the cell with 9 before each character exposes any pixel that put leaves
        // untouched, including those of the previous glyph in the loop.
        forCell(2, 2, [&](int x, int y, int, int) { s.setPixel(x, y, 9); });
        s.setColour(4);
        s.locate(2, 2);
        s.put(static_cast<std::uint8_t>(ch));
        int lit = 0;
        forCell(2, 2, [&](int x, int y, int gx, int gy) {
            ASSERT_EQ(s.pixel(x, y), glyphPixel(static_cast<std::uint8_t>(ch), gx, gy) ? 4 : 0);
            lit += s.pixel(x, y) != 0;
        });
        // Guards against an empty glyph: if glyphPixel were false everywhere, the comparison above
        // would pass on a blank cell.
        EXPECT_GT(lit, 0);
    }
}

// The clock is written in every pass, and a glyph already standing in its
// cell is not drawn again; but one a sprite or the line editor's cursor mark
// has passed over since must be, or the stray pixels stay beside the digits.
TEST(ScreenWrite, TheSameGlyphWrittenAgainOverStrayPixelsIsWholeAgain) {
    // Two opposite corners of the 8 by 16 cell and two points inside it, so a check that looks at
    // just part of the cell would be caught.
    const struct {
        int x, y;
    } strays[] = {{0, 0}, {7, 15}, {3, 13}, {5, 7}};
    for (const auto& stray : strays) {
        SCOPED_TRACE(testing::Message() << "a stray pixel at " << stray.x << "," << stray.y << " of the cell");
        Screen s = graphicsScreen();
        s.setColour(4);
        s.locate(2, 40);
        s.put('8');
        const int x = 39 * kCellWidth + stray.x, y = kCellHeight + stray.y;
        // The XOR changes the pixel whether the glyph lights it or not: 0 becomes 14 and 4 becomes
        // 10, neither of which is a right value for this cell.
        s.setPixel(x, y, s.pixel(x, y) ^ 14);
        s.setPixel(40 * kCellWidth, kCellHeight, 9);  // and one in the next cell
        s.locate(2, 40);
        s.put('8');
        forCell(2, 40, [&](int px, int py, int gx, int gy) {
            ASSERT_EQ(s.pixel(px, py), glyphPixel('8', gx, gy) ? 4 : 0) << "pixel " << gx << "," << gy;
        });
        EXPECT_EQ(s.pixel(40 * kCellWidth, kCellHeight), 9) << "the next cell was drawn over";
    }
}

TEST(ScreenWrite, TheTextScreenKeepsCharacterAndColour) {
    Screen s;  // the program starts on the text screen
    ASSERT_EQ(s.kind(), ScreenKind::Text);
    s.setColour(7);
    s.locate(25, 80);
    s.put(148);
    EXPECT_EQ(s.cell(25, 80), (TextCell{148, 7}));
    // Writing in the last cell neither wraps nor scrolls; the cursor waits at column 81 of the
    // same row.
    EXPECT_EQ(s.cursorColumn(), 81);
    EXPECT_EQ(s.cursorRow(), 25);
}

// --- The fit rule and the pending wrap ------------------------------------

struct FitCase {
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores.
    const char* name;
    int column;         // where the cursor starts, on row 3
    std::string text;
    bool line;          // printLine rather than printInline
    int row, col;       // the cursor afterwards
    int textRow, textColumn;  // where the text's first character went
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase;
// failures then show the case's name instead of its raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitRule : public ::testing::TestWithParam<FitCase> {};

// Text that does not fit in the rest of the row moves whole to the next row, unless it starts in
// column 1, where it runs on. "planes." has 7 characters: from column 74 it ends in column 80 and
// stays, from 75 it would need column 81 and moves. A hundred characters from column 2 start on
// row 4, fill it, and leave 20 on row 5, with the cursor at column 21.
TEST_P(FitRule, PlacesTextAndCursor) {
    const FitCase& c = GetParam();
    Screen s = graphicsScreen();
    s.setColour(15);
    s.locate(3, c.column);
    if (c.line)
        s.printLine(c.text);
    else
        s.printInline(c.text);
    EXPECT_EQ(s.cursorRow(), c.row);
    EXPECT_EQ(s.cursorColumn(), c.col);
    // With nothing written there is nothing to read back, so textRow and textColumn go unchecked
    // in the two empty cases.
    if (c.text.empty()) return;
    // Read the text back from where it should have gone, row by row.
    std::string back;
    int row = c.textRow, column = c.textColumn;
    while (back.size() < c.text.size()) {
        // Takes what is left of the row or of the text, whichever is shorter: 100 characters from
        // column 1 are read as 80 and then 20.
        const int n = std::min<int>(kColumns + 1 - column, int(c.text.size() - back.size()));
        back += readRow(s, row, column, column + n - 1);
        ++row;
        column = 1;
    }
    EXPECT_EQ(back, c.text);
    if (c.textRow != 3) {
        EXPECT_EQ(trimmed(readRow(s, 3)), "") << "nothing may stay on the starting row";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitRule,
    ::testing::Values(
        FitCase{"LineOf80FromColumn1MovesDownOneRow", 1, std::string(80, 'x'), true, 4, 1, 3, 1},
        FitCase{"InlineOf80FromColumn1LeavesTheWrapPending", 1, std::string(80, 'x'), false, 3, 81, 3, 1},
        FitCase{"PlanesAtColumn75GoesToTheNextRow", 75, "planes.", false, 4, 8, 4, 1},
        FitCase{"PlanesAtColumn74FitsExactly", 74, "planes.", false, 3, 81, 3, 74},
        FitCase{"LongTextFromColumn1RunsOn", 1, std::string(100, 'y'), false, 4, 21, 3, 1},
        FitCase{"LongTextFromColumn2StartsOnTheNextRow", 2, std::string(100, 'y'), false, 5, 21, 4, 1},
        FitCase{"EmptyTextMovesNothing", 75, "", false, 3, 75, 3, 75},
        FitCase{"EmptyLineIsJustANewLine", 75, "", true, 4, 1, 3, 75}),
    test::ByName{});

// The 81st character lands on row 2 because the wrap happens before it is drawn. A newLine uses up
// the pending wrap instead of adding to it, so row 5 leads to row 6 and not to row 7.
TEST(FitRule, APendingWrapIsResolvedByTheNextText) {
    Screen s = graphicsScreen();
    s.setColour(15);
    s.printInline(std::string(80, 'a'));
    ASSERT_EQ(s.cursorColumn(), 81);
    s.printInline("b");
    EXPECT_EQ(trimmed(readRow(s, 2)), "b");
    EXPECT_EQ(s.cursorRow(), 2);
    EXPECT_EQ(s.cursorColumn(), 2);
    // And a new line after a text that ends in column 80 moves one row.
    s.locate(5, 1);
    s.printInline(std::string(80, 'c'));
    s.newLine();
    EXPECT_EQ(s.cursorRow(), 6);
    EXPECT_EQ(s.cursorColumn(), 1);
}

// Three separate prints join up as 13 + 3 + 7 = 23 columns; the spaces around the number come from
// its own text.
TEST(FitRule, TheCountSentenceStaysOnOneRow) {
    Screen s = graphicsScreen();
    s.setColour(15);
    s.locate(10, 1);
    s.printInline("You shot down");
    s.printInline(" 5 ");  // the number format of 5
    s.printLine("planes.");
    EXPECT_EQ(trimmed(readRow(s, 10)), "You shot down 5 planes.");
    EXPECT_EQ(s.cursorRow(), 11);
    EXPECT_EQ(s.cursorColumn(), 1);
}

// --- New lines and scrolling ----------------------------------------------

struct ScrollCase {
    const char* name;
    bool graphics;
    int fromRow;
};

// Must share ScrollCase's namespace for gtest to find it.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

// The scroll area is every row but the last: 1..29 of 30 in graphics, 1..24 of 25 in text. A new
// line from its bottom row or from the last row moves it up by one and leaves the cursor on the
// bottom row, so from the last row the cursor goes up. Row 1 is lost and row 28 then shows "row
// 29".
TEST_P(Scrolling, MovesTheScrollAreaUpAndKeepsTheLastRow) {
    const ScrollCase& c = GetParam();
    Screen s;
    if (c.graphics) s.openGraphics();
    s.setColour(7);
    const int last = s.lastRow(), bottom = last - 1;
    for (int r = 1; r <= last; ++r) {
        // Starting in column 3 puts two blanks before each label, which the expected strings below
        // include.
        s.locate(r, 3);
        s.printInline("row " + std::to_string(r));
    }
    s.locate(c.fromRow, 40);
    s.newLine();
    EXPECT_EQ(s.cursorRow(), bottom);
    EXPECT_EQ(s.cursorColumn(), 1);
    for (int r = 1; r < bottom; ++r) EXPECT_EQ(trimmed(readRow(s, r)), "  row " + std::to_string(r + 1)) << r;
    EXPECT_EQ(trimmed(readRow(s, bottom)), "") << "the freed row is blank";
    EXPECT_EQ(trimmed(readRow(s, last)), "  row " + std::to_string(last)) << "the last row never scrolls";
}

INSTANTIATE_TEST_SUITE_P(Cases, Scrolling,
                         ::testing::Values(ScrollCase{"GraphicsFromRow29", true, 29},
                                           ScrollCase{"GraphicsFromRow30", true, 30},
                                           ScrollCase{"TextFromRow24", false, 24},
                                           ScrollCase{"TextFromRow25", false, 25}),
                         test::ByName{});

// Starts two rows above the last, at 28 in graphics or 23 in text; arriving on the bottom row must
// not scroll yet.
TEST(Scrolling, ANewLineAboveTheBottomOnlyMovesTheCursor) {
    for (const bool graphics : {true, false}) {
        SCOPED_TRACE(graphics);
        Screen s;
        if (graphics) s.openGraphics();
        s.setColour(7);
        s.locate(1, 1);
        s.printInline("top");
        s.locate(s.lastRow() - 2, 9);
        s.newLine();
        EXPECT_EQ(s.cursorRow(), s.lastRow() - 1);
        EXPECT_EQ(trimmed(readRow(s, 1)), "top");
    }
}

// Filling row 29 leaves the cursor at column 81 and row 1 intact. The "z" then forces the wrap:
// "first" scrolls off, the full row moves to 28 and "z" stands alone on 29.
TEST(Scrolling, AWrapOnTheBottomRowScrollsOnlyWhenTheNextCharacterComes) {
    Screen s = graphicsScreen();
    s.setColour(7);
    s.locate(1, 1);
    s.printInline("first");
    s.locate(29, 1);
    s.printInline(std::string(80, 'w'));
    EXPECT_EQ(trimmed(readRow(s, 1)), "first");
    EXPECT_EQ(s.cursorColumn(), 81);
    s.printInline("z");
    EXPECT_EQ(trimmed(readRow(s, 1)), "");
    EXPECT_EQ(readRow(s, 28), std::string(80, 'w'));
    EXPECT_EQ(trimmed(readRow(s, 29)), "z");
}

// --- Opening and clearing screens ------------------------------------------

TEST(OpenScreen, OpeningTheOpenGraphicsScreenChangesNothing) {
    Screen s = graphicsScreen();
    s.setColour(2);
    s.printInline("keep me");
    // Differs from the default (0, 42, 0), so a palette reset on reopening would show.
    s.setPaletteEntry(2, Rgb6{17, 0, 0});  // a faded title colour
    s.locate(12, 33);
    const auto pixels = s.pixels();
    s.openGraphics();
    EXPECT_EQ(s.palette()[2], (Rgb6{17, 0, 0}));
    EXPECT_EQ(s.pixels(), pixels);
    EXPECT_EQ(s.cursorRow(), 12);
    EXPECT_EQ(s.cursorColumn(), 33);
}

TEST(OpenScreen, OpeningTheOpenTextScreenChangesNothing) {
    Screen s;
    s.setColour(7);
    s.printInline("story");
    s.locate(6, 10);
    s.openText();
    EXPECT_EQ(trimmed(readRow(s, 1)), "story");
    EXPECT_EQ(s.cursorRow(), 6);
    EXPECT_EQ(s.cursorColumn(), 10);
}

// Goes text, graphics, text, graphics. Moving the cursor to (20, 20) before the later switches
// makes the return to (1, 1) a real check, and the altered entry 2 shows that opening graphics
// from text restores the palette.
TEST(OpenScreen, SwitchingScreensBlanksAndResets) {
    Screen s;
    s.setColour(7);
    s.printInline("old words");
    s.openGraphics();
    EXPECT_EQ(s.kind(), ScreenKind::Graphics);
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);
    for (const auto p : s.pixels()) ASSERT_EQ(p, 0);

    s.setColour(2);
    s.printInline("title");
    s.setPaletteEntry(2, Rgb6{63, 0, 0});
    s.locate(20, 20);
    s.openText();
    EXPECT_EQ(s.kind(), ScreenKind::Text);
    EXPECT_EQ(trimmed(readRow(s, 1)), "");
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);

    s.locate(20, 20);
    s.openGraphics();
    EXPECT_EQ(s.palette(), kDefaultPalette);
    EXPECT_EQ(s.palette()[2], (Rgb6{0, 42, 0}));
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(trimmed(readRow(s, 1)), "");
}

// Clearing must not change the mode, which is why the kind is checked as well as the row and
// cursor.
TEST(OpenScreen, ClearScreenBlanksTheOpenScreenAndHomesTheCursor) {
    for (const bool graphics : {true, false}) {
        SCOPED_TRACE(graphics);
        Screen s;
        if (graphics) s.openGraphics();
        s.setColour(7);
        s.locate(5, 5);
        s.printInline("gone");
        s.clear();
        EXPECT_EQ(trimmed(readRow(s, 5)), "");
        EXPECT_EQ(s.cursorRow(), 1);
        EXPECT_EQ(s.cursorColumn(), 1);
        EXPECT_EQ(s.kind(), graphics ? ScreenKind::Graphics : ScreenKind::Text);
    }
}

// Components run from 0 to 63. Entry 6 breaks the pattern of the first eight with green at 21
// rather than 42.
TEST(DefaultPalette, MatchesTheSixteenStandardColours) {
    const Rgb6 expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                               {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int a = 0; a < 16; ++a) EXPECT_EQ(kDefaultPalette[a], expected[a]) << a;
}

// The text picture is 80 * 8 by 25 * 16 pixels. After "Hej" the cursor is in column 4, so just x
// 24..31, y 0..15 may change, and hiding the cursor must bring back the first picture exactly.
TEST(TextPicture, RendersCellsAndTheCursorOnlyWhenShown) {
    Screen s;
    s.setColour(7);
    s.printInline("Hej");
    const Picture plain = s.picture();
    ASSERT_EQ(plain.width, 640);
    ASSERT_EQ(plain.height, 400);
    // Copied out before picture() is called again, so the comparison holds even if the pixels
    // pointer refers to a buffer that gets redrawn.
    const std::vector<std::uint8_t> before(plain.pixels, plain.pixels + 640 * 400);
    EXPECT_EQ(trimmed(readRow(before, 1)), "Hej");
    s.showTextCursor(true);
    const Picture withCursor = s.picture();
    const std::vector<std::uint8_t> after(withCursor.pixels, withCursor.pixels + 640 * 400);
    EXPECT_NE(after, before);
    // Only the cursor's cell (1, 4) differs.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (x / 8 != 3 || y / 16 != 0) {
                ASSERT_EQ(after[y * 640 + x], before[y * 640 + x]) << x << "," << y;
            }
    s.showTextCursor(false);
    const Picture off = s.picture();
    EXPECT_EQ(std::vector<std::uint8_t>(off.pixels, off.pixels + 640 * 400), before);
}

}  // namespace
}  // namespace vk
