// The window's connection to its display, so that a sleep can wait on it
// directly and wake the moment an event comes: on X11 the file descriptor of
// the connection to the X server, on Windows the game thread's message queue
// (display_connection_windows.cpp); -1 on other video systems, which then
// sleep through SDL.
#pragma once

#include <SDL.h>

#include "console/platform.h"

namespace vk::sdl {

int displayConnection(SDL_Window* window);

// Sleeps until the display has something for us, a stop request comes or
// `remaining` microseconds pass, whichever is first. The caller has taken in
// every event before.
void waitOnDisplay(int connection, Micros remaining);

}  // namespace vk::sdl
