// The keyboard of the browser page as a table: keydown events as browsers
// report them in, the game's key texts out, without a browser.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "console/keys.h"
#include "console/pc_keyboard.h"
#include "platform/web/key_map.h"
#include "support/key_text.h"
#include "support/param_names.h"

namespace vk::web {
namespace {

using keys::ch;
using keys::scan;

using test::hex;

// Each modifier has a bit of its own, so a chord is written with | and event() can take it apart
// again: kCtrl | kShift is 3, and kWindowsAltGr is 2 + 4 + 16 = 22. The enum is unscoped over
// unsigned, which lets such a sum pass to event() without a cast.
enum Mod : unsigned {
    kNone = 0,
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kMeta = 8,
    // A bit apart from kCtrl and kAlt, because the table needs AltGr in three shapes: this bit
    // alone, all three bits together, and Ctrl with Alt but without this bit.
    kAltGraph = 16,
    // AltGr as Windows reports it.
    kWindowsAltGr = kCtrl | kAlt | kAltGraph,
};

// Builds one keydown: `key` is what the layout makes of the press, in UTF-8, and `code` names the
// key's place on the board. The fields are filled by position, so the order shift, ctrl, alt,
// meta, AltGraph must stay that of BrowserKey; two flags swapped would still compile and test the
// wrong chord.
BrowserKey event(const char* key, const char* code, unsigned mods = kNone) {
    // The comparison with 0 turns a masked bit into a plain true or false: for mods = 3 the flags
    // come out true, true, false, false, false.
    return {key, code, (mods & kShift) != 0, (mods & kCtrl) != 0, (mods & kAlt) != 0, (mods & kMeta) != 0,
            (mods & kAltGraph) != 0};
}

struct KeyCase {
    const char* name;
    // Shares its name with the helper function. The member hides the function only inside this
    // struct, so the rows of the table can still call event().
    BrowserKey event;
    KeyAction action;
    // Held as a string of the row's own, so that a text made by scan() or ch() while the table is
    // built outlives that expression. Bytes above 127 stand here in code page 437, not in UTF-8.
    std::string text;  // when action is Key
};
// GoogleTest finds this through the namespace of KeyCase, so it must stay beside the type. Without
// it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Neighbouring rows often differ in one input, and that input decides. With Ctrl and Alt down on a
// digit key, "{" is typed but a plain "2" gives nothing, so the character tells AltGr from a real
// Ctrl+Alt. With Alt, a Greek or Cyrillic letter falls back to the key's place, yet a comma on
// KeyM does not become Alt+M, while "&" on Digit1 still counts as Alt+1. A dead key gives nothing
// alone but scan 18 with Alt on KeyE. Keep such pairs together when rows are added.
const KeyCase kKeyDowns[] = {
    // Characters, as the layout, Shift and Caps Lock make them.
    {"a", event("a", "KeyA"), KeyAction::Key, "a"},
    {"Shift+a", event("A", "KeyA", kShift), KeyAction::Key, "A"},
    {"a with Caps Lock", event("A", "KeyA"), KeyAction::Key, "A"},
    {"a-ring", event("\xC3\xA5", "BracketLeft"), KeyAction::Key, "\x86"},
    {"Shift+a-ring", event("\xC3\x85", "BracketLeft", kShift), KeyAction::Key, "\x8F"},
    {"a-umlaut", event("\xC3\xA4", "Quote"), KeyAction::Key, "\x84"},
    {"o-umlaut", event("\xC3\xB6", "Semicolon"), KeyAction::Key, "\x94"},
    {"1", event("1", "Digit1"), KeyAction::Key, "1"},
    {"Shift+1", event("!", "Digit1", kShift), KeyAction::Key, "!"},
    {"Space", event(" ", "Space"), KeyAction::Key, " "},
    {"keypad 4 with Num Lock", event("4", "Numpad4"), KeyAction::Key, "4"},
    {"keypad plus", event("+", "NumpadAdd"), KeyAction::Key, "+"},
    {"euro sign (not in code page 437)", event("\xE2\x82\xAC", "KeyE", kAltGraph), KeyAction::None, ""},

    // AltGr types characters, however the system reports it.
    {"AltGr+2 on Linux", event("@", "Digit2", kAltGraph), KeyAction::Key, "@"},
    {"AltGr+2 on Windows", event("@", "Digit2", kWindowsAltGr), KeyAction::Key, "@"},
    {"AltGr+7 on Windows, no AltGraph state", event("{", "Digit7", kCtrl | kAlt), KeyAction::Key, "{"},
    {"AltGr+Left on Windows", event("ArrowLeft", "ArrowLeft", kWindowsAltGr), KeyAction::Key, scan(75)},
    {"AltGr+Enter on Windows", event("Enter", "Enter", kWindowsAltGr), KeyAction::Key, ch(13)},

    // The navigation block, and the keypad without Num Lock.
    {"Left", event("ArrowLeft", "ArrowLeft"), KeyAction::Key, scan(75)},
    {"Right", event("ArrowRight", "ArrowRight"), KeyAction::Key, scan(77)},
    {"Up", event("ArrowUp", "ArrowUp"), KeyAction::Key, scan(72)},
    {"Down", event("ArrowDown", "ArrowDown"), KeyAction::Key, scan(80)},
    {"Home", event("Home", "Home"), KeyAction::Key, scan(71)},
    {"End", event("End", "End"), KeyAction::Key, scan(79)},
    {"PgUp", event("PageUp", "PageUp"), KeyAction::Key, scan(73)},
    {"PgDn", event("PageDown", "PageDown"), KeyAction::Key, scan(81)},
    {"Insert", event("Insert", "Insert"), KeyAction::Key, scan(82)},
    {"Delete", event("Delete", "Delete"), KeyAction::Key, scan(83)},
    {"Shift+Left", event("ArrowLeft", "ArrowLeft", kShift), KeyAction::Key, scan(75)},
    {"Ctrl+Left", event("ArrowLeft", "ArrowLeft", kCtrl), KeyAction::Key, scan(115)},
    {"Ctrl+Right", event("ArrowRight", "ArrowRight", kCtrl), KeyAction::Key, scan(116)},
    {"Ctrl+End", event("End", "End", kCtrl), KeyAction::Key, scan(117)},
    {"Ctrl+Home", event("Home", "Home", kCtrl), KeyAction::Key, scan(119)},
    {"Ctrl+PgUp", event("PageUp", "PageUp", kCtrl), KeyAction::Key, scan(132)},
    {"Ctrl+PgDn", event("PageDown", "PageDown", kCtrl), KeyAction::Key, scan(118)},
    {"Alt+Left", event("ArrowLeft", "ArrowLeft", kAlt), KeyAction::Key, scan(155)},
    {"Alt+Delete", event("Delete", "Delete", kAlt), KeyAction::Key, scan(163)},
    {"keypad 4", event("ArrowLeft", "Numpad4"), KeyAction::Key, scan(75)},
    {"keypad 8", event("ArrowUp", "Numpad8"), KeyAction::Key, scan(72)},
    {"keypad 7", event("Home", "Numpad7"), KeyAction::Key, scan(71)},
    {"keypad 0", event("Insert", "Numpad0"), KeyAction::Key, scan(82)},
    {"keypad point", event("Delete", "NumpadDecimal"), KeyAction::Key, scan(83)},
    {"Ctrl+keypad 4", event("ArrowLeft", "Numpad4", kCtrl), KeyAction::Key, scan(115)},
    {"keypad 5", event("Clear", "Numpad5"), KeyAction::None, ""},

    // Function keys: the Alt form before Ctrl before Shift.
    {"F1", event("F1", "F1"), KeyAction::Key, scan(59)},
    {"F10", event("F10", "F10"), KeyAction::Key, scan(68)},
    {"Shift+F1", event("F1", "F1", kShift), KeyAction::Key, scan(84)},
    {"Ctrl+Shift+F1", event("F1", "F1", kCtrl | kShift), KeyAction::Key, scan(94)},
    {"Alt+F4", event("F4", "F4", kAlt), KeyAction::Key, scan(107)},
    {"F12", event("F12", "F12"), KeyAction::Key, scan(134)},
    {"Shift+F12", event("F12", "F12", kShift), KeyAction::Key, scan(136)},
    {"Ctrl+F12", event("F12", "F12", kCtrl), KeyAction::Key, scan(138)},
    {"Alt+F12", event("F12", "F12", kAlt), KeyAction::Key, scan(140)},

    // The editing keys.
    {"Enter", event("Enter", "Enter"), KeyAction::Key, ch(13)},
    {"keypad Enter", event("Enter", "NumpadEnter"), KeyAction::Key, ch(13)},
    {"Ctrl+Enter", event("Enter", "Enter", kCtrl), KeyAction::Key, ch(13)},
    {"Backspace", event("Backspace", "Backspace"), KeyAction::Key, ch(8)},
    {"Alt+Backspace", event("Backspace", "Backspace", kAlt), KeyAction::Key, scan(14)},
    {"Tab", event("Tab", "Tab"), KeyAction::Key, ch(9)},
    {"Shift+Tab", event("Tab", "Tab", kShift), KeyAction::Key, scan(15)},
    {"Ctrl+Tab", event("Tab", "Tab", kCtrl), KeyAction::Key, scan(148)},
    {"Alt+Tab", event("Tab", "Tab", kAlt), KeyAction::Key, scan(165)},
    {"Esc", event("Escape", "Escape"), KeyAction::Key, ch(27)},
    {"Alt+Esc", event("Escape", "Escape", kAlt), KeyAction::Key, scan(1)},

    // Ctrl with a letter: the layout's letter, else the one at the key's place.
    {"Ctrl+a", event("a", "KeyA", kCtrl), KeyAction::Key, ch(1)},
    {"Ctrl+c", event("c", "KeyC", kCtrl), KeyAction::Key, ch(3)},
    {"Ctrl+Shift+z", event("Z", "KeyZ", kCtrl | kShift), KeyAction::Key, ch(26)},
    {"Ctrl+a on a French layout (the key at Q)", event("a", "KeyQ", kCtrl), KeyAction::Key, ch(1)},
    {"Ctrl+ef on a Russian layout (the key at A)", event("\xD1\x84", "KeyA", kCtrl), KeyAction::Key, ch(1)},
    {"Ctrl+Space", event(" ", "Space", kCtrl), KeyAction::Key, ch(32)},
    {"Ctrl+1", event("1", "Digit1", kCtrl), KeyAction::None, ""},
    {"Ctrl+a-ring", event("\xC3\xA5", "BracketLeft", kCtrl), KeyAction::None, ""},

    // Alt with a letter or a digit: the PC scan code, whatever Shift says.
    {"Alt+a", event("a", "KeyA", kAlt), KeyAction::Key, scan(30)},
    {"Alt+q", event("q", "KeyQ", kAlt), KeyAction::Key, scan(16)},
    {"Alt+Shift+m", event("M", "KeyM", kAlt | kShift), KeyAction::Key, scan(50)},
    {"Alt+z", event("z", "KeyZ", kAlt), KeyAction::Key, scan(44)},
    {"Alt+a on a French layout (the key at Q)", event("a", "KeyQ", kAlt), KeyAction::Key, scan(30)},
    {"Alt+ef on a Russian layout (the key at A)", event("\xD1\x84", "KeyA", kAlt), KeyAction::Key, scan(30)},
    {"Option+e on a Mac (a dead key)", event("Dead", "KeyE", kAlt), KeyAction::Key, scan(18)},
    {"Alt+1", event("1", "Digit1", kAlt), KeyAction::Key, scan(120)},
    {"Alt+0", event("0", "Digit0", kAlt), KeyAction::Key, scan(129)},
    {"Alt+Shift+1", event("!", "Digit1", kAlt | kShift), KeyAction::Key, scan(120)},
    {"Alt+1 on a French layout (types &)", event("&", "Digit1", kAlt), KeyAction::Key, scan(120)},
    {"Alt+minus", event("-", "Minus", kAlt), KeyAction::Key, scan(130)},
    {"Alt+equals", event("=", "Equal", kAlt), KeyAction::Key, scan(131)},
    {"Alt+comma", event(",", "Comma", kAlt), KeyAction::None, ""},
    {"Alt+comma on a French layout (the key at M)", event(",", "KeyM", kAlt), KeyAction::None, ""},
    {"Alt+keypad 4 with Num Lock", event("4", "Numpad4", kAlt), KeyAction::None, ""},

    // Chords that give nothing.
    {"Ctrl+Alt+a", event("a", "KeyA", kCtrl | kAlt), KeyAction::None, ""},
    {"Ctrl+Alt+2", event("2", "Digit2", kCtrl | kAlt), KeyAction::None, ""},
    {"Meta+a", event("a", "KeyA", kMeta), KeyAction::None, ""},
    {"Meta+Left", event("ArrowLeft", "ArrowLeft", kMeta), KeyAction::None, ""},

    // Keys that are no key of the game's.
    {"Shift alone", event("Shift", "ShiftLeft", kShift), KeyAction::None, ""},
    {"Ctrl alone", event("Control", "ControlLeft", kCtrl), KeyAction::None, ""},
    {"Alt alone", event("Alt", "AltLeft", kAlt), KeyAction::None, ""},
    {"AltGr alone", event("AltGraph", "AltRight", kAltGraph), KeyAction::None, ""},
    {"Caps Lock", event("CapsLock", "CapsLock"), KeyAction::None, ""},
    {"dead key", event("Dead", "BracketRight"), KeyAction::None, ""},
    {"Unidentified", event("Unidentified", ""), KeyAction::None, ""},
    {"input method composing", event("Process", "KeyA"), KeyAction::None, ""},
    {"Pause alone", event("Pause", "Pause"), KeyAction::None, ""},

    // The page's own keys.
    {"Alt+Enter", event("Enter", "Enter", kAlt), KeyAction::ToggleFullscreen, ""},
    {"Alt+keypad Enter", event("Enter", "NumpadEnter", kAlt), KeyAction::ToggleFullscreen, ""},
    {"F11", event("F11", "F11"), KeyAction::ToggleFullscreen, ""},
    {"Shift+F11", event("F11", "F11", kShift), KeyAction::ToggleFullscreen, ""},
    {"Ctrl+Break in Chrome", event("Cancel", "Pause", kCtrl), KeyAction::Break, ""},
    {"Ctrl+Pause named Pause", event("Pause", "Pause", kCtrl), KeyAction::Break, ""},
};

// Holds no state; it only ties the rows to the test body. Each row runs as a test of its own, so
// one wrong key does not hide the others.
class BrowserKeyTable : public testing::TestWithParam<KeyCase> {};

// Both checks are EXPECT, so a row with the wrong action still reports the text that came with it.
TEST_P(BrowserKeyTable, GivesTheKeyText) {
    const KeyCase& c = GetParam();
    const KeyResult r = mapBrowserKey(c.event);
    EXPECT_EQ(r.action, c.action);
    // For an action other than Key the text must be empty, whatever the row holds: a Break or a
    // fullscreen toggle that also carried a text would fail here. Both sides go through hex()
    // because texts such as "\x86" are not readable as they stand.
    EXPECT_EQ(hex(r.text), hex(c.action == KeyAction::Key ? c.text : ""));
}

// The empty first argument leaves the test names without a prefix. GoogleTest demands that the
// names from ByName differ from row to row and hold only letters, digits and underscores, although
// the rows' own names contain signs and spaces.
INSTANTIATE_TEST_SUITE_P(, BrowserKeyTable, testing::ValuesIn(kKeyDowns), test::ByName{});

// Covers F1 to F10 only. F11 toggles fullscreen, and the codes of F12 in the table (134, 136, 138,
// 140) do not continue these runs.
TEST(WebKeyMap, FunctionKeysRunInStepsInEveryForm) {
    for (int i = 0; i < 10; ++i) {
        // Serves as both key and code, as browsers name function keys alike in the two. The named
        // string keeps the c_str() pointers valid through all four calls.
        const std::string name = "F" + std::to_string(i + 1);
        // The checks sit on the same lines for every key, so a failure needs this to tell which
        // key it was.
        SCOPED_TRACE(name);
        // For i = 3, F4 must give scan 62 alone, 87 with Shift, 97 with Ctrl and 107 with Alt, the
        // last being the table's Alt+F4 row.
        EXPECT_EQ(hex(mapBrowserKey(event(name.c_str(), name.c_str())).text), hex(scan(59 + i)));
        EXPECT_EQ(hex(mapBrowserKey(event(name.c_str(), name.c_str(), kShift)).text), hex(scan(84 + i)));
        EXPECT_EQ(hex(mapBrowserKey(event(name.c_str(), name.c_str(), kCtrl)).text), hex(scan(94 + i)));
        // The three modified runs lie end to end, 84-93, 94-103 and 104-113, so a start that is
        // off by one would give a code belonging to another form.
        EXPECT_EQ(hex(mapBrowserKey(event(name.c_str(), name.c_str(), kAlt)).text), hex(scan(104 + i)));
    }
}

TEST(WebKeyMap, CtrlLettersAreOneToTwentySixInEitherCase) {
    for (int i = 0; i < 26; ++i) {
        const std::string lower(1, static_cast<char>('a' + i));
        const std::string upper(1, static_cast<char>('A' + i));
        // The place is named with the capital whichever case is typed, so both calls below use the
        // same code.
        const std::string code = "Key" + upper;
        SCOPED_TRACE(code);
        EXPECT_EQ(hex(mapBrowserKey(event(lower.c_str(), code.c_str(), kCtrl)).text), hex(ch(i + 1)));
        // Shift changes the letter the browser reports but must not change the result: "C" with
        // Ctrl and Shift gives ch(3), just as "c" with Ctrl does.
        EXPECT_EQ(hex(mapBrowserKey(event(upper.c_str(), code.c_str(), kCtrl | kShift)).text), hex(ch(i + 1)));
    }
}

// Alt+letter by the key's place alone (a layout of another script) gives the
// PC scan code of that letter, as the desktop's map does: both take it from
// the PC keyboard's one table.
TEST(WebKeyMap, AltLettersByPlaceGiveThePcScanCodes) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string code = std::string("Key") + letter;
        SCOPED_TRACE(code);
        // The expected code comes from the table the map itself uses, so this loop proves that the
        // two agree, not that the numbers are right. Those are pinned by rows of kKeyDowns, such
        // as scan 30 for A, 50 for M and 44 for Z.
        const std::optional<std::string> expected = pc::altLetter(letter);
        // ASSERT, not EXPECT, because the optional is dereferenced from here on, which is
        // undefined when it is empty. A letter without an entry therefore ends the test, and the
        // letters after it are not tried.
        ASSERT_TRUE(expected.has_value());
        // Makes sure the entry is a scan code at all; otherwise a plain character in the table
        // would pass as long as the map returned the same one.
        ASSERT_TRUE(keys::isScan(*expected));
        // A Greek alpha on every key: nothing of the layout's letter to go by.
        const KeyResult r = mapBrowserKey(event("\xCE\xB1", code.c_str(), kAlt));
        // Checked apart from the text, so that a right text under a wrong action does not pass.
        EXPECT_EQ(r.action, KeyAction::Key);
        EXPECT_EQ(hex(r.text), hex(*expected));
        // Typed as a letter of its own, the same key gives the same code.
        const std::string typed(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
        // Here the typed letter and the key's place name the same letter, so either way of finding
        // it must end at one code. Where they differ, the table's French rows show that the typed
        // letter wins.
        EXPECT_EQ(hex(mapBrowserKey(event(typed.c_str(), code.c_str(), kAlt)).text), hex(*expected));
    }
}

}  // namespace
}  // namespace vk::web
