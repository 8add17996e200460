// The Platform in a browser. The program runs as one long call that sleeps
// through Asyncify: every sleep unwinds to the browser's event loop, where
// keys arrive and frames are drawn, and resumes where it left off.
//
// The browser's side is written here as EM_JS functions. They share a few
// fields on `Module.vk`: the queue of keydown events, the function that ends
// a sleep early, and whether the program runs inside an animation frame.
#include <emscripten.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/changed_area.h"
#include "console/cp437.h"
#include "console/glyphs.h"
#include "console/keys.h"
#include "platform/web/canvas.h"
#include "platform/web/key_map.h"

namespace {

// Keydown events the game has not taken yet; more are dropped, as a full
// keyboard buffer drops them.
constexpr int kKeyQueueLimit = 1024;

// Modifier bits of a queued keydown.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16;

}  // namespace

// Listens to the keyboard: every keydown is queued for pump(), and the
// browser does nothing else with it (arrows and Space would scroll the page,
// Backspace and Tab would leave it). The browser's own keys stay the
// browser's and never reach the game: reload, zoom, developer tools and the
// system key's chords. F11 and Alt+Enter make the game fill the screen. A
// key ends the program's sleep at once, so the game answers it without
// delay.
EM_JS(void, vk_js_open, (int queueLimit), {
    const vk = Module.vk = {keys: [], wake: null, ended: false, reading: "", framePending: false, inFrame: false,
                            drewInFrame: false, stats: {frames: 0, drawMs: 0, convertMs: 0, beeps: 0}};
    const zoom = new Set(["-", "=", "+", "0"]);
    const developerTools = new Set(["i", "j", "c"]);
    const browserKeeps = (e) => {
        if (e.key === "F5" || e.key === "F12" || e.metaKey) return true;
        if (!e.ctrlKey || e.altKey || e.key.length !== 1) return false;
        const k = e.key.toLowerCase();
        return k === "r" || zoom.has(k) || (e.shiftKey && developerTools.has(k));
    };
    // A key from elsewhere on the page (its touch controls), as a keydown
    // without modifiers would come.
    vk.press = (key, code) => {
        if (vk.ended) return;
        if (vk.keys.length < queueLimit) vk.keys.push({key: String(key), code: String(code || ""), bits: 0});
        if (vk.wake) queueMicrotask(vk.wake);
    };
    vk.onKey = (e) => {
        if (vk.ended) return;
        // A touch screen's own keyboard types through the page's answer
        // field (its text arrives as input there, not as keys).
        if (e.isComposing || e.key === "Unidentified" || e.key === "Process") return;
        if ((e.key === "F11" || (e.key === "Enter" && e.altKey)) && !e.repeat && Module.vkToggleFullscreen) {
            Module.vkToggleFullscreen();
            e.preventDefault();
            return;
        }
        if (browserKeeps(e)) return;
        e.preventDefault();
        if (vk.keys.length < queueLimit) {
            const bits = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
                         (e.getModifierState && e.getModifierState("AltGraph") ? 16 : 0);
            vk.keys.push({key: String(e.key || ""), code: String(e.code || ""), bits});
        }
        // The program goes on as soon as this handler is done, to answer
        // the key at once.
        if (vk.wake) queueMicrotask(vk.wake);
    };
    window.addEventListener("keydown", vk.onKey, true);
    // A canvas whose drawing was lost (the browser took its memory back) is
    // drawn whole again from the last picture: the program draws only what
    // changes.
    Module.canvas.addEventListener("contextrestored", () => {
        const f = vk.last;
        if (!f || vk.ended || !vk.context) return;
        vk.context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, f.rgba, f.width * f.height * 4),
                                              f.width, f.height), 0, 0);
    });
    // The program goes on inside an animation frame when it sleeps or wants
    // to draw, so what it draws is on the display at the coming refresh.
    vk.onFrame = () => {
        vk.framePending = false;
        vk.inFrame = true;
        vk.drewInFrame = false;
        if (vk.wake) vk.wake();
        vk.inFrame = false;
    };
    vk.requestFrame = () => {
        if (vk.framePending) return;
        vk.framePending = true;
        requestAnimationFrame(vk.onFrame);
    };
});

