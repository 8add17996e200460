// On Windows the display's events come as messages to the thread that made
// the window, the game's thread: a sleep waits for a message or a waitable
// timer, whichever comes first. The timer has the system's high resolution,
// where Sleep and the C++ library's sleeps round to whole milliseconds (and
// winpthreads drops anything shorter), so the game's frame pacing stays
// precise without spinning. A console's Ctrl+C posts a message to the
// thread (stop_signals_windows.cpp), so it ends the wait too.
#include "platform/sdl/display_connection.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace vk::sdl {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// A waitable timer that closes itself; a system before Windows 10 1803 has
// no high-resolution ones and gets the ordinary kind.
class Timer {
public:
    Timer() {
        handle_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!handle_) handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    ~Timer() {
        if (handle_) CloseHandle(handle_);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

int displayConnection(SDL_Window*) { return 0; }

void waitOnDisplay(int, Micros remaining) {
    if (remaining <= 0) return;
    Timer timer;
    // Due times are in 100 ns steps; a negative one counts from now.
    LARGE_INTEGER due;
    due.QuadPart = -remaining * 10;
    if (timer.get() && SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE)) {
        HANDLE handles[] = {timer.get()};
        MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        return;
    }
    // No timer to be had: the message wait's own timeout, in whole
    // milliseconds, rounded up so the wait does not turn into a spin.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>((remaining + 999) / 1000), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

}  // namespace vk::sdl
