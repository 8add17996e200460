// SIGINT (Ctrl+C in the terminal the game was started from) and SIGTERM
// become stop requests. The handlers only set a flag; the platform looks at
// it whenever it pumps or sleeps. One per program: it owns the process's
// handlers for these two signals while it lives and restores the old ones.
// On Windows the console's Ctrl+C and Ctrl+Break and its closing take their
// place (stop_signals_windows.cpp).
#pragma once

#include <csignal>

#include "console/platform.h"

namespace vk::sdl {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The request of the first signal that came, or None.
    StopRequest pending() const;

private:
#ifndef _WIN32
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
#endif
};

}  // namespace vk::sdl
