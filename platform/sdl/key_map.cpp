#include "platform/sdl/key_map.h"

#include <array>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"

namespace vk::sdl {

namespace {

// The PC keyboard's scan codes for a key without a character, in its plain
// (and Shift), Ctrl and Alt forms.
struct NavigationKey {
    SDL_Keycode sym;
    int plain, ctrl, alt;
};
constexpr std::array<NavigationKey, 10> kNavigation{{
    {SDLK_HOME, keys::kHome, keys::kCtrlHome, 151},
    {SDLK_UP, keys::kUp, 141, 152},
    {SDLK_PAGEUP, keys::kPageUp, 132, 153},
    {SDLK_LEFT, keys::kLeft, keys::kCtrlLeft, 155},
    {SDLK_RIGHT, keys::kRight, keys::kCtrlRight, 157},
    {SDLK_END, keys::kEnd, keys::kCtrlEnd, 159},
    {SDLK_DOWN, keys::kDown, 145, 160},
    {SDLK_PAGEDOWN, keys::kPageDown, 118, 161},
    {SDLK_INSERT, keys::kInsert, 146, 162},
    {SDLK_DELETE, keys::kDelete, 147, 163},
}};

// Function keys: plain, Shift, Ctrl, Alt. F1..F10 run in steps of one from
// these bases; F12 is F11's code plus one in every form.
struct FunctionKeyCodes {
    int plain, shift, ctrl, alt;
};
constexpr FunctionKeyCodes kF1Codes{keys::kF1, 84, 94, 104};
constexpr FunctionKeyCodes kF11Codes{keys::kF11, 135, 137, 139};

// Alt with a letter gives the scan code of the letter's key.
constexpr std::array<int, 26> kAltLetter{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
};
// Alt with 1..9, 0 gives 120..129; Alt with - and = give 130 and 131.
constexpr int kAltDigitOne = 120;

// With Num Lock off the keypad is a second arrow block.
std::optional<SDL_Keycode> keypadNavigation(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7: return SDLK_HOME;
        case SDLK_KP_8: return SDLK_UP;
        case SDLK_KP_9: return SDLK_PAGEUP;
        case SDLK_KP_4: return SDLK_LEFT;
        case SDLK_KP_6: return SDLK_RIGHT;
        case SDLK_KP_1: return SDLK_END;
        case SDLK_KP_2: return SDLK_DOWN;
        case SDLK_KP_3: return SDLK_PAGEDOWN;
        case SDLK_KP_0: return SDLK_INSERT;
        case SDLK_KP_PERIOD: return SDLK_DELETE;
        default: return std::nullopt;
    }
}

KeyDown key(std::string text) { return {KeyAction::Key, std::move(text), true}; }
// A chord that gives the game nothing; its text must not leak through either.
KeyDown nothing() { return {KeyAction::None, {}, true}; }

struct Modifiers {
    bool shift, ctrl, alt, gui, numLock;
};

std::optional<KeyDown> functionKey(SDL_Keycode sym, const Modifiers& m) {
    const auto pick = [&](const FunctionKeyCodes& c, int offset) {
        const int code = m.alt ? c.alt : m.ctrl ? c.ctrl : m.shift ? c.shift : c.plain;
        return key(keys::scan(code + offset));
    };
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return pick(kF1Codes, static_cast<int>(sym - SDLK_F1));
    if (sym == SDLK_F12) return pick(kF11Codes, 1);
    return std::nullopt;
}

std::optional<KeyDown> navigationKey(SDL_Keycode sym, const Modifiers& m) {
    for (const NavigationKey& k : kNavigation)
        if (k.sym == sym) return key(keys::scan(m.alt ? k.alt : m.ctrl ? k.ctrl : k.plain));
    return std::nullopt;
}

std::optional<KeyDown> editingKey(SDL_Keycode sym, const Modifiers& m) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return key(keys::ch(keys::kEnter));
        case SDLK_BACKSPACE: return key(m.alt ? keys::scan(14) : keys::ch(keys::kBackspace));
        case SDLK_ESCAPE: return key(m.alt ? keys::scan(1) : keys::ch(keys::kEsc));
        case SDLK_TAB:
            if (m.alt) return key(keys::scan(165));
            if (m.ctrl) return key(keys::scan(148));
            return key(m.shift ? keys::scan(keys::kShiftTab) : keys::ch(keys::kTab));
        default: return std::nullopt;
    }
}

