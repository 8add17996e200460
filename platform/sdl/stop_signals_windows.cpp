// The stop requests of a console on Windows: Ctrl+C and Ctrl+Break in the
// console window the game was started from are an interrupt, the console
// window closed (or the user logging off) asks the game to go. Windows calls
// the handler on a thread of its own; it only records the request and wakes
// the game's thread, whose wait for window messages then ends at once.
#include "platform/sdl/stop_signals.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "platform/sdl/terminal.h"

namespace vk::sdl {

namespace {

// The only state the handler's thread touches.
std::atomic<int> gRequest{static_cast<int>(StopRequest::None)};
std::atomic<DWORD> gGameThread{0};
bool gInstalled = false;

BOOL WINAPI onConsoleControl(DWORD event) {
    StopRequest request = StopRequest::None;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: request = StopRequest::Interrupt; break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: request = StopRequest::Terminate; break;
        default: return FALSE;
    }
    int none = static_cast<int>(StopRequest::None);
    gRequest.compare_exchange_strong(none, static_cast<int>(request));
    // A message to the game's thread ends its wait (platform/sdl's
    // waitOnDisplay).
    PostThreadMessageW(gGameThread.load(), WM_NULL, 0, 0);
    if (request == StopRequest::Terminate) {
        // Windows ends the process as soon as this returns: give the game a
        // moment to close its window and end by itself first.
        Sleep(3000);
    }
    return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
    if (gInstalled) throw std::logic_error("StopSignals: one per program");
    gInstalled = true;
    gRequest = static_cast<int>(StopRequest::None);
    gGameThread = GetCurrentThreadId();
    // Started from a console, the game hears that console's keys; started
    // from Explorer there is none, and nothing to hear.
    attachTerminal();
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

StopSignals::~StopSignals() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    gInstalled = false;
}

StopRequest StopSignals::pending() const { return static_cast<StopRequest>(gRequest.load()); }

}  // namespace vk::sdl
