#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/sdl/picture_rgb.h"
#include "platform/sdl/window_geometry.h"

namespace vk {

namespace {
// The longest single wait for events: a signal does not interrupt SDL's
// wait, so a pending SIGINT or SIGTERM is noticed within this time.
constexpr int kWaitChunkMs = 4;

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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The console paces itself; a present must never wait for the display.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A 640 x 480 picture of 16 colours needs no GPU: SDL's own software
    // renderer presents it in about 1.2 ms at 1280 x 960 under Xvfb, where
    // the OpenGL one takes 3 ms and loads 60 MB of driver. The environment
    // can still ask for another renderer.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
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
    SDL_SetWindowMinimumSize(window_.get(), sdl::kLogicalWidth / 2, sdl::kLogicalHeight / 2);

    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) throw sdlFailure("cannot draw in the window");
    SDL_RenderSetLogicalSize(renderer_.get(), sdl::kLogicalWidth, sdl::kLogicalHeight);
    updateScaling();
    createTexture();

    beeper_ = std::make_unique<sdl::Beeper>();
    SDL_StartTextInput();
    counterStart_ = SDL_GetPerformanceCounter();
    counterRate_ = std::max<Uint64>(1, SDL_GetPerformanceFrequency());
    render();
}

SdlPlatform::~SdlPlatform() = default;

void SdlPlatform::createTexture() {
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     sdl::kLogicalWidth, sdl::kLogicalHeight));
    if (!texture_) throw sdlFailure("cannot make the window's picture");
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
}

void SdlPlatform::updateScaling() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    SDL_RenderSetIntegerScale(renderer_.get(), sdl::integerScaling(w, h) ? SDL_TRUE : SDL_FALSE);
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
    updateScaling();
    redraw_ = true;
}

void SdlPlatform::present(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 || picture.width > sdl::kLogicalWidth ||
        picture.height > sdl::kLogicalHeight)
        return;
    pixels_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * picture.height);
    picture_ = picture;
    picture_.pixels = pixels_.data();
    havePicture_ = true;
    uploadNeeded_ = true;
    render();
}

void SdlPlatform::render() {
    redraw_ = false;
    // Minimised, nothing is seen: keep the picture for the restore.
    if (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    if (havePicture_ && uploadNeeded_) {
        const SDL_Rect area{0, 0, picture_.width, picture_.height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), &area, &pixels, &pitch) == 0) {
            sdl::convertPicture(picture_, pixels, pitch);
            SDL_UnlockTexture(texture_.get());
            uploadNeeded_ = false;
        }
    }
    SDL_Renderer* r = renderer_.get();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (havePicture_) {
        // The text screen's 400 rows are stretched over the 480 of the
        // graphics screen: the same 4:3 area, as on a monitor.
        const SDL_Rect source{0, 0, picture_.width, picture_.height};
        const SDL_Rect target{0, 0, sdl::kLogicalWidth, sdl::kLogicalHeight};
        SDL_RenderCopy(r, texture_.get(), &source, &target);
    }
    SDL_RenderPresent(r);
}

void SdlPlatform::onWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: windowStop_ = StopRequest::WindowClosed; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateScaling();
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: redraw_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The key-ups of keys released elsewhere (Alt of Alt+Tab) never
            // come: forget them, or Alt would stick. The lock keys stay.
            SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() & (KMOD_NUM | KMOD_CAPS)));
            break;
        default: break;
    }
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: windowStop_ = StopRequest::WindowClosed; break;
        case SDL_WINDOWEVENT: onWindowEvent(event.window); break;
        case SDL_RENDER_DEVICE_RESET:
            createTexture();
            uploadNeeded_ = true;
            redraw_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            uploadNeeded_ = true;
            redraw_ = true;
            break;
        default: translator_.feed(event, pending_); break;
    }
}

void SdlPlatform::drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    for (; pending_.fullscreenToggles > 0; --pending_.fullscreenToggles) toggleFullscreen();
    if (redraw_) render();
}

StopRequest SdlPlatform::stopRequest() const {
    if (const StopRequest s = signals_.pending(); s != StopRequest::None) return s;
    if (windowStop_ != StopRequest::None) return windowStop_;
    if (pending_.breakRequested) return StopRequest::Interrupt;
    return StopRequest::None;
}

void SdlPlatform::pump(Input& into) {
    drainEvents();
    for (std::string& k : pending_.keys) into.keys.push_back(std::move(k));
    pending_.keys.clear();
    into.stop = stopRequest();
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

void SdlPlatform::sleep(Micros deadline, bool wakeOnInput) {
    for (;;) {
        drainEvents();
        if (stopRequest() != StopRequest::None) return;
        if (wakeOnInput && !pending_.keys.empty()) return;
        const Micros remaining = deadline - now();
        if (remaining <= 0) return;
        if (remaining >= 1000) {
            // Whole milliseconds, rounded down, so the wait ends before the
            // deadline and the rest is slept precisely below.
            SDL_Event event;
            const int ms = static_cast<int>(std::min<Micros>(remaining / 1000, kWaitChunkMs));
            if (SDL_WaitEventTimeout(&event, ms)) handleEvent(event);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(remaining));
        }
    }
}

void SdlPlatform::sleepUntil(Micros deadline) { sleep(deadline, false); }

void SdlPlatform::waitForInput(Micros deadline) { sleep(deadline, true); }

}  // namespace vk
