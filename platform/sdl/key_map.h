// From SDL keyboard events to the game's key texts (one code page 437
// character, or character 0 and a PC scan code), with no window involved.
//
// Every key must arrive exactly once. Printable characters come only from
// text input events, which know the keyboard layout, Shift, Caps Lock and
// dead keys; every other key comes only from its key-down event. X11 also
// sends a text event for some chords (Alt+letter gives the plain letter,
// Ctrl+digit the digit), so a key-down that is taken as a chord swallows the
// text event that follows it.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/pc_keyboard.h"

namespace vk::sdl {

// None: nothing from this key-down (a character may follow as text).
using pc::KeyAction;

struct KeyDown {
    KeyAction action = KeyAction::None;
    std::string text;          // the key text when action is Key
    bool swallowText = false;  // drop the text event this key-down may bring
};

// One key-down. Only the left Alt makes Alt chords: the right one is AltGr on
// the layouts that type å, ä, ö, @ and braces, and its characters must
// come through as text. Keypad keys are navigation keys while Num Lock is
// off, characters (as text) while it is on.
KeyDown mapKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

// The key texts of a text input event: each character converted to code
// page 437, one key each. Characters code page 437 lacks, and control
// characters (those come from key-downs), are dropped.
std::vector<std::string> mapTextInput(std::string_view utf8);

// What a run of events gave.
struct KeyEvents {
    std::vector<std::string> keys;
    int fullscreenToggles = 0;
    bool breakRequested = false;
};

// Joins key-down and text input events into key texts, applying the
// swallowing rule: a key-down decides whether a text event that comes right
// after it counts; any other event in between ends that decision.
class KeyTranslator {
public:
    void feed(const SDL_Event& event, KeyEvents& out);

private:
    bool swallowNextText_ = false;
};

}  // namespace vk::sdl
