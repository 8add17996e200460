// Key texts as pollKey hands them out: one code page 437 character for a key
// that produces one, or character 0 followed by the PC scan code for a key
// that does not.
#pragma once

#include <string>

namespace vk::keys {

inline std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
inline std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

// Scan codes of the keys without a character.
enum Scan : int {
    kShiftTab = 15,
    kF1 = 59,  // F1..F10 are 59..68
    kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83,
    kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlHome = 119,
    kF11 = 133, kF12 = 134,
};

// Character codes of keys that produce one.
enum Char : int {
    kCtrlC = 3, kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32,
};

inline bool isScan(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace vk::keys
