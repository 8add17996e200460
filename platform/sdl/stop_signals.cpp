#include "platform/sdl/stop_signals.h"

#include <stdexcept>

namespace vk::sdl {

namespace {

// The only state a signal handler may safely touch.
volatile std::sig_atomic_t gSignal = 0;
bool gInstalled = false;

extern "C" void onStopSignal(int signal) {
    if (gSignal == 0) gSignal = signal;
}

void install(int signal, struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call is interrupted, so the platform sees
    // the request at once.
    action.sa_flags = 0;
    sigaction(signal, &action, &old);
}

}  // namespace

StopSignals::StopSignals() {
    if (gInstalled) throw std::logic_error("StopSignals: one per program");
    gInstalled = true;
    gSignal = 0;
    install(SIGINT, oldInt_);
    install(SIGTERM, oldTerm_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    gInstalled = false;
}

StopRequest StopSignals::pending() const {
    switch (gSignal) {
        case SIGINT: return StopRequest::Interrupt;
        case SIGTERM: return StopRequest::Terminate;
        default: return StopRequest::None;
    }
}

}  // namespace vk::sdl
