// The file descriptor of the window's connection to the X server, so that a
// sleep can wait on it directly; -1 on other video systems, which then sleep
// through SDL.
#pragma once

#include <SDL.h>

namespace vk::sdl {

int displayConnection(SDL_Window* window);

}  // namespace vk::sdl
