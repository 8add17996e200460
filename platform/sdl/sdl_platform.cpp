#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/png/png_file.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/scaler.h"
#include "platform/sdl/window_geometry.h"

namespace vk {

namespace {
// The longest single wait for events: a signal does not interrupt SDL's
// wait, so a pending SIGINT or SIGTERM is noticed within this time.
constexpr int kWaitChunkMs = 4;
// The same while the program only waits for a key: long enough that waiting
// costs next to nothing, short enough that a signal still ends it at once.
constexpr int kIdleWaitChunkMs = 40;

std::runtime_error sdlFailure(const std::string& what) {
    std::string message = what + ": " + SDL_GetError();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        message += " (DISPLAY is not set)";
    return std::runtime_error(message);
}
}  // namespace

SdlPlatform::SdlSession::SdlSession() {
    // Our own handlers turn SIGINT and SIGTERM into stop requests; SDL would
    // turn them into a window-closed event instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A 640 x 480 picture of 16 colours needs no GPU: the picture is drawn
    // into the window's own surface, which SDL must not route through
    // OpenGL (that loads 60 MB of driver for nothing).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw sdlFailure("cannot open a window");
    // Without a display SDL falls back to drivers that show nothing; a game
    // nobody can see would wait for keys forever. They count only when asked
    // for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_Quit();
        SDL_SetError("no display to show the window on");
        throw sdlFailure("cannot open a window");
    }
}

SdlPlatform::SdlSession::~SdlSession() { SDL_Quit(); }

SdlPlatform::SdlPlatform(const char* title) {
    SDL_Rect usable{0, 0, sdl::kLogicalWidth, sdl::kLogicalHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = sdl::openingScale(usable.w, usable.h);
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   sdl::kLogicalWidth * scale, sdl::kLogicalHeight * scale, SDL_WINDOW_RESIZABLE));
    if (!window_) throw sdlFailure("cannot open a window");
    displayFd_ = sdl::displayConnection(window_.get());
    SDL_SetWindowMinimumSize(window_.get(), sdl::kLogicalWidth / 2, sdl::kLogicalHeight / 2);

    surface_ = SDL_GetWindowSurface(window_.get());
    if (!surface_) throw sdlFailure("cannot draw in the window");
    scaler_.setOutput(surface_->w, surface_->h, SDL_MapRGB(surface_->format, 0, 0, 0));

    beeper_ = std::make_unique<sdl::Beeper>();
    SDL_StartTextInput();
    counterStart_ = SDL_GetPerformanceCounter();
    counterRate_ = std::max<Uint64>(1, SDL_GetPerformanceFrequency());
    render();
}

SdlPlatform::~SdlPlatform() = default;

std::unique_ptr<Window> openWindow(const char* title) { return std::make_unique<SdlPlatform>(title); }

void SdlPlatform::setTitle(const std::string& utf8) { SDL_SetWindowTitle(window_.get(), utf8.c_str()); }

bool SdlPlatform::dropStopTaken() {
    const bool was = dropStop_;
    dropStop_ = false;
    return was;
}

bool SdlPlatform::fullscreen() const {
    return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlPlatform::toggleFullscreen() {
    const bool on = !fullscreen();
    // Desktop fullscreen stays on the display the window is on and keeps
    // the desktop's mode, so switching is quick and nothing flickers.
    SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    surface_ = nullptr;  // a new size brings a new surface
    redraw_ = true;
    lookAway_.fullscreenSwitched(now());
}

void SdlPlatform::present(const Picture& picture) {
    if (picture.width != sdl::kLogicalWidth || picture.height <= 0 || picture.height > sdl::kLogicalHeight) return;
    pixels_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * picture.height);
    picture_ = picture;
    picture_.pixels = pixels_.data();
    havePicture_ = true;
    render();
}

void SdlPlatform::render() {
    // Minimised, nothing is seen: keep the picture for the restore.
    if (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
        scaler_.invalidate();
        return;
    }
    if (!surface_ || redraw_) {
        surface_ = SDL_GetWindowSurface(window_.get());
        if (!surface_) return;
        scaler_.setOutput(surface_->w, surface_->h, SDL_MapRGB(surface_->format, 0, 0, 0));
    }
    redraw_ = false;
    if (!havePicture_ || surface_->format->BytesPerPixel != 4) return;
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 c = picture_.palette[i];
        colours[i] = SDL_MapRGB(surface_->format, level8(c.r), level8(c.g), level8(c.b));
    }
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    const sdl::Rect drawn = scaler_.draw(picture_, colours, static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (drawn.empty()) return;
    const SDL_Rect area{drawn.x, drawn.y, drawn.w, drawn.h};
    SDL_UpdateWindowSurfaceRects(window_.get(), &area, 1);
}

