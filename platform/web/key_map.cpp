#include "platform/web/key_map.h"

#include <array>
#include <cstddef>
#include <optional>

#include "console/cp437.h"
#include "console/pc_keyboard.h"

namespace vk::web {

namespace {

// The browser's names of the keys without a character. With Num Lock off
// the keypad's keys report these names too (keypad 4 is "ArrowLeft"), so the
// keypad is a second arrow block with no work here. F11 is the page's.
struct NamedKey {
    std::string_view name;
    pc::Key key;
};
constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"Home", pc::Key::Home},     {"ArrowUp", pc::Key::Up},         {"PageUp", pc::Key::PageUp},
    {"ArrowLeft", pc::Key::Left}, {"ArrowRight", pc::Key::Right},   {"End", pc::Key::End},
    {"ArrowDown", pc::Key::Down}, {"PageDown", pc::Key::PageDown},  {"Insert", pc::Key::Insert},
    {"Delete", pc::Key::Delete},  {"F1", pc::Key::F1},              {"F2", pc::Key::F2},
    {"F3", pc::Key::F3},          {"F4", pc::Key::F4},              {"F5", pc::Key::F5},
    {"F6", pc::Key::F6},          {"F7", pc::Key::F7},              {"F8", pc::Key::F8},
    {"F9", pc::Key::F9},          {"F10", pc::Key::F10},            {"F12", pc::Key::F12},
    {"Enter", pc::Key::Enter},    {"Backspace", pc::Key::Backspace}, {"Escape", pc::Key::Esc},
    {"Tab", pc::Key::Tab},
}};

std::optional<pc::Key> namedKey(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether a key's text is one character (one code point, one to four UTF-8
// bytes) rather than a key name such as "Enter" or "Dead".
bool isOneCodePoint(std::string_view s) {
    if (s.empty()) return false;
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length != s.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
        if (!isContinuation(s[i])) return false;
    return true;
}

// The code page 437 character a key types; nothing for a key name, a
// character code page 437 lacks, or a control character.
std::optional<std::string> typedCharacter(std::string_view key) {
    if (!isOneCodePoint(key)) return std::nullopt;
    std::string c = cp437FromUtf8(key);
    if (c.size() != 1) return std::nullopt;
    const auto code = static_cast<unsigned char>(c[0]);
    if (code < 32 || code == 127) return std::nullopt;
    return c;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The letter a chord is made with. The layout's own letter when the key
// types an ASCII one (Ctrl+Z is Ctrl+Z on a French keyboard too); when it
// types another script's letter (Cyrillic, Greek), the letter at its place
// on a US keyboard, from the physical "KeyA".."KeyZ". A key that types
// ASCII punctuation makes no letter chord, wherever it sits.
char chordLetter(const BrowserKey& e) {
    if (e.key.size() == 1) return isAsciiLetter(e.key[0]) ? e.key[0] : '\0';
    if (e.code.size() == 4 && e.code.substr(0, 3) == "Key" && e.code[3] >= 'A' && e.code[3] <= 'Z')
        return e.code[3];
    return '\0';
}

// The digit row by place, as the US layout prints it: on some layouts its
// keys type other characters unshifted, but the PC gives Alt+digit codes
// for them.
char digitRowKey(std::string_view code) {
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && isAsciiDigit(code[5])) return code[5];
    if (code == "Minus") return '-';
    if (code == "Equal") return '=';
    return '\0';
}

KeyResult key(std::string text) { return {KeyAction::Key, std::move(text)}; }
KeyResult keyOrNothing(const std::optional<std::string>& text) { return text ? key(*text) : KeyResult{}; }

}  // namespace

KeyResult mapBrowserKey(const BrowserKey& e) {
    // The system key's chords belong to the system and the browser.
    if (e.meta) return {};

    // AltGr types the layout's third characters and makes no chords. Linux
    // reports it as the AltGraph state alone; Windows as Ctrl and Alt held
    // together, which are then not keys of their own.
    const bool altGr = e.altGraph;
    const bool alt = e.alt && !altGr;
    const bool ctrl = e.ctrl && !(altGr && e.alt);

    if (e.key == "F11" || (alt && e.key == "Enter")) return {KeyAction::ToggleFullscreen, {}};
    // Chrome names Ctrl+Pause "Cancel"; the physical key stays "Pause".
    if (ctrl && (e.code == "Pause" || e.key == "Pause" || e.key == "Cancel")) return {KeyAction::Break, {}};

    if (const auto k = namedKey(e.key)) return key(pc::keyText(*k, {e.shift, ctrl, alt}));

    const std::optional<std::string> typed = typedCharacter(e.key);
    // Shift, Caps Lock and AltGr are in the character already.
    if (altGr || (!ctrl && !alt)) return keyOrNothing(typed);

    if (ctrl && alt) {
        // A browser that does not report the AltGraph state leaves AltGr
        // looking like Ctrl+Alt on Windows. AltGr's characters are the
        // layout's third ones (@, braces, accented letters), hardly ever an
        // ASCII letter, digit or space: those are taken as a real Ctrl+Alt
        // chord, which gives nothing.
        const char c = e.key.size() == 1 ? e.key[0] : '\0';
        if (!typed || isAsciiLetter(c) || isAsciiDigit(c) || c == ' ') return {};
        return key(*typed);
    }

    const char letter = chordLetter(e);
    if (ctrl) return keyOrNothing(pc::ctrlChord(letter != '\0' ? letter : e.key == " " ? ' ' : '\0'));
    if (letter != '\0') return keyOrNothing(pc::altLetter(letter));
    return keyOrNothing(pc::altDigitRow(digitRowKey(e.code)));
}

}  // namespace vk::web
