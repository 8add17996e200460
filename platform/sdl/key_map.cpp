#include "platform/sdl/key_map.h"

#include <optional>

#include "console/cp437.h"
#include "console/pc_keyboard.h"

namespace vk::sdl {

namespace {

// The PC key behind an SDL key that has no character of its own.
std::optional<pc::Key> pcKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_HOME: return pc::Key::Home;
        case SDLK_UP: return pc::Key::Up;
        case SDLK_PAGEUP: return pc::Key::PageUp;
        case SDLK_LEFT: return pc::Key::Left;
        case SDLK_RIGHT: return pc::Key::Right;
        case SDLK_END: return pc::Key::End;
        case SDLK_DOWN: return pc::Key::Down;
        case SDLK_PAGEDOWN: return pc::Key::PageDown;
        case SDLK_INSERT: return pc::Key::Insert;
        case SDLK_DELETE: return pc::Key::Delete;
        case SDLK_F1: return pc::Key::F1;
        case SDLK_F2: return pc::Key::F2;
        case SDLK_F3: return pc::Key::F3;
        case SDLK_F4: return pc::Key::F4;
        case SDLK_F5: return pc::Key::F5;
        case SDLK_F6: return pc::Key::F6;
        case SDLK_F7: return pc::Key::F7;
        case SDLK_F8: return pc::Key::F8;
        case SDLK_F9: return pc::Key::F9;
        case SDLK_F10: return pc::Key::F10;
        case SDLK_F12: return pc::Key::F12;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return pc::Key::Enter;
        case SDLK_BACKSPACE: return pc::Key::Backspace;
        case SDLK_ESCAPE: return pc::Key::Esc;
        case SDLK_TAB: return pc::Key::Tab;
        default: return std::nullopt;
    }
}

// With Num Lock off the keypad is a second arrow block.
std::optional<pc::Key> keypadNavigation(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7: return pc::Key::Home;
        case SDLK_KP_8: return pc::Key::Up;
        case SDLK_KP_9: return pc::Key::PageUp;
        case SDLK_KP_4: return pc::Key::Left;
        case SDLK_KP_6: return pc::Key::Right;
        case SDLK_KP_1: return pc::Key::End;
        case SDLK_KP_2: return pc::Key::Down;
        case SDLK_KP_3: return pc::Key::PageDown;
        case SDLK_KP_0: return pc::Key::Insert;
        case SDLK_KP_PERIOD: return pc::Key::Delete;
        default: return std::nullopt;
    }
}

// The key of the digit row, by its place, as the US layout prints it.
char digitRowKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return "1234567890"[static_cast<int>(scancode - SDL_SCANCODE_1)];
    if (scancode == SDL_SCANCODE_MINUS) return '-';
    if (scancode == SDL_SCANCODE_EQUALS) return '=';
    return '\0';
}

KeyDown key(std::string text) { return {KeyAction::Key, std::move(text), true}; }
// A chord that gives the game nothing; its text must not leak through either.
KeyDown nothing() { return {KeyAction::None, {}, true}; }
KeyDown keyOrNothing(const std::optional<std::string>& text) { return text ? key(*text) : nothing(); }

struct Modifiers {
    bool shift, ctrl, alt, gui, numLock;
};

// A character key held with Ctrl, Alt or the system key.
KeyDown chord(SDL_Keycode sym, SDL_Scancode scancode, const Modifiers& m) {
    if (m.gui || (m.ctrl && m.alt)) return nothing();
    // The layout's letters are the syms a..z, Space is ' '.
    const char typed = sym >= 0 && sym < 128 ? static_cast<char>(sym) : '\0';
    if (m.ctrl) return keyOrNothing(pc::ctrlChord(typed));
    if (const auto letter = pc::altLetter(typed)) return key(*letter);
    // The digit row by position: on some layouts its keys type other
    // characters unshifted, but the PC gives Alt+digit codes for them.
    return keyOrNothing(pc::altDigitRow(digitRowKey(scancode)));
}

}  // namespace

KeyDown mapKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    const Modifiers m{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0,
                      (mod & KMOD_GUI) != 0, (mod & KMOD_NUM) != 0};

    if (sym == SDLK_F11 || (m.alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))
        return {KeyAction::ToggleFullscreen, {}, true};
    if (m.ctrl && (sym == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE)) return {KeyAction::Break, {}, true};

    std::optional<pc::Key> pcKeyDown = m.numLock ? std::nullopt : keypadNavigation(sym);
    if (!pcKeyDown) pcKeyDown = pcKey(sym);
    if (pcKeyDown) return key(pc::keyText(*pcKeyDown, {m.shift, m.ctrl, m.alt}));
    if (sym == SDLK_KP_5 && !m.numLock) return nothing();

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
