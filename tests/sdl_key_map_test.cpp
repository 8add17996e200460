// The keyboard of the SDL window as a table: SDL key-downs and text events
// in, the game's key texts out, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/sdl/key_map.h"
#include "support/key_text.h"
#include "support/param_names.h"

namespace vk::sdl {
namespace {

using keys::ch;
using keys::scan;

using test::hex;

// One key-down and what mapKeyDown must make of it. The action says whether the key is for the
// game, for the window or for nobody; swallow is checked apart from it, since a chord that gives
// no key can still bring text that has to be dropped.
struct KeyCase {
    const char* name;
    // The key by what the layout puts on it, while the scancode names its place: the a-ring key
    // has the sym 0xE5 and the place of the left bracket.
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    KeyAction action;
    std::string text;  // when action is Key
    // Whether a text event that follows this key-down is to be dropped. It is true for keys that
    // already gave their text here, such as Enter, and false for printable keys, whose character
    // would otherwise be lost.
    bool swallow;
};

// GoogleTest finds this by the argument's type and prints the name on a failure, in place of the
// raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Key-downs as X11 reports them (checked under Xvfb with xdotool): the sym
// is the unshifted key, the modifiers include the lock keys.
const KeyCase kKeyDowns[] = {
    // Printable keys give nothing here: their character comes as text.
    {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, KeyAction::None, "", false},
    {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, KeyAction::None, "", false},
    {"a with Caps Lock", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, KeyAction::None, "", false},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, KeyAction::None, "", false},
    {"1", SDLK_1, SDL_SCANCODE_1, KMOD_NONE, KeyAction::None, "", false},
    {"keypad 4 with Num Lock", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM, KeyAction::None, "", false},
    {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, KeyAction::None, "", false},
    {"AltGr+2 (@ on Nordic layouts)", SDLK_2, SDL_SCANCODE_2, KMOD_RALT, KeyAction::None, "", false},
    {"Ctrl+AltGr+2 (AltGr as Windows reports it)", SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL | KMOD_RALT, KeyAction::None,
     "", false},
    {"a-ring key", 0xE5, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, KeyAction::None, "", false},
    {"Left Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyAction::None, "", false},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, KeyAction::None, "", false},
    {"Pause alone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, KeyAction::None, "", false},

    // Single characters from key-downs.
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, KeyAction::Key, ch(13), true},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, KeyAction::Key, ch(13), true},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, KeyAction::Key, ch(8), true},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, KeyAction::Key, ch(9), true},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, KeyAction::Key, ch(27), true},
    {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, KeyAction::Key, ch(1), true},
    {"Ctrl+c", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, KeyAction::Key, ch(3), true},
    {"Ctrl+Shift+z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, KeyAction::Key, ch(26), true},
    {"Ctrl+Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL, KeyAction::Key, ch(32), true},

    // Keys without a character.
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, KeyAction::Key, scan(75), true},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NUM, KeyAction::Key, scan(77), true},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, KeyAction::Key, scan(72), true},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, KeyAction::Key, scan(80), true},
    {"Shift+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT, KeyAction::Key, scan(75), true},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, KeyAction::Key, scan(71), true},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, KeyAction::Key, scan(79), true},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, KeyAction::Key, scan(73), true},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, KeyAction::Key, scan(81), true},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, KeyAction::Key, scan(82), true},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, KeyAction::Key, scan(83), true},
    {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, KeyAction::Key, scan(115), true},
    {"Ctrl+Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_RCTRL, KeyAction::Key, scan(116), true},
    {"Ctrl+End", SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL, KeyAction::Key, scan(117), true},
    {"Ctrl+Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, KeyAction::Key, scan(119), true},
    {"Alt+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT, KeyAction::Key, scan(155), true},
    {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, KeyAction::Key, scan(15), true},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, KeyAction::Key, scan(59), true},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, KeyAction::Key, scan(68), true},
    {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, KeyAction::Key, scan(84), true},
    {"Alt+F4", SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, KeyAction::Key, scan(107), true},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, KeyAction::Key, scan(134), true},
    {"Ctrl+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL, KeyAction::Key, scan(138), true},

    // The keypad without Num Lock is a second arrow block.
    {"keypad 4", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, KeyAction::Key, scan(75), true},
    {"keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, KeyAction::Key, scan(77), true},
    {"keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, KeyAction::Key, scan(72), true},
    {"keypad 2", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, KeyAction::Key, scan(80), true},
    {"keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, KeyAction::Key, scan(71), true},
    {"keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, KeyAction::Key, scan(79), true},
    {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, KeyAction::Key, scan(82), true},
    {"keypad point", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, KeyAction::Key, scan(83), true},
    {"Ctrl+keypad 4", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LCTRL, KeyAction::Key, scan(115), true},
    {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, KeyAction::None, "", true},

    // Alt with a letter or a digit: the PC scan code, whatever Shift says.
    {"Alt+a", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, KeyAction::Key, scan(30), true},
    {"Alt+q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, KeyAction::Key, scan(16), true},
    {"Alt+Shift+m", SDLK_m, SDL_SCANCODE_M, KMOD_LALT | KMOD_LSHIFT, KeyAction::Key, scan(50), true},
    {"Alt+z", SDLK_z, SDL_SCANCODE_Z, KMOD_LALT, KeyAction::Key, scan(44), true},
    {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, KeyAction::Key, scan(120), true},
    {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, KeyAction::Key, scan(129), true},
    {"Alt+Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT, KeyAction::Key, scan(1), true},

    // Chords that give nothing, and whose text must not leak through.
    {"Ctrl+1 (X11 sends the text 1)", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, KeyAction::None, "", true},
    {"Ctrl+Alt+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LALT, KeyAction::None, "", true},
    {"Super+a", SDLK_a, SDL_SCANCODE_A, KMOD_LGUI, KeyAction::None, "", true},
    {"Alt+comma", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LALT, KeyAction::None, "", true},

    // The window's own keys.
    {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, "", true},
    {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, KeyAction::ToggleFullscreen, "", true},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, KeyAction::ToggleFullscreen, "", true},
    {"Ctrl+Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL | KMOD_NUM, KeyAction::Break, "", true},
};

class KeyDownTable : public testing::TestWithParam<KeyCase> {};

// mapKeyDown is given one key-down with no history. What it says about swallowing is only an
// answer here; the KeyTranslator tests further down show the dropping itself.
TEST_P(KeyDownTable, GivesTheKeyText) {
    const KeyCase& c = GetParam();
    const KeyDown k = mapKeyDown(c.sym, c.scancode, c.mod);
    EXPECT_EQ(k.action, c.action);
    // Unless the action is Key the text must be empty, whatever the row holds. Both sides are
    // compared as hex because scan texts begin with a NUL byte, which would be unreadable in a
    // failure message.
    EXPECT_EQ(hex(k.text), hex(c.action == KeyAction::Key ? c.text : ""));
    EXPECT_EQ(k.swallowText, c.swallow);
}

INSTANTIATE_TEST_SUITE_P(Sdl, KeyDownTable, testing::ValuesIn(kKeyDowns), test::ByName{});

// F1 to F10 have consecutive codes in each of the three blocks: 59 to 68 plain, 94 to 103 with
// Ctrl and 104 to 113 with Alt. The loop stops at F10 because F11 belongs to the window and F12
// lies outside these runs, with code 134 in the table above.
TEST(SdlKeyMap, FunctionKeysRunInSteps) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i + 1);
        // The sym moves on while the scancode passed below stays that of F1, so the result has to
        // follow the sym. For i = 3 this is F4, which with Alt gives 104 + 3 = 107, as in the
        // table.
        const auto f = static_cast<SDL_Keycode>(SDLK_F1 + i);
        EXPECT_EQ(mapKeyDown(f, SDL_SCANCODE_F1, KMOD_NONE).text, scan(59 + i));
        EXPECT_EQ(mapKeyDown(f, SDL_SCANCODE_F1, KMOD_LCTRL).text, scan(94 + i));
        EXPECT_EQ(mapKeyDown(f, SDL_SCANCODE_F1, KMOD_LALT).text, scan(104 + i));
    }
}

TEST(SdlKeyMap, EveryAltLetterHasItsOwnScanCode) {
    std::vector<std::string> seen;
    // The letter syms are the ASCII codes of a to z, so counting up meets all 26. The scancode is
    // that of A each time: the code must come from the letter and not from the key's place.
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k) {
        const KeyDown d = mapKeyDown(k, SDL_SCANCODE_A, KMOD_LALT);
        // These two are ASSERTs because the second byte of the text is read next, and a text that
        // is not a scan code may not have one.
        ASSERT_EQ(d.action, KeyAction::Key);
        ASSERT_TRUE(keys::isScan(d.text));
        // Through unsigned char, so that a code above 127 would not turn negative where char is
        // signed.
        const int code = static_cast<unsigned char>(d.text[1]);
        // The letter rows of the PC keyboard: Q..P, A..L, Z..M.
        EXPECT_TRUE((code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50)) << code;
        // The three ranges hold 10, 9 and 7 codes, 26 together. With no code given twice, the 26
        // letters use up each of them exactly once.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), d.text), seen.end()) << char(k);
        seen.push_back(d.text);
    }
}

// Text events carry UTF-8, and the game wants one key text of one byte per character. The two-byte
// letters here therefore become single bytes: C3 A5 gives 86.
TEST(SdlKeyMap, TextInputInCodePage437) {
    EXPECT_EQ(mapTextInput("a"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(mapTextInput("\xC3\xA5\xC3\xA4\xC3\xB6"),  // å ä ö
              (std::vector<std::string>{"\x86", "\x84", "\x94"}));
    EXPECT_EQ(mapTextInput("\xC3\x85"), (std::vector<std::string>{"\x8F"}));  // Å
    // A euro sign is not in code page 437; the characters around it stay.
    EXPECT_EQ(mapTextInput("x\xE2\x82\xACy"), (std::vector<std::string>{"x", "y"}));
    // A carriage return in a text event gives nothing, since Enter already comes from its
    // key-down; otherwise the key would count twice.
    EXPECT_TRUE(mapTextInput("\r").empty());
    EXPECT_TRUE(mapTextInput("").empty());
}

// Events as they come from X11, and the key texts they must give.
SDL_Event keyDown(SDL_Keycode sym, SDL_Scancode sc, Uint16 mod, bool repeat = false) {
    // The empty braces zero the event, so fields not set here have a known value.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    // SDL marks the key-downs of a held key this way. The first press has 0.
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event keyUp(SDL_Keycode sym, SDL_Scancode sc) {
    // Built from a key-down, so both events name the same key; only the type and the state differ.
    SDL_Event e = keyDown(sym, sc, KMOD_NONE);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field holds. The last byte keeps its zero from the
    // empty braces, so the text is terminated even when a long one is cut.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Runs a whole sequence through a single translator, because the events depend on each other: a
// key-down can decide what happens to the text event after it. Only the keys are returned;
// fullscreen toggles and Break requests are not seen by tests that use this.
std::vector<std::string> translate(const std::vector<SDL_Event>& events) {
    KeyTranslator t;
    KeyEvents out;
    for (const SDL_Event& e : events) t.feed(e, out);
    return out.keys;
}

// Follows a letter through all its events. The key-down gives nothing, the text event gives the
// character, and the key-up gives nothing, so no letter comes twice. The capital A is taken from
// the text, not worked out from Shift.
TEST(SdlKeyTranslator, TypedNameArrivesOnceLetterByLetter) {
    // Shift+a, n, d, y: each key-down is followed by its text event.
    const std::vector<SDL_Event> events{
        keyDown(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT),
        keyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), text("A"), keyUp(SDLK_a, SDL_SCANCODE_A),
        keyUp(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT),
        keyDown(SDLK_n, SDL_SCANCODE_N, KMOD_NONE), text("n"), keyUp(SDLK_n, SDL_SCANCODE_N),
        keyDown(SDLK_d, SDL_SCANCODE_D, KMOD_NONE), text("d"), keyUp(SDLK_d, SDL_SCANCODE_D),
        keyDown(SDLK_y, SDL_SCANCODE_Y, KMOD_NONE), text("y"), keyUp(SDLK_y, SDL_SCANCODE_Y),
        keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE), keyUp(SDLK_RETURN, SDL_SCANCODE_RETURN),
    };
    // Enter has no text event in the sequence; its 13 comes from the key-down.
    EXPECT_EQ(translate(events), (std::vector<std::string>{"A", "n", "d", "y", ch(13)}));
}

// A chord's key-down claims the text that may follow it, and the claim must hit that text only. If
// it outlived the chord, the next letter typed would be lost.
TEST(SdlKeyTranslator, ChordsDoNotLeakTheirText) {
    const std::vector<SDL_Event> events{
        // X11 sends the plain letter after Alt+a, and the digit after Ctrl+1.
        keyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LALT), text("a"),
        keyDown(SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL), text("1"),
        // Ctrl+a brings no text: the next key's text must still count.
        keyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), keyUp(SDLK_a, SDL_SCANCODE_A),
        keyDown(SDLK_b, SDL_SCANCODE_B, KMOD_NONE), text("b"),
        // AltGr's character is the key's only result.
        keyDown(SDLK_2, SDL_SCANCODE_2, KMOD_RALT), text("@"),
    };
    // Of the five chords and keys Ctrl+1 leaves no trace: its key-down gives no key and its text
    // is dropped. The b arrives although Ctrl+a before it claimed a text that never came. AltGr+2
    // claims nothing, so its @ passes.
    EXPECT_EQ(translate(events), (std::vector<std::string>{scan(30), ch(1), "b", "@"}));
}

// A held key repeats along the same path as its first press: for x through the text event after
// each key-down, and for Left through the key-down alone. The repeat flag must not make the
// translator drop either.
TEST(SdlKeyTranslator, HeldKeysRepeat) {
    const std::vector<SDL_Event> events{
        keyDown(SDLK_x, SDL_SCANCODE_X, KMOD_NONE), text("x"),
        keyDown(SDLK_x, SDL_SCANCODE_X, KMOD_NONE, true), text("x"),
        keyDown(SDLK_x, SDL_SCANCODE_X, KMOD_NONE, true), text("x"),
        keyUp(SDLK_x, SDL_SCANCODE_X),
        keyDown(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE),
        keyDown(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true),
    };
    EXPECT_EQ(translate(events), (std::vector<std::string>{"x", "x", "x", scan(75), scan(75)}));
}

// Feeds one translator and one KeyEvents by hand, as the toggles and the Break request are looked
// at here. Results add up in out from call to call, so the final check on keys covers all three
// key-downs.
TEST(SdlKeyTranslator, WindowKeysAreNotTheGames) {
    KeyTranslator t;
    KeyEvents out;
    t.feed(keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), out);
    t.feed(keyDown(SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE), out);
    // A count and not a flag: with both toggles in one batch, the window can still tell two from
    // one.
    EXPECT_EQ(out.fullscreenToggles, 2);
    EXPECT_FALSE(out.breakRequested);
    t.feed(keyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL), out);
    EXPECT_TRUE(out.breakRequested);
    // Alt+Enter must not reach the game as a plain Enter as well, which could answer a question
    // there.
    EXPECT_TRUE(out.keys.empty());
}

// Text counts on its own, unless a key still held has claimed it.
TEST(SdlKeyTranslator, TextWithoutKeyDownCounts) {
    // An input method may commit several characters at once.
    EXPECT_EQ(translate({text("h\xC3\xA4j")}), (std::vector<std::string>{"h", "\x84", "j"}));
    // A character outside the keymap (xdotool types it so) has no key-down of
    // its own; the key-up of the key before ends that key's claim.
    const std::vector<SDL_Event> events{
        keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE), keyUp(SDLK_RETURN, SDL_SCANCODE_RETURN),
        text("\xC3\xA5"),
        keyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), keyUp(SDLK_a, SDL_SCANCODE_A), text("\xC3\xA5"),
    };
    // Both Enter and Ctrl+a claim the text after them, and both are let go before the å comes, so
    // it gets through each time. Were the claim ended only by the next key-down, both would be
    // missing.
    EXPECT_EQ(translate(events), (std::vector<std::string>{ch(13), "\x86", ch(1), "\x86"}));
}

}  // namespace
}  // namespace vk::sdl