bool SdlPlatform::inSight() const {
    const Uint32 flags = SDL_GetWindowFlags(window_.get());
    return (flags & SDL_WINDOW_INPUT_FOCUS) && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void SdlPlatform::onWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: windowStop_ = StopRequest::WindowClosed; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MAXIMIZED: redraw_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (event.event != SDL_WINDOWEVENT_FOCUS_GAINED) redraw_ = true;
            if (inSight()) lookAway_.back(now());
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: lookAway_.away(now()); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            lookAway_.away(now());
            // The key-ups of keys released elsewhere (Alt of Alt+Tab) never
            // come: forget them, or Alt would stick. The lock keys stay.
            SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() & (KMOD_NUM | KMOD_CAPS)));
            break;
        default: break;
    }
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    const std::size_t keysBefore = pending_.keys.size();
    const int padsBefore = gamepads_.open();
    if (gamepads_.feed(event, now(), pending_.keys)) {
        if (pending_.keys.size() > keysBefore) lastKeyFromPad_ = true;
        // The battery of the pad in the player's hands ran out, or its
        // cable came loose.
        if (padsBefore > 0 && gamepads_.open() == 0 && lastKeyFromPad_) lookAway_.padGone(now());
        return;
    }
    switch (event.type) {
        case SDL_QUIT: windowStop_ = StopRequest::WindowClosed; break;
        case SDL_WINDOWEVENT: onWindowEvent(event.window); break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                const std::string path = event.drop.file;
                SDL_free(event.drop.file);
                if (onDrop && onDrop(path)) dropStop_ = true;
            }
            break;
        case SDL_DROPTEXT: SDL_free(event.drop.file); break;  // text, not a file: nothing to play
        default:
            // F12 saves a screenshot; the game still gets the key, and
            // ignores it.
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12 && !event.key.repeat) saveScreenshot();
            translator_.feed(event, pending_);
            if (pending_.keys.size() > keysBefore) lastKeyFromPad_ = false;
            break;
    }
}

void SdlPlatform::drainEvents() {
    SDL_Event event;
    gamepads_.update(now());
    while (SDL_PollEvent(&event)) handleEvent(event);
    const std::size_t keysBefore = pending_.keys.size();
    gamepads_.repeat(now(), pending_.keys);
    if (pending_.keys.size() > keysBefore) lastKeyFromPad_ = true;
    for (; pending_.fullscreenToggles > 0; --pending_.fullscreenToggles) toggleFullscreen();
    // A look away pauses the game with its own key, after those the player
    // typed before.
    if (lookAway_.pauseDue(now())) pending_.keys.push_back("p");
    if (redraw_) render();
}

void SdlPlatform::saveScreenshot() const {
    if (!havePicture_) return;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("vindkampen-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name) && n < 100; ++n)
        name = std::string("vindkampen-") + stamp + "-" + std::to_string(n) + ".png";
    const std::string error = writePng(name, picture_, 2);
    if (!error.empty()) std::fprintf(stderr, "vindkampen: cannot save %s: %s\n", name.c_str(), error.c_str());
}

StopRequest SdlPlatform::stopRequest() const {
    if (const StopRequest s = signals_.pending(); s != StopRequest::None) return s;
    if (windowStop_ != StopRequest::None) return windowStop_;
    if (dropStop_) return StopRequest::WindowClosed;
    if (pending_.breakRequested) return StopRequest::Interrupt;
    return StopRequest::None;
}

void SdlPlatform::pump(Input& into) {
    drainEvents();
    for (std::string& k : pending_.keys) into.keys.push_back(std::move(k));
    pending_.keys.clear();
    keysTold_ = 0;
    into.stop = stopRequest();
}

Looked SdlPlatform::look() {
    drainEvents();
    keysTold_ = pending_.keys.size();
    return {!pending_.keys.empty(), stopRequest()};
}

Micros SdlPlatform::now() {
    const Uint64 ticks = SDL_GetPerformanceCounter() - counterStart_;
    return static_cast<Micros>(ticks / counterRate_ * 1'000'000 + ticks % counterRate_ * 1'000'000 / counterRate_);
}

TimeOfDay SdlPlatform::timeOfDay() {
    const auto wall = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceSecond = wall - std::chrono::system_clock::from_time_t(seconds);
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(std::clamp<long long>(hundredths, 0, 99))};
}

void SdlPlatform::sleep(Micros deadline, bool idle) {
    for (;;) {
        drainEvents();
        if (stopRequest() != StopRequest::None) return;
        if (pending_.keys.size() > keysTold_) return;
        // Controllers wake no sleep: look at them again in time.
        const Micros remaining = std::min({deadline, gamepads_.lookBy(now()), lookAway_.dueBy()}) - now();
        if (remaining <= 0) return;
        if (displayFd_ >= 0) {
            // Every event has been taken in: sleep until the display sends
            // something, a stop request comes or the deadline passes.
            sdl::waitOnDisplay(displayFd_, remaining);
        } else if (remaining >= 1000) {
            // Whole milliseconds, rounded down, so the wait ends before the
            // deadline and the rest is slept precisely below.
            SDL_Event event;
            const int ms = static_cast<int>(std::min<Micros>(remaining / 1000, idle ? kIdleWaitChunkMs : kWaitChunkMs));
            if (SDL_WaitEventTimeout(&event, ms)) handleEvent(event);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(remaining));
        }
    }
}

void SdlPlatform::sleepUntil(Micros deadline) { sleep(deadline, false); }

void SdlPlatform::waitForInput(Micros deadline) { sleep(deadline, true); }

}  // namespace vk
