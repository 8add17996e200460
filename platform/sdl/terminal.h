// The terminal (or console window) the game was started from, if any: where
// the program's last words and its failures go once the window is closed.
#pragma once

#include <cstdio>
#include <string_view>

namespace vk::sdl {

// Connects the program to the console it was started from, where the system
// does not do so by itself (a Windows program with a window of its own);
// elsewhere nothing. Called once, early.
void attachTerminal();

// Writes UTF-8 text to the standard output or error (`stream`), whole and at
// once: nothing waits in a buffer for an exit that may not flush it.
void tellTerminal(std::FILE* stream, std::string_view utf8);

}  // namespace vk::sdl
