// The real machine: an SDL2 window that shows the console's pictures, the
// keyboard, the clock, sleeping, and the beep.
//
// The window opens at the largest whole multiple of 640 x 480 that fits the
// desktop, is resizable, and Alt+Enter or F11 switch it to and from desktop
// fullscreen. The picture is scaled nearest-neighbour always, by whole
// numbers once the window is at least twice the picture's size; the text
// screen (640 x 400) fills the same 4:3 area as the graphics screen, as a
// monitor shows text mode. Only what changed is drawn into the window's
// surface and sent to the display. Nothing here waits for the display's
// refresh: the console paces itself from now() and sleepUntil(). A player
// who looks away from a game in play (look_away.h) finds it paused.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"
#include "platform/sdl/beeper.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/look_away.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/stop_signals.h"
#include "platform/sdl/window.h"

namespace vk {

class SdlPlatform : public Window {
public:
    // Opens the window. Throws std::runtime_error saying why when no display
    // can be opened (no DISPLAY, say). One per program.
    explicit SdlPlatform(const char* title);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void present(const Picture& picture) override;
    void pump(Input& into) override;
    Looked look() override;
    Micros now() override;
    TimeOfDay timeOfDay() override;
    void sleepUntil(Micros deadline) override;
    void waitForInput(Micros deadline) override;
    void beep() override { beeper_->beep(); }
    void readingKeys(KeyReading how) override { lookAway_.reading(how); }
    void setTitle(const std::string& utf8) override;
    bool dropStopTaken() override;

private:
    bool fullscreen() const;
    void toggleFullscreen();
    struct SdlSession {
        SdlSession();
        ~SdlSession();
    };
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };

    // Take every queued event: keys into pending_, window changes acted on.
    void drainEvents();
    void handleEvent(const SDL_Event& event);
    void onWindowEvent(const SDL_WindowEvent& event);
    // The window is seen and has the keyboard.
    bool inSight() const;
    // Draw what changed of the kept picture into the window and show it.
    void render();
    StopRequest stopRequest() const;
    // The picture last presented as a PNG in the current directory, named
    // with the date and time.
    void saveScreenshot() const;
    // Sleep until the deadline or until input comes; `idle` (nothing to do
    // but wait for a key) sleeps in longer steps.
    void sleep(Micros deadline, bool idle);

    sdl::StopSignals signals_;
    SdlSession session_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    sdl::Scaler scaler_;
    SDL_Surface* surface_ = nullptr;  // the window's own, owned by SDL
    std::unique_ptr<sdl::Beeper> beeper_;
    sdl::KeyTranslator translator_;
    sdl::KeyEvents pending_;
    // How many of the pending keys the program has been told of: a sleep
    // ends early for a key that came since, not for one it knows waits.
    std::size_t keysTold_ = 0;
    sdl::Gamepads gamepads_;  // their keys join the keyboard's in pending_
    bool lastKeyFromPad_ = false;  // the player plays with a pad
    sdl::LookAway lookAway_;
    StopRequest windowStop_ = StopRequest::None;
    bool dropStop_ = false;  // a dropped file stops the program
    int displayFd_ = -1;  // the X server connection to sleep on, or -1
    Uint64 counterStart_ = 0;
    Uint64 counterRate_ = 1;
    bool redraw_ = false;  // the window needs the kept picture shown again

    // The picture last presented, kept so it can be shown again after a
    // restore, an expose or a new window size.
    std::vector<std::uint8_t> pixels_;
    Picture picture_;
    bool havePicture_ = false;
};

}  // namespace vk
