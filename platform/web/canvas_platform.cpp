// The Platform in a browser. The program runs as one long call that sleeps
// through Asyncify: every sleep unwinds to the browser's event loop, where
// keys arrive and frames are drawn, and resumes where it left off.
//
// The browser's side is written here as EM_JS functions. They share a few
// fields on `Module.vk`: the queue of keydown events, the function that ends
// a sleep early, and the frame waiting for the next animation frame.
#include <emscripten.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/web/canvas.h"
#include "platform/web/key_map.h"

namespace {

// Keydown events the game has not taken yet; more are dropped, as a full
// keyboard buffer drops them.
constexpr int kKeyQueueLimit = 1024;

// Modifier bits of a queued keydown.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16;

}  // namespace

// Listens to the keyboard: every keydown is queued for pump(). The page's
// own keys stay the browser's (reload, developer tools, the system key's
// chords); F11 and Alt+Enter make the game fill the screen. A key ends the
// program's sleep at once, so the game answers it without delay.
EM_JS(void, vk_js_open, (int queueLimit), {
    const vk = Module.vk = {keys: [], wake: null, frame: null, drawing: false, ended: false,
                            stats: {frames: 0, drawMs: 0, convertMs: 0, beeps: 0}};
    const browserKeeps = (e) => e.key === "F5" || e.key === "F12" || e.metaKey ||
                                (e.ctrlKey && e.shiftKey && "iIjJcC".includes(e.key) && e.key.length === 1);
    vk.onKey = (e) => {
        if (vk.ended) return;
        if ((e.key === "F11" || (e.key === "Enter" && e.altKey)) && !e.repeat && Module.vkToggleFullscreen) {
            Module.vkToggleFullscreen();
            e.preventDefault();
            return;
        }
        if (!browserKeeps(e)) e.preventDefault();
        if (vk.keys.length < queueLimit) {
            const bits = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
                         (e.getModifierState && e.getModifierState("AltGraph") ? 16 : 0);
            vk.keys.push({key: String(e.key || ""), code: String(e.code || ""), bits});
        }
        // The program goes on in a task of its own, once this key's
        // handling is over everywhere on the page.
        if (vk.wake) setTimeout(vk.wake, 0);
    };
    window.addEventListener("keydown", vk.onKey, true);
});

// Takes the oldest queued keydown: its key and code as UTF-8, and its
// modifier bits; -1 when none is queued.
EM_JS(int, vk_js_take_key, (char* key, int keySize, char* code, int codeSize), {
    const e = Module.vk.keys.shift();
    if (!e) return -1;
    stringToUTF8(e.key, key, keySize);
    stringToUTF8(e.code, code, codeSize);
    return e.bits;
});

// Sleeps for `ms` milliseconds, or until a key comes.
EM_JS(void, vk_js_sleep, (double ms), {
    return Asyncify.handleSleep((wakeUp) => {
        const vk = Module.vk;
        let timer = 0;
        const done = () => {
            if (vk.wake !== done) return;
            vk.wake = null;
            clearTimeout(timer);
            wakeUp();
        };
        vk.wake = done;
        timer = setTimeout(done, Math.max(0, ms));
    });
});

// Shows an RGBA frame at the next animation frame: one putImageData each,
// and only the newest frame when several came in between.
EM_JS(void, vk_js_show, (const std::uint8_t* rgba, int width, int height, double convertMs), {
    const vk = Module.vk;
    vk.frame = {rgba, width, height};
    vk.stats.convertMs += convertMs;
    if (vk.drawing) return;
    vk.drawing = true;
    requestAnimationFrame(() => {
        vk.drawing = false;
        const f = vk.frame;
        if (!f) return;
        vk.frame = null;
        const started = performance.now();
        const canvas = Module.canvas;
        if (canvas.width !== f.width || canvas.height !== f.height) {
            canvas.width = f.width;
            canvas.height = f.height;
        }
        if (!vk.context) vk.context = canvas.getContext("2d", {alpha: false});
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, f.rgba, f.width * f.height * 4);
        vk.context.putImageData(new ImageData(pixels, f.width, f.height), 0, 0);
        vk.stats.frames++;
        vk.stats.drawMs += performance.now() - started;
        if (vk.stats.frames === 1 && Module.vkFirstFrame) Module.vkFirstFrame();
    });
});

// The time of day as hours * 1000000 + minutes * 10000 + seconds * 100 +
// hundredths.
EM_JS(int, vk_js_time_of_day, (), {
    const d = new Date();
    return d.getHours() * 1000000 + d.getMinutes() * 10000 + d.getSeconds() * 100 +
           Math.floor(d.getMilliseconds() / 10);
});

