#include "console/pc_keyboard.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/keys.h"

namespace vk::pc {

namespace {

// One form of a key: a character, or character 0 and a scan code.
struct Form {
    bool scan;
    int code;
};
constexpr Form S(int code) { return {true, code}; }
constexpr Form C(int code) { return {false, code}; }

struct Forms {
    Key key;
    Form plain, shift, ctrl, alt;
};

// In the order of Key. The navigation block's Shift form is its plain one;
// F12 is F11's code plus one in every form.
constexpr std::array<Forms, 26> kForms{{
    {Key::Home, S(keys::kHome), S(keys::kHome), S(keys::kCtrlHome), S(151)},
    {Key::Up, S(keys::kUp), S(keys::kUp), S(141), S(152)},
    {Key::PageUp, S(keys::kPageUp), S(keys::kPageUp), S(132), S(153)},
    {Key::Left, S(keys::kLeft), S(keys::kLeft), S(keys::kCtrlLeft), S(155)},
    {Key::Right, S(keys::kRight), S(keys::kRight), S(keys::kCtrlRight), S(157)},
    {Key::End, S(keys::kEnd), S(keys::kEnd), S(keys::kCtrlEnd), S(159)},
    {Key::Down, S(keys::kDown), S(keys::kDown), S(145), S(160)},
    {Key::PageDown, S(keys::kPageDown), S(keys::kPageDown), S(118), S(161)},
    {Key::Insert, S(keys::kInsert), S(keys::kInsert), S(146), S(162)},
    {Key::Delete, S(keys::kDelete), S(keys::kDelete), S(147), S(163)},
    {Key::F1, S(59), S(84), S(94), S(104)},
    {Key::F2, S(60), S(85), S(95), S(105)},
    {Key::F3, S(61), S(86), S(96), S(106)},
    {Key::F4, S(62), S(87), S(97), S(107)},
    {Key::F5, S(63), S(88), S(98), S(108)},
    {Key::F6, S(64), S(89), S(99), S(109)},
    {Key::F7, S(65), S(90), S(100), S(110)},
    {Key::F8, S(66), S(91), S(101), S(111)},
    {Key::F9, S(67), S(92), S(102), S(112)},
    {Key::F10, S(68), S(93), S(103), S(113)},
    {Key::F11, S(keys::kF11), S(135), S(137), S(139)},
    {Key::F12, S(keys::kF12), S(136), S(138), S(140)},
    {Key::Enter, C(keys::kEnter), C(keys::kEnter), C(keys::kEnter), C(keys::kEnter)},
    {Key::Backspace, C(keys::kBackspace), C(keys::kBackspace), C(keys::kBackspace), S(14)},
    {Key::Esc, C(keys::kEsc), C(keys::kEsc), C(keys::kEsc), S(1)},
    {Key::Tab, C(keys::kTab), S(keys::kShiftTab), S(148), S(165)},
}};

constexpr bool inKeyOrder() {
    for (std::size_t i = 0; i < kForms.size(); ++i)
        if (static_cast<std::size_t>(kForms[i].key) != i) return false;
    return true;
}
static_assert(inKeyOrder(), "kForms must list the keys in the order of Key");

// Alt with a letter gives the scan code of the letter's key.
constexpr std::array<int, 26> kAltLetter{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
};

// The digit row from left to right; Alt with these gives 120 onwards.
constexpr std::string_view kDigitRow = "1234567890-=";
constexpr int kAltDigitOne = 120;

// A letter's place in the alphabet, 0..25, in either case.
std::optional<int> letterIndex(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return std::nullopt;
}

}  // namespace

std::string keyText(Key key, const Modifiers& m) {
    const Forms& f = kForms[static_cast<std::size_t>(key)];
    const Form& form = m.alt ? f.alt : m.ctrl ? f.ctrl : m.shift ? f.shift : f.plain;
    return form.scan ? keys::scan(form.code) : keys::ch(form.code);
}

std::optional<std::string> ctrlChord(char typed) {
    if (const auto i = letterIndex(typed)) return keys::ch(*i + 1);
    if (typed == ' ') return keys::ch(keys::kSpace);
    return std::nullopt;
}

std::optional<std::string> altLetter(char letter) {
    if (const auto i = letterIndex(letter)) return keys::scan(kAltLetter[static_cast<std::size_t>(*i)]);
    return std::nullopt;
}

std::optional<std::string> altDigitRow(char usKey) {
    const std::size_t at = kDigitRow.find(usKey);
    if (at == std::string_view::npos) return std::nullopt;
    return keys::scan(kAltDigitOne + static_cast<int>(at));
}

}  // namespace vk::pc