// Takes the oldest queued keydown: its key and code as UTF-8, and its
// modifier bits; -1 when none is queued.
// Whether a key waits in the page's queue.
EM_JS(int, vk_js_key_waiting, (), { return Module.vk.keys.length > 0 ? 1 : 0; });

EM_JS(int, vk_js_take_key, (char* key, int keySize, char* code, int codeSize), {
    const e = Module.vk.keys.shift();
    if (!e) return -1;
    stringToUTF8(e.key, key, keySize);
    stringToUTF8(e.code, code, codeSize);
    return e.bits;
});

// Sleeps for `ms` milliseconds, or until a key comes. A sleep shorter than a
// display frame ends at the next animation frame instead: the game then
// catches up its passes once a frame, and the page wakes 60 times a second,
// not 250. Where no animation frames come (a hidden tab) a timer ends it.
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
        if (ms < 17) {
            vk.requestFrame();
            timer = setTimeout(done, 50);
        } else {
            timer = setTimeout(done, ms);
        }
    });
});

// Whether the display waits for a picture: true inside an animation frame
// in which nothing was drawn yet. Otherwise asks for the next animation
// frame, which ends the program's sleep so that it can draw in it.
EM_JS(int, vk_js_frame_wanted, (), {
    const vk = Module.vk;
    if (vk.inFrame && !vk.drewInFrame) return 1;
    vk.requestFrame();
    return 0;
});

