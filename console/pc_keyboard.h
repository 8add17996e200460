// The PC keyboard the console emulates: which key text each key and chord
// gives. Every host names its keys its own way (SDL key codes, a browser's
// key names); it finds the PC key and asks here for the text, so the codes
// are written down once.
#pragma once

#include <optional>
#include <string>

namespace vk::pc {

// What a key-down gives, on any host.
enum class KeyAction {
    None,              // nothing for the game (a modifier alone, a dead key, a chord it has no use for)
    Key,               // a key text for the game
    ToggleFullscreen,  // Alt+Enter or F11: the window's or the page's business, not the game's
    Break,             // Ctrl+Break: stop the program at once
};

// The keys whose key text does not come from the layout's character.
enum class Key {
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Enter, Backspace, Esc, Tab,
};

// The modifiers held with a key. Alt is the left Alt only: the right one is
// AltGr, which types characters and makes no chords.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A key's text under its modifiers: the Alt form before the Ctrl form before
// the Shift form. The navigation block has no Shift form, Enter no other
// form at all.
std::string keyText(Key key, const Modifiers& m);

// Ctrl with a character key: a letter (either case) gives 1..26, Space a
// space; any other character key gives nothing.
std::optional<std::string> ctrlChord(char typed);

// Alt with a letter (either case): the scan code of the letter's key.
std::optional<std::string> altLetter(char letter);

// Alt with a key of the digit row, named by what it types unshifted on a US
// layout ('1'..'9', '0', '-', '='): 120..131. The PC goes by the key's
// place, whatever the layout prints on it.
std::optional<std::string> altDigitRow(char usKey);

}  // namespace vk::pc