// A short soft square tone, as the desktop's: 880 Hz for 100 ms, ramped in
// and out so it does not click. The browser lets a page sound only after a
// key, which every beep follows.
EM_JS(void, vk_js_beep, (), {
    const vk = Module.vk;
    vk.stats.beeps++;
    try {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        if (!vk.audio) vk.audio = new Context();
        if (vk.audio.state === "suspended") vk.audio.resume();
        const t = vk.audio.currentTime;
        const tone = vk.audio.createOscillator();
        const level = vk.audio.createGain();
        tone.type = "square";
        tone.frequency.value = 880;
        level.gain.setValueAtTime(0, t);
        level.gain.linearRampToValueAtTime(0.08, t + 0.005);
        level.gain.setValueAtTime(0.08, t + 0.095);
        level.gain.linearRampToValueAtTime(0, t + 0.1);
        tone.connect(level).connect(vk.audio.destination);
        tone.start(t);
        tone.stop(t + 0.1);
    } catch (e) {
    }
});

// Writes the files in memory to IndexedDB; 0 when done, 1 when it failed.
EM_JS(int, vk_js_keep_files, (), {
    if (!Module.vkLasting) return 0;
    return Asyncify.handleSleep((wakeUp) => {
        FS.syncfs(false, (error) => wakeUp(error ? 1 : 0));
    });
});

// Mounts IndexedDB at the directory and reads it in; 1 when the browser
// keeps files, 0 when it does not.
EM_JS(int, vk_js_mount, (const char* dir), {
    const path = UTF8ToString(dir);
    return Asyncify.handleSleep((wakeUp) => {
        try {
            FS.mkdir(path);
        } catch (e) {
        }
        try {
            if (typeof indexedDB === "undefined") throw new Error("no IndexedDB");
            FS.mount(IDBFS, {}, path);
        } catch (e) {
            Module.vkLasting = false;
            setTimeout(() => wakeUp(0), 0);
            return;
        }
        FS.syncfs(true, (error) => {
            Module.vkLasting = !error;
            wakeUp(error ? 0 : 1);
        });
    });
});

EM_JS(void, vk_js_ended, (int status, const char* message), {
    const vk = Module.vk;
    if (vk) {
        vk.ended = true;
        window.removeEventListener("keydown", vk.onKey, true);
    }
    if (Module.vkEnded) Module.vkEnded(status, UTF8ToString(message));
});

namespace vk::web {

namespace {

class CanvasPlatform final : public Platform {
public:
    CanvasPlatform() { vk_js_open(kKeyQueueLimit); }

    void present(const Picture& picture) override {
        const double started = emscripten_get_now();
        std::uint32_t colours[16];
        for (int i = 0; i < 16; ++i) {
            const Rgb6 c = picture.palette[static_cast<std::size_t>(i)];
            // Bytes in memory: red, green, blue, opaque.
            colours[i] = level8(c.r) | (level8(c.g) << 8) | (level8(c.b) << 16) | 0xFF000000u;
        }
        const std::size_t n = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
        rgba_.resize(n);
        for (std::size_t i = 0; i < n; ++i) rgba_[i] = colours[picture.pixels[i] & 15];
        vk_js_show(reinterpret_cast<const std::uint8_t*>(rgba_.data()), picture.width, picture.height,
                   emscripten_get_now() - started);
    }

    void pump(Input& into) override {
        char key[64];
        char code[64];
        for (;;) {
            const int bits = vk_js_take_key(key, sizeof key, code, sizeof code);
            if (bits < 0) return;
            const BrowserKey event{key,
                                   code,
                                   (bits & kShift) != 0,
                                   (bits & kCtrl) != 0,
                                   (bits & kAlt) != 0,
                                   (bits & kMeta) != 0,
                                   (bits & kAltGraph) != 0};
            KeyResult k = mapBrowserKey(event);
            if (k.action == KeyAction::Key) into.keys.push_back(std::move(k.text));
            if (k.action == KeyAction::Break) into.stop = StopRequest::Interrupt;
        }
    }

    Micros now() override { return static_cast<Micros>(emscripten_get_now() * 1000.0); }

    TimeOfDay timeOfDay() override {
        const int t = vk_js_time_of_day();
        return {t / 1000000, t / 10000 % 100, t / 100 % 100, t % 100};
    }

    void sleepUntil(Micros deadline) override { sleepFor(deadline); }
    void waitForInput(Micros deadline) override { sleepFor(deadline); }
    void beep() override { vk_js_beep(); }
    int keepFiles() override { return vk_js_keep_files() == 0 ? 0 : EIO; }

private:
    // Every sleep goes back to the browser, even one already due, so a
    // program that is busy still lets the page draw and take keys.
    void sleepFor(Micros deadline) {
        const Micros left = deadline - now();
        vk_js_sleep(left > 0 ? static_cast<double>(left) / 1000.0 : 0.0);
    }

    std::vector<std::uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<Platform> openCanvas() { return std::make_unique<CanvasPlatform>(); }

bool mountLastingFiles(const std::string& dir) { return vk_js_mount(dir.c_str()) != 0; }

void tellPageProgramEnded(int status, const std::string& message) { vk_js_ended(status, message.c_str()); }

}  // namespace vk::web