// Draws the part of the RGBA picture from x0, y0 to x1, y1 (last column and
// row not included) with one putImageData.
EM_JS(void, vk_js_draw, (const std::uint8_t* rgba, int width, int height, int x0, int y0, int x1, int y1,
                         double convertMs), {
    const vk = Module.vk;
    const started = performance.now();
    const canvas = Module.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        // A new size clears the canvas: all of it is drawn.
        canvas.width = width;
        canvas.height = height;
        x0 = 0;
        y0 = 0;
        x1 = width;
        y1 = height;
    }
    if (!vk.context) vk.context = canvas.getContext("2d", {alpha: false});
    // The view is made anew each time: the heap's buffer is replaced when the
    // heap grows.
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    vk.context.putImageData(new ImageData(pixels, width, height), 0, 0, x0, y0, x1 - x0, y1 - y0);
    vk.drewInFrame = true;
    vk.last = {rgba, width, height};
    vk.stats.frames++;
    vk.stats.convertMs += convertMs;
    vk.stats.drawMs += performance.now() - started;
    if (vk.stats.frames === 1 && Module.vkFirstFrame) Module.vkFirstFrame();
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
// Each ends once, on the first of the file system's answer and a timeout:
// IndexedDB may fail without an answer (its data cleared meanwhile), and the
// program must not hang on it.
EM_JS(int, vk_js_keep_files, (), {
    if (!Module.vkLasting) return 0;
    return Asyncify.handleSleep((wakeUp) => {
        let over = false;
        const end = (failed) => {
            if (over) return;
            over = true;
            clearTimeout(timer);
            wakeUp(failed ? 1 : 0);
        };
        const timer = setTimeout(() => end(true), 10000);
        try {
            FS.syncfs(false, (error) => end(!!error));
        } catch (e) {
            setTimeout(() => end(true), 0);
        }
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
        let over = false;
        const end = (kept) => {
            if (over) return;
            over = true;
            clearTimeout(timer);
            Module.vkLasting = kept;
            wakeUp(kept ? 1 : 0);
        };
        const timer = setTimeout(() => end(false), 10000);
        try {
            FS.syncfs(true, (error) => end(!error));
        } catch (e) {
            setTimeout(() => end(false), 0);
        }
    });
});

// How the program reads the keyboard: 0 polling (a game runs), 1 waiting
// for a key, 2 a line typed. The page reads it from Module.vk.reading.
EM_JS(void, vk_js_reading, (int how), {
    const vk = Module.vk;
    vk.reading = ["polling", "key", "line"][how];
    if (Module.vkReading) Module.vkReading(vk.reading);
});

// What the screen says, row by row as UTF-8, for the page to read out.
EM_JS(void, vk_js_screen_text, (const char* text), {
    if (Module.vkScreenText) Module.vkScreenText(UTF8ToString(text));
});

// The line editor has an answer: the page reads it out now.
EM_JS(void, vk_js_answered, (), {
    if (Module.vkAnswered) Module.vkAnswered();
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

// The text on a picture, read back from its pixels: each 8 x 16 cell whose
// lit pixels have one colour and form a glyph of the character set is that
// character; anything else (a sprite, a blank cell) a blank. The page reads
// it out to a screen reader: the console tells the host no text, only
// pictures.
class ScreenText {
public:
    ScreenText() {
        // Where glyphs look alike (0, 32 and 255 are all blank), the
        // printable one wins.
        for (int c = 32; c < 127; ++c) glyphs_.emplace(key(kGlyphs[c]), static_cast<std::uint8_t>(c));
        for (int c = 0; c < 256; ++c) glyphs_.emplace(key(kGlyphs[c]), static_cast<std::uint8_t>(c));
    }

    std::string read(const Picture& picture) const {
        std::string text;
        for (int top = 0; top + 16 <= picture.height; top += 16) {
            std::string row;
            for (int left = 0; left + 8 <= picture.width; left += 8) row.push_back(cell(picture, left, top));
            while (!row.empty() && row.back() == ' ') row.pop_back();
            text += utf8FromCp437(row);
            text.push_back('\n');
        }
        return text;
    }

private:
    // The 16 rows of a cell as one number (FNV-1a); a match is checked
    // against the glyph itself.
    static std::uint64_t key(const std::uint8_t* rows) {
        std::uint64_t h = 14695981039346656037ull;
        for (int i = 0; i < 16; ++i) h = (h ^ rows[i]) * 1099511628211ull;
        return h;
    }

    char cell(const Picture& p, int left, int top) const {
        std::uint8_t rows[16] = {};
        std::uint8_t colour = 0;
        for (int y = 0; y < 16; ++y) {
            const std::uint8_t* line = p.pixels + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(p.width) + left;
            for (int x = 0; x < 8; ++x) {
                if (line[x] == 0) continue;
                if (colour != 0 && line[x] != colour) return ' ';
                colour = line[x];
                rows[y] = static_cast<std::uint8_t>(rows[y] | (0x80 >> x));
            }
        }
        const auto found = glyphs_.find(key(rows));
        if (found == glyphs_.end() || found->second == 0 || std::memcmp(kGlyphs[found->second], rows, 16) != 0) return ' ';
        return static_cast<char>(found->second);
    }

    std::unordered_map<std::uint64_t, std::uint8_t> glyphs_;
};

class CanvasPlatform final : public Platform {
public:
    CanvasPlatform() { vk_js_open(kKeyQueueLimit); }

    // Only what changed since the last picture is converted to RGBA and
    // drawn: in a game that is the gun, the plane, a shot and the clock.
    void present(const Picture& picture) override {
        const double started = emscripten_get_now();
        const int w = picture.width, h = picture.height;
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        PixelBox changed{0, 0, w, h};
        if (w != width_ || h != height_ || picture.palette != palette_) {
            width_ = w;
            height_ = h;
            palette_ = picture.palette;
            for (int i = 0; i < 16; ++i) {
                const Rgb6 c = palette_[static_cast<std::size_t>(i)];
                // Bytes in memory: red, green, blue, opaque.
                colours_[i] = level8(c.r) | (level8(c.g) << 8) | (level8(c.b) << 16) | 0xFF000000u;
            }
            shown_.assign(picture.pixels, picture.pixels + n);
            rgba_.resize(n);
        } else {
            changed = changedArea(picture.pixels, shown_.data(), w, h);
            if (changed.empty()) return;
        }
        for (int y = changed.y0; y < changed.y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            for (std::size_t i = row + static_cast<std::size_t>(changed.x0); i < row + static_cast<std::size_t>(changed.x1);
                 ++i) {
                shown_[i] = picture.pixels[i];
                rgba_[i] = colours_[picture.pixels[i] & 15];
            }
        }
        vk_js_draw(reinterpret_cast<const std::uint8_t*>(rgba_.data()), w, h, changed.x0, changed.y0, changed.x1,
                   changed.y1, emscripten_get_now() - started);
        // While a game runs its clock changes every second: what the screen
        // says is read out only while the program waits for the player, and
        // on the text screen (the last words of a lost game).
        if (reading_ != KeyReading::Polling || picture.kind == ScreenKind::Text) {
            const std::string text = screenText_.read(picture);
            if (text != said_) {
                said_ = text;
                vk_js_screen_text(said_.c_str());
            }
        }
    }

    // The game's pictures are drawn in the browser's animation frames, at
    // most one each: the console asks before it presents.
    bool pacesFrames() const override { return true; }
    bool frameWanted() override { return vk_js_frame_wanted() != 0; }

    // While a line is typed, an Enter that comes after typed keys waits
    // until the program has shown them: it presents whenever a pump brings
    // no key, so the page has the whole answer to read out before the
    // answer takes the program on.
    void pump(Input& into) override {
        const bool typing = reading_ == KeyReading::Line;
        if (!enterHeld_.empty() && !(typing && echoDue_)) {
            into.keys.push_back(std::move(enterHeld_));
            enterHeld_.clear();
            vk_js_answered();
        }
        char key[64];
        char code[64];
        while (enterHeld_.empty()) {
            const int bits = vk_js_take_key(key, sizeof key, code, sizeof code);
            if (bits < 0) break;
            const BrowserKey event{key,
                                   code,
                                   (bits & kShift) != 0,
                                   (bits & kCtrl) != 0,
                                   (bits & kAlt) != 0,
                                   (bits & kMeta) != 0,
                                   (bits & kAltGraph) != 0};
            KeyResult k = mapBrowserKey(event);
            if (k.action == KeyAction::Break) into.stop = StopRequest::Interrupt;
            if (k.action != KeyAction::Key) continue;
            const bool enter = k.text == keys::ch(keys::kEnter);
            if (typing && enter && echoDue_) {
                enterHeld_ = std::move(k.text);
                break;
            }
            into.keys.push_back(std::move(k.text));
            if (typing && enter) vk_js_answered();
            echoDue_ = typing && !enter;
        }
        // A pump that brings nothing is followed by a present.
        if (into.keys.empty()) echoDue_ = false;
    }

    // A Ctrl+Break waiting is seen at the next read, a pass later.
    Looked look() override { return {vk_js_key_waiting() != 0 || !enterHeld_.empty(), StopRequest::None}; }

    Micros now() override { return static_cast<Micros>(emscripten_get_now() * 1000.0); }

    TimeOfDay timeOfDay() override {
        const int t = vk_js_time_of_day();
        return {t / 1000000, t / 10000 % 100, t / 100 % 100, t % 100};
    }

    void sleepUntil(Micros deadline) override { sleepFor(deadline); }
    void waitForInput(Micros deadline) override { sleepFor(deadline); }
    void beep() override { vk_js_beep(); }
    int keepFiles() override { return vk_js_keep_files() == 0 ? 0 : EIO; }
    void readingKeys(KeyReading how) override {
        reading_ = how;
        vk_js_reading(how == KeyReading::Polling ? 0 : how == KeyReading::Key ? 1 : 2);
    }

private:
    // Every sleep goes back to the browser, even one already due, so a
    // program that is busy still lets the page draw and take keys.
    void sleepFor(Micros deadline) {
        const Micros left = deadline - now();
        vk_js_sleep(left > 0 ? static_cast<double>(left) / 1000.0 : 0.0);
    }

    KeyReading reading_ = KeyReading::Key;
    std::string enterHeld_;  // an Enter waiting for the typed line to be shown
    bool echoDue_ = false;
    ScreenText screenText_;
    std::string said_;
    int width_ = 0, height_ = 0;
    Palette palette_{};
    std::uint32_t colours_[16] = {};
    std::vector<std::uint8_t> shown_;    // the indexed picture last converted
    std::vector<std::uint32_t> rgba_;    // its colours, as the canvas takes them
};

}  // namespace

std::unique_ptr<Platform> openCanvas() { return std::make_unique<CanvasPlatform>(); }

bool mountLastingFiles(const std::string& dir) { return vk_js_mount(dir.c_str()) != 0; }

void tellPageProgramEnded(int status, const std::string& message) { vk_js_ended(status, message.c_str()); }

}  // namespace vk::web
