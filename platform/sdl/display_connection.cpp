#include "platform/sdl/display_connection.h"

#include <poll.h>

#include <SDL_syswm.h>

namespace vk::sdl {

int displayConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

void waitOnDisplay(int connection, Micros remaining) {
    // One system call, where SDL's own wait looks at the display again and
    // again; a signal (a stop request) interrupts it.
    pollfd display{connection, POLLIN, 0};
    const timespec timeout{static_cast<time_t>(remaining / 1'000'000), static_cast<long>(remaining % 1'000'000) * 1000};
    ppoll(&display, 1, &timeout, nullptr);
}

}  // namespace vk::sdl