// A character key held with Ctrl, Alt or the system key.
KeyDown chord(SDL_Keycode sym, SDL_Scancode scancode, const Modifiers& m) {
    const bool letter = sym >= SDLK_a && sym <= SDLK_z;
    if (m.gui || (m.ctrl && m.alt)) return nothing();
    if (m.ctrl) {
        if (letter) return key(keys::ch(static_cast<int>(sym - SDLK_a) + 1));
        if (sym == SDLK_SPACE) return key(keys::ch(keys::kSpace));
        return nothing();
    }
    if (letter) return key(keys::scan(kAltLetter[static_cast<std::size_t>(sym - SDLK_a)]));
    // The digit row by position: on some layouts its keys type other
    // characters unshifted, but the PC gives Alt+digit codes for them.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return key(keys::scan(kAltDigitOne + static_cast<int>(scancode - SDL_SCANCODE_1)));
    if (scancode == SDL_SCANCODE_MINUS) return key(keys::scan(130));
    if (scancode == SDL_SCANCODE_EQUALS) return key(keys::scan(131));
    return nothing();
}

}  // namespace

KeyDown mapKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    const Modifiers m{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0,
                      (mod & KMOD_GUI) != 0, (mod & KMOD_NUM) != 0};

    if (sym == SDLK_F11 || (m.alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))
        return {KeyAction::ToggleFullscreen, {}, true};
    if (m.ctrl && (sym == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE)) return {KeyAction::Break, {}, true};

    if (!m.numLock)
        if (const auto nav = keypadNavigation(sym)) sym = *nav;
    if (sym == SDLK_KP_5 && !m.numLock) return nothing();

    if (auto k = functionKey(sym, m)) return *k;
    if (auto k = navigationKey(sym, m)) return *k;
    if (auto k = editingKey(sym, m)) return *k;

    // Modifier keys alone, Caps Lock and the like: nothing, and no reason to
    // doubt a text event that comes next.
    const bool characterKey =
        (sym & SDLK_SCANCODE_MASK) == 0 || (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD);
    if (!characterKey) return {};
    // The right Alt is AltGr (Windows reports it with Ctrl as well): it types
    // the layout's third characters, which come as text.
    if (mod & (KMOD_RALT | KMOD_MODE)) return {};
    if (m.ctrl || m.alt || m.gui) return chord(sym, scancode, m);
    // A plain character key: its character comes as text.
    return {};
}

std::vector<std::string> mapTextInput(std::string_view utf8) {
    std::vector<std::string> out;
    for (const char c : cp437FromUtf8(utf8))
        if (static_cast<unsigned char>(c) >= 32) out.emplace_back(1, c);
    return out;
}

void KeyTranslator::feed(const SDL_Event& event, KeyEvents& out) {
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keysym& ks = event.key.keysym;
        KeyDown k = mapKeyDown(ks.sym, ks.scancode, ks.mod);
        swallowNextText_ = k.swallowText;
        switch (k.action) {
            case KeyAction::Key: out.keys.push_back(std::move(k.text)); break;
            case KeyAction::ToggleFullscreen: ++out.fullscreenToggles; break;
            case KeyAction::Break: out.breakRequested = true; break;
            case KeyAction::None: break;
        }
    } else if (event.type == SDL_TEXTINPUT) {
        if (swallowNextText_) {
            swallowNextText_ = false;
            return;
        }
        for (std::string& k : mapTextInput(event.text.text)) out.keys.push_back(std::move(k));
    } else if (event.type != SDL_TEXTEDITING) {
        // A chord's text comes right after its key-down or not at all (Ctrl+a
        // brings none). Text that comes later is a key of its own: a
        // character that xdotool or an input method sends without a key-down.
        swallowNextText_ = false;
    }
}

}  // namespace vk::sdl
