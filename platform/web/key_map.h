// From browser keyboard events to the game's key texts (one code page 437
// character, or character 0 and a PC scan code), with no browser involved.
//
// A browser reports each key-down once, with the character it types (its
// `key`, which knows the layout, Shift, Caps Lock and AltGr) and the
// physical key (its `code`). A key that types a character gives that
// character; the others, and chords with Ctrl or Alt, give what the PC
// keyboard gives for them.
#pragma once

#include <string>
#include <string_view>

#include "console/pc_keyboard.h"

namespace vk::web {

// One keydown event, as KeyboardEvent reports it.
struct BrowserKey {
    std::string_view key;   // "a", "A", "å", "ArrowLeft", "Enter", "Dead", "Shift" ...
    std::string_view code;  // "KeyA", "Digit1", "Numpad4", "ArrowLeft", "Pause" ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool altGraph = false;  // getModifierState("AltGraph"): AltGr held
};

using pc::KeyAction;

struct KeyResult {
    KeyAction action = KeyAction::None;
    std::string text;  // the key text when action is Key
};

KeyResult mapBrowserKey(const BrowserKey& event);

}  // namespace vk::web
