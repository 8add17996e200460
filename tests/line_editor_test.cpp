/*
 * Feeds scripted keystrokes to a LineEditor on a real Screen and checks the edited line, the
 * cursor, the insert mode and what is left on the screen. script() cuts text and special keys into
 * single keystrokes, and type() hands them to the editor in order. The editor draws on the
 * caller's Screen, so mode, colour and cursor must be set before it is made. The echo tests mostly
 * compare that screen with one on which prompt and line were written directly. The last part needs
 * no screen: it checks how parseAnswer turns a finished line into an answer or rejects it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "support/param_names.h"
#include "support/screen_reader.h"

namespace vk {
namespace {

using test::readRow;
using test::trimmed;

namespace k {
// Each name holds one whole keystroke as a string: scan() builds the keys that have no character
// of their own, ch() those that are a single character code.
const std::string left = keys::scan(keys::kLeft), right = keys::scan(keys::kRight);
const std::string up = keys::scan(keys::kUp), down = keys::scan(keys::kDown);
const std::string home = keys::scan(keys::kHome), end = keys::scan(keys::kEnd);
const std::string ctrlLeft = keys::scan(keys::kCtrlLeft), ctrlRight = keys::scan(keys::kCtrlRight);
const std::string ctrlEnd = keys::scan(keys::kCtrlEnd), ctrlHome = keys::scan(keys::kCtrlHome);
const std::string ins = keys::scan(keys::kInsert), del = keys::scan(keys::kDelete);
const std::string pgUp = keys::scan(keys::kPageUp), f1 = keys::scan(keys::kF1);
const std::string bs = keys::ch(keys::kBackspace), tab = keys::ch(keys::kTab), esc = keys::ch(keys::kEsc);
const std::string enter = keys::ch(keys::kEnter), ctrlC = keys::ch(keys::kCtrlC), ctrlA = keys::ch(1);
}  // namespace k

// A key script: plain text is typed character by character.
std::vector<std::string> script(std::initializer_list<std::string> parts) {
    std::vector<std::string> out;
    for (const std::string& p : parts) {
        // A scan key has to stay in one piece, because its characters would otherwise reach the
        // editor as separate keystrokes. So {"abc", k::home, "X"} becomes five keys: a, b, c, Home
        // and X.
        if (keys::isScan(p) || (p.size() == 1 && static_cast<unsigned char>(p[0]) < 32))
            out.push_back(p);
        else
            for (char c : p) out.push_back(std::string(1, c));
    }
    return out;
}

struct Typed {
    int refused = 0;
    // Stays Typing if the script holds no keys.
    LineEditor::Outcome last = LineEditor::Outcome::Typing;
};

// Sends every key, even after one that ends the input, so `last` is the outcome of the final key
// only. Scripts that check Enter or Ctrl-C therefore put it at the end. Refused keys are counted
// and do not stop the run.
Typed type(LineEditor& editor, const std::vector<std::string>& keys) {
    Typed t;
    for (const std::string& key : keys) {
        t.last = editor.key(key);
        if (t.last == LineEditor::Outcome::Refused) ++t.refused;
    }
    return t;
}

// --- Editing keys ---------------------------------------------------------

struct EditCase {
    const char* name;
    std::vector<std::string> keys;
    std::string line;
    // Zero-based index into the line; it equals the length when the cursor stands after the last
    // character, as 3 does for "abc".
    std::size_t position;
    bool insert;
    // Counts keys answered with Refused. A key that is accepted but changes nothing, such as
    // Delete at the end of the line, is not counted.
    int refused;
};

class EditingKey : public ::testing::TestWithParam<EditCase> {};

// Line, position and insert mode are read before Enter is sent, while the input is still open.
// With the prompt the longest cases take 2 + 255 characters, which is four rows from row 3 on, so
// the pixel comparison also covers lines that wrap.
TEST_P(EditingKey, EditsTheLine) {
    const EditCase& c = GetParam();
    Screen s;
    s.openGraphics();
    s.setColour(15);
    s.locate(3, 1);
    s.write("? ");
    LineEditor editor(s);
    const Typed t = type(editor, c.keys);
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.position(), c.position);
    EXPECT_EQ(editor.insertMode(), c.insert);
    EXPECT_EQ(t.refused, c.refused);
    // After Enter the screen holds the prompt and the line, exactly as if
    // they had been written, and nothing more.
    EXPECT_EQ(editor.key(k::enter), LineEditor::Outcome::Entered);
    // Mode, colour and start cell have to match those of `s`, or the pixels would differ for
    // reasons that have nothing to do with the editor.
    Screen expected;
    expected.openGraphics();
    expected.setColour(15);
    expected.locate(3, 1);
    expected.write("? " + c.line);
    EXPECT_EQ(s.pixels(), expected.pixels());
}

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// messages, instead of dumping the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Overwriting works on a full line because the length stays 255, while inserting there is refused
// and leaves position 0 and the mode as they were. Tab writes blanks up to the next multiple of 8
// and overwrites what it passes: from position 1 in "abcdefghij" it blanks b to h and stops at 8,
// before "ij". Near the limit it writes what fits and is still refused: from 252 it would reach
// 256, so three blanks go in and the line ends at 255.
INSTANTIATE_TEST_SUITE_P(
    Table, EditingKey,
    ::testing::Values(
        EditCase{"Typing", script({"abc"}), "abc", 3, false, 0},
        EditCase{"OverwriteIsTheStartingMode", script({"abc", k::home, "X"}), "Xbc", 1, false, 0},
        EditCase{"InsertMode", script({"abc", k::home, k::ins, "XY"}), "XYabc", 2, true, 0},
        EditCase{"InsertTwiceIsOff", script({"abc", k::home, k::ins, k::ins, "X"}), "Xbc", 1, false, 0},
        EditCase{"Backspace", script({"abc", k::bs}), "ab", 2, false, 0},
        EditCase{"BackspaceInTheMiddle", script({"abc", k::left, k::bs}), "ac", 1, false, 0},
        EditCase{"BackspaceAtTheStartDeletesTheFirst", script({"abc", k::home, k::bs}), "bc", 0, false, 0},
        EditCase{"BackspaceOnAnEmptyLine", script({k::bs}), "", 0, false, 0},
        EditCase{"Delete", script({"abc", k::home, k::del}), "bc", 0, false, 0},
        EditCase{"DeleteAtTheEnd", script({"abc", k::del}), "abc", 3, false, 0},
        EditCase{"LeftAndOverwrite", script({"abc", k::left, k::left, "X"}), "aXc", 2, false, 0},
        EditCase{"LeftAtTheStartStays", script({"a", k::left, k::left, "b"}), "b", 1, false, 0},
        EditCase{"RightInsideMoves", script({"abc", k::home, k::right, "X"}), "aXc", 2, false, 0},
        EditCase{"RightAtTheEndAddsABlank", script({"ab", k::right, "c"}), "ab c", 4, false, 0},
        EditCase{"CtrlLeftToTheWordStart", script({"one two", k::ctrlLeft}), "one two", 4, false, 0},
        EditCase{"CtrlLeftTwice", script({"one two", k::ctrlLeft, k::ctrlLeft}), "one two", 0, false, 0},
        EditCase{"CtrlLeftOverPunctuation", script({"ab,.cd", k::ctrlLeft, k::ctrlLeft}), "ab,.cd", 0, false, 0},
        EditCase{"CtrlRightToTheNextWord", script({"one two three", k::home, k::ctrlRight}), "one two three", 4,
                 false, 0},
        EditCase{"CtrlRightTwice", script({"one two three", k::home, k::ctrlRight, k::ctrlRight}), "one two three",
                 8, false, 0},
        EditCase{"CtrlRightDigitsAreWordCharacters", script({"a1b2,,x9", k::home, k::ctrlRight}), "a1b2,,x9", 6,
                 false, 0},
        EditCase{"CtrlRightFromTheLastWord", script({"one two", k::ctrlLeft, k::ctrlRight}), "one two", 7, false,
                 0},
        EditCase{"HomeAndEnd", script({"abc", k::home, k::end, "d"}), "abcd", 4, false, 0},
        EditCase{"CtrlEndDeletesToTheEnd", script({"abcdef", k::home, k::right, k::right, k::ctrlEnd}), "ab", 2,
                 false, 0},
        EditCase{"EscEmptiesTheLine", script({"abc", k::left, k::esc}), "", 0, false, 0},
        EditCase{"TabToEight", script({k::tab}), "        ", 8, false, 0},
        EditCase{"TabFromThree", script({"abc", k::tab, "x"}), "abc     x", 9, false, 0},
        EditCase{"TabFromEight", script({"abcdefgh", k::tab}), "abcdefgh        ", 16, false, 0},
        EditCase{"TabOverwrites", script({"abcdefghij", k::home, k::right, k::tab}), "a       ij", 8, false, 0},
        EditCase{"UpAndDownAreRefused", script({"ab", k::up, k::down}), "ab", 2, false, 2},
        EditCase{"OtherKeysWithoutACharacterAreRefused", script({"ab", k::pgUp, k::f1, k::ctrlHome}), "ab", 2, false,
                 3},
        EditCase{"CtrlLettersAreRefused", script({"ab", k::ctrlA}), "ab", 2, false, 1},
        EditCase{"CodePageLetters", script({"\x84\x86\x94"}), "\x84\x86\x94", 3, false, 0},
        EditCase{"TheLimit", script({std::string(255, 'a'), "b"}), std::string(255, 'a'), 255, false, 1},
        EditCase{"InsertAtTheLimit", script({std::string(255, 'a'), k::home, k::ins, "b"}), std::string(255, 'a'), 0,
                 true, 1},
        EditCase{"OverwriteAtTheLimit", script({std::string(255, 'a'), k::home, "b"}), "b" + std::string(254, 'a'),
                 1, false, 0},
        EditCase{"TabAtTheLimit", script({std::string(252, 'a'), k::tab}), std::string(252, 'a') + "   ", 255, false,
                 1},
        EditCase{"RightAtTheLimit", script({std::string(255, 'a'), k::right}), std::string(255, 'a'), 255, false,
                 1}),
    test::ByName{});

struct InsertCase {
    const char* name;
    std::string key;
    // The mode expected after this one key has been handled.
    bool staysOn;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class InsertMode : public ::testing::TestWithParam<InsertCase> {};

// Insert is pressed last in the setup because the Left keys before it would switch it off again.
// They leave the cursor at 9 of 11, inside "world", so that movements in both directions and
// Ctrl-End all have something to act on.
TEST_P(InsertMode, IsSwitchedOffByMovementsCtrlEndAndEsc) {
    Screen s;
    s.openGraphics();
    LineEditor editor(s);
    type(editor, script({"hello world", k::left, k::left, k::ins}));
    // Without this check the cases that expect the mode to be off would also pass if Insert had
    // done nothing.
    ASSERT_TRUE(editor.insertMode());
    editor.key(GetParam().key);
    EXPECT_EQ(editor.insertMode(), GetParam().staysOn);
}

// The keys that move the cursor, cut off the rest or empty the line end insert mode; those that
// edit at the cursor leave it on.
INSTANTIATE_TEST_SUITE_P(
    Keys, InsertMode,
    ::testing::Values(InsertCase{"Left", k::left, false}, InsertCase{"Right", k::right, false},
                      InsertCase{"Home", k::home, false}, InsertCase{"End", k::end, false},
                      InsertCase{"CtrlLeft", k::ctrlLeft, false}, InsertCase{"CtrlRight", k::ctrlRight, false},
                      InsertCase{"CtrlEnd", k::ctrlEnd, false}, InsertCase{"Esc", k::esc, false},
                      InsertCase{"Typing", "x", true}, InsertCase{"Delete", k::del, true},
                      InsertCase{"Backspace", k::bs, true}, InsertCase{"Tab", k::tab, true}),
    test::ByName{});

TEST(LineEditor, CtrlCBreaksAndEnterEnds) {
    Screen s;
    s.openGraphics();
    {
        // Each editor lives in its own block, so the first is destroyed before the second starts
        // on the same screen.
        LineEditor editor(s);
        EXPECT_EQ(type(editor, script({"ab", k::ctrlC})).last, LineEditor::Outcome::Break);
    }
    {
        LineEditor editor(s);
        EXPECT_EQ(type(editor, script({"ab", k::enter})).last, LineEditor::Outcome::Entered);
        EXPECT_EQ(editor.line(), "ab");
    }
}

// --- Echo, Enter and the cursor mark ----------------------------------------

// The screen as it would be if the prompt and the line had just been written.
Screen written(int row, int column, const std::string& text) {
    // Uses graphics mode and colour 15, so a screen compared with this one needs both as well. The
    // cursor is left behind the text, which lets the result also serve as the starting screen for
    // an editor.
    Screen s;
    s.openGraphics();
    s.setColour(15);
    s.locate(row, column);
    s.write(text);
    return s;
}

TEST(LineEditorEcho, TheCursorMarkIsShownWhileTypingAndGoneAfterEnter) {
    Screen s = written(18, 23, "Do you really wanna quit(Y/N)");
    LineEditor editor(s);
    // The mark stands in the cell after the prompt: column 52.
    const Screen plain = written(18, 23, "Do you really wanna quit(Y/N)");
    // No key has been sent yet, so the mark has to appear as soon as the editor is made.
    EXPECT_NE(s.pixels(), plain.pixels());
    // Pixel cells count from 0 while rows and columns count from 1: row 18, column 52 is cell 17,
    // 51. Everything outside that cell must be untouched.
    for (int x = 0; x < kScreenWidth; ++x)
        for (int y = 0; y < kScreenHeight; ++y)
            if (x / kCellWidth != 51 || y / kCellHeight != 17) {
                ASSERT_EQ(s.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
            }
    // The cursor goes through several places and both modes, so a mark left behind at any of them
    // would show in the pixel comparison. End puts the cursor after the "s", and Backspace removes
    // it.
    type(editor, script({"yes", k::left, k::ins, k::left, k::home, k::end, k::bs, k::enter}));
    EXPECT_EQ(editor.line(), "ye");
    EXPECT_EQ(s.pixels(), written(18, 23, "Do you really wanna quit(Y/N)ye").pixels());
    EXPECT_EQ(s.cursorRow(), 19);
    EXPECT_EQ(s.cursorColumn(), 1);
}

// There is no locate here, so the test counts on a new screen having its cursor at row 1, column
// 1.
TEST(LineEditorEcho, TheEchoTakesTheCurrentColour) {
    Screen s;
    s.openGraphics();
    s.setColour(9);
    LineEditor editor(s);
    type(editor, script({"W", k::enter}));
    EXPECT_EQ(test::cellColour(s, 1, 1), 9);
}

struct EnterCase {
    const char* name;
    int promptLength;  // from column 1 of row 5
    std::string typed;
    int row;           // where Enter leaves the cursor, always column 1
    // The cell in which the last typed character must stand; 0, 0 for empty answers, where it is
    // not looked at.
    int lastTypedRow, lastTypedColumn;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterMoves : public ::testing::TestWithParam<EnterCase> {};

// Enter goes to the row after the one that holds the last character, even if that character fills
// column 80 and the wrap is still pending. The row must not be skipped in that case.
TEST_P(EnterMoves, ToTheStartOfTheRowAfterTheLine) {
    const EnterCase& c = GetParam();
    const std::string prompt(c.promptLength, 'p');
    Screen s = written(5, 1, prompt);
    LineEditor editor(s);
    std::vector<std::string> keys = script({c.typed});
    keys.push_back(k::enter);
    type(editor, keys);
    EXPECT_EQ(editor.line(), c.typed);
    EXPECT_EQ(s.cursorRow(), c.row);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(s.pixels(), written(5, 1, prompt + c.typed).pixels()) << "no mark left behind";
    // For an empty answer size() - 1 would wrap around to a huge index and substr would throw.
    if (!c.typed.empty()) {
        EXPECT_EQ(readRow(s, c.lastTypedRow, c.lastTypedColumn, c.lastTypedColumn), c.typed.substr(c.typed.size() - 1));
    }
}

// With a prompt of 79, "yes" puts y in column 80 of row 5 and "es" in row 6, so Enter leads to row
// 7. A prompt of 80 with no answer ends in row 6 and not 7, because the pending wrap and Enter
// together make one new row. Eighty more characters fill row 6 exactly and lead to row 7.
INSTANTIATE_TEST_SUITE_P(
    , EnterMoves,
    ::testing::Values(EnterCase{"ShortAnswer", 10, "abc", 6, 5, 13},
                      EnterCase{"EmptyAnswer", 10, "", 6, 0, 0},
                      EnterCase{"AnswerEndsInColumn80", 79, "y", 6, 5, 80},
                      EnterCase{"AnswerRunsOnToTheNextRow", 79, "yes", 7, 6, 2},
                      EnterCase{"PromptEndsInColumn80EmptyAnswer", 80, "", 6, 0, 0},
                      EnterCase{"PromptEndsInColumn80Answer", 80, "ja", 7, 6, 2},
                      EnterCase{"AnswerFillsTheNextRowExactly", 80, std::string(80, 'z'), 7, 6, 80}),
    test::ByName{});

TEST(LineEditorEcho, ALongAnswerAtTheBottomScrollsTheScreen) {
    for (const bool graphics : {true, false}) {
        SCOPED_TRACE(graphics);
        Screen s;
        if (graphics) s.openGraphics();
        s.setColour(7);
        // The scroll area ends one row above the last row, which has to keep its text through both
        // scrolls. Taking the number from lastRow() makes the test fit both screen modes.
        const int bottom = s.lastRow() - 1;
        s.locate(1, 1);
        s.write("top row");
        s.locate(s.lastRow(), 1);
        s.write("last row");
        s.locate(bottom, 1);
        s.write("Name:");
        LineEditor editor(s);
        // The five characters of "Name:" and 75 of the name fill the bottom row, so "MORE" needs a
        // new row and scrolls the area up once.
        const std::string name = std::string(75, 'n') + "MORE";  // 79 + 4: one row more
        std::vector<std::string> keys = script({name});
        // Enter is held back so that the first scroll can be checked by itself; the prompt is then
        // at bottom - 1 and "MORE" at bottom.
        type(editor, keys);
        EXPECT_EQ(trimmed(readRow(s, 1)), "") << "the top row scrolled away";
        EXPECT_EQ(readRow(s, bottom - 1), "Name:" + name.substr(0, 75));
        EXPECT_EQ(readRow(s, bottom, 1, 4), "MORE");
        EXPECT_EQ(trimmed(readRow(s, s.lastRow())), "last row");
        // Editing goes on in the moved line: Home and overwrite.
        type(editor, script({k::home, "N", k::end, k::enter}));
        EXPECT_EQ(editor.line(), "N" + name.substr(1));
        // Enter at the bottom has scrolled once more, so prompt and "MORE" each stand one row
        // higher than before. Home must have found the line's start in its scrolled position for
        // the N to land behind "Name:".
        EXPECT_EQ(readRow(s, bottom - 2, 1, 6), "Name:N");
        EXPECT_EQ(trimmed(readRow(s, bottom - 1)), "MORE");
        EXPECT_EQ(s.cursorRow(), bottom);
        EXPECT_EQ(s.cursorColumn(), 1);
        EXPECT_EQ(trimmed(readRow(s, s.lastRow())), "last row");
    }
}

// Q and 90 characters fill row 2 and put 11 more in row 3. Ctrl-End from the start must blank both
// rows, and Enter then goes by the short line "ok": the cursor ends in row 3, not 4.
TEST(LineEditorEcho, ShrinkingTheLineBlanksWhatWasTyped) {
    Screen s = written(2, 1, "Q");
    LineEditor editor(s);
    type(editor, script({std::string(90, 'x'), k::home, k::ctrlEnd, "ok", k::enter}));
    EXPECT_EQ(trimmed(readRow(s, 2)), "Qok");
    EXPECT_EQ(trimmed(readRow(s, 3)), "");
    EXPECT_EQ(s.cursorRow(), 3);
}

TEST(LineEditorEcho, TheTextScreenShowsItsCursorOnlyWhileTyping) {
    Screen s;
    s.setColour(7);
    s.locate(5, 1);
    s.write("Accept?");
    auto render = [&] {
        const Picture p = s.picture();
        // Copies the pixels out, so that this picture can be compared with later ones.
        return std::vector<std::uint8_t>(p.pixels, p.pixels + std::size_t(p.width) * p.height);
    };
    const auto before = render();
    LineEditor editor(s);
    type(editor, script({"ja"}));
    // "Accept?" takes columns 1 to 7, so the answer stands in 8 and 9 and the cursor in 10.
    EXPECT_EQ(s.cell(5, 8).ch, 'j');
    EXPECT_EQ(s.cell(5, 9), (TextCell{'a', 7}));
    const auto typing = render();
    // The cursor stands in (5, 10): its cell differs from a blank.
    bool lit = false;
    // Cells are 8 pixels wide and 16 high in a picture 640 wide: row 5 covers y 64 to 79 and
    // column 10 covers x 72 to 79.
    for (int y = 4 * 16; y < 5 * 16; ++y)
        for (int x = 9 * 8; x < 10 * 8; ++x) lit = lit || typing[y * 640 + x] != 0;
    EXPECT_TRUE(lit);
    type(editor, script({k::enter}));
    const auto after = render();
    for (int y = 4 * 16; y < 5 * 16; ++y)
        for (int x = 9 * 8; x < 10 * 8; ++x) ASSERT_EQ(after[y * 640 + x], 0) << x << "," << y;
    // The echoed "ja" must stay on the screen when the cursor goes.
    EXPECT_NE(after, before);
    EXPECT_EQ(s.cursorRow(), 6);
    EXPECT_EQ(s.cursorColumn(), 1);
}

// Whatever the start and the length, the finished line leaves the screen and
// the cursor exactly as writing the prompt and the line and a new line would:
// at the bottom of the scroll area, after a pending wrap, on the last row.
TEST(LineEditorEcho, AFinishedLineLooksLikeWrittenText) {
    // Text screens are compared cell by cell, characters and colours, and graphics screens by
    // their pixels. Neither covers the cursor position, which is checked separately below.
    auto sameScreens = [](const Screen& a, const Screen& b) {
        if (a.kind() == ScreenKind::Graphics) return a.pixels() == b.pixels();
        for (int r = 1; r <= kTextRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                if (!(a.cell(r, c) == b.cell(r, c))) return false;
        return true;
    };
    for (const bool graphics : {true, false}) {
        for (const int fromBottom : {-20, -1, 0, 1}) {  // rows below the scroll area's bottom
            for (const int promptLength : {0, 9, 80}) {
                // The lengths are chosen around the row width: 9 + 71 fills a row exactly, 80
                // after a prompt of 80 fills the second one, and 255 is the editor's limit.
                for (const int typed : {0, 1, 71, 80, 160, 255}) {
                    SCOPED_TRACE(::testing::Message() << "graphics " << graphics << ", row bottom" << std::showpos
                                                      << fromBottom << std::noshowpos << ", prompt " << promptLength
                                                      << ", typed " << typed);
                    auto fresh = [&] {
                        Screen s;
                        if (graphics) s.openGraphics();
                        s.setColour(7);
                        // A different label in each row makes every scroll visible. From column 70
                        // even a two-digit row number ends at column 75, so no label wraps.
                        for (int r = 1; r <= s.lastRow(); ++r) {
                            s.locate(r, 70);
                            s.write("row " + std::to_string(r));
                        }
                        // An offset of 0 is the bottom of the scroll area and 1 is the last row,
                        // outside it.
                        s.locate(s.lastRow() - 1 + fromBottom, 1);
                        s.write(std::string(promptLength, '?'));
                        return s;
                    };
                    std::string line;
                    // Running through the alphabet makes a lost or shifted character show, which a
                    // row of equal letters could hide.
                    for (int i = 0; i < typed; ++i) line.push_back(static_cast<char>('a' + i % 26));
                    Screen expected = fresh();
                    expected.write(line);
                    expected.newLine();

                    Screen s = fresh();
                    LineEditor editor(s);
                    std::vector<std::string> keys = script({line});
                    // An empty line has to skip these keys: Right at the end of a line adds a
                    // blank, so the result would be " " instead of "".
                    if (typed > 0) keys.insert(keys.end(), {k::home, k::right, k::end});
                    keys.push_back(k::enter);
                    type(editor, keys);
                    EXPECT_EQ(editor.line(), line);
                    EXPECT_TRUE(sameScreens(s, expected));
                    EXPECT_EQ(s.cursorRow(), expected.cursorRow());
                    EXPECT_EQ(s.cursorColumn(), expected.cursorColumn());
                }
            }
        }
    }
}

// --- Answer forms -----------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::string line;
    std::optional<std::string> answer;  // nothing: "Redo from start"
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerForm : public ::testing::TestWithParam<AnswerCase> {};

// A rejected line gives no value, which is different from an empty answer: "" and a pair of empty
// quotes both give an empty string.
TEST_P(AnswerForm, FromTheTypedLine) { EXPECT_EQ(parseAnswer(GetParam().line), GetParam().answer); }

// Blanks and tabs around an unquoted answer are dropped, and a comma in it makes the line
// malformed. A quote counts only as the first character after the leading blanks; in a"b it is
// ordinary text. Inside quotes commas and blanks are kept, and without a closing quote the answer
// runs to the end of the line, trailing blank included. After a closing quote only blanks and tabs
// may follow.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerForm,
    ::testing::Values(AnswerCase{"BlanksAroundY", "  y  ", "y"}, AnswerCase{"CommaIsMalformed", "y,n", std::nullopt},
                      AnswerCase{"QuotedComma", "\"y,n\"", "y,n"}, AnswerCase{"Empty", "", ""},
                      AnswerCase{"OnlyBlanks", "   ", ""}, AnswerCase{"LeadingTabs", "\t \ty", "y"},
                      AnswerCase{"CaseKept", "Y", "Y"}, AnswerCase{"InnerBlanksKept", "Ada  Lind ", "Ada  Lind"},
                      AnswerCase{"TrailingComma", "name,", std::nullopt},
                      AnswerCase{"LeadingComma", " ,", std::nullopt},
                      AnswerCase{"UnclosedQuoteRunsToTheEnd", "  \"a,b ", "a,b "},
                      AnswerCase{"BlanksAfterTheQuote", "\"a\" \t ", "a"},
                      AnswerCase{"TextAfterTheQuote", "\"a\"b", std::nullopt},
                      AnswerCase{"CommaAfterTheQuote", "\"a\",", std::nullopt},
                      AnswerCase{"EmptyQuotes", "\"\"", ""},
                      AnswerCase{"QuoteInsideAnUnquotedAnswer", "a\"b", "a\"b"}),
    test::ByName{});

}  // namespace
}  // namespace vk
