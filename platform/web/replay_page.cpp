// The program's side of replays in the page. The page's watching controls
// live in Module.vkWatch (web/replay.js sets them); the program reads them
// each time the watched game's time moves on.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "game/game.h"
#include "platform/web/replay_page.h"
#include "replay/playback.h"
#include "screens/screens.h"

// The length of the replay the page holds for the program, or -1.
EM_JS(int, vk_js_replay_size, (), {
    const bytes = Module.vkReplayBytes;
    return bytes instanceof Uint8Array ? bytes.length : -1;
});

EM_JS(void, vk_js_replay_copy, (char* into), { HEAPU8.set(Module.vkReplayBytes, into); });

EM_JS(void, vk_js_game_recorded, (const char* bytes, int size, const char* name, int count, int newHiscore), {
    if (Module.vkGameRecorded)
        Module.vkGameRecorded(HEAPU8.slice(bytes, bytes + size), UTF8ToString(name), count, !!newHiscore);
});

EM_JS(void, vk_js_replay_refused, (int kind, const char* message), {
    if (Module.vkReplayRefused) Module.vkReplayRefused(kind, UTF8ToString(message));
});

EM_JS(void, vk_js_watching, (const char* name, int count), {
    if (Module.vkWatching) Module.vkWatching(UTF8ToString(name), count);
});

EM_JS(void, vk_js_replay_mismatch, (const char* clock), {
    if (Module.vkReplayMismatch) Module.vkReplayMismatch(UTF8ToString(clock));
});

// The controls as one number: the speed's step (0 a quarter .. 5 eight
// times, 6 as fast as it goes), 8 paused, 16 restart asked, 32 end asked.
// A restart or an end is taken once.
EM_JS(int, vk_js_watch_controls, (), {
    const w = Module.vkWatch || {speed: 2};
    const bits = w.speed | (w.paused ? 8 : 0) | (w.restart ? 16 : 0) | (w.end ? 32 : 0);
    w.restart = false;
    w.end = false;
    return bits;
});

namespace vk::web {

namespace {

constexpr int kFastest = 6;
// Each step's speed in quarters of the game's own.
constexpr int kQuarters[] = {1, 2, 4, 8, 16, 32};
// Late by more than this (the browser was busy, the tab hidden), the
// watched game goes on from now instead of hurrying to catch up.
constexpr Micros kGiveUpCatching = 250'000;

// The host of a watched game: the recorded game's answers, the page's
// canvas for its pictures and sound, and a stop when the watcher asks for
// one. The game's own pacing (pacesFrames) stays the record's, or it would
// play another game.
class Watching final : public Platform {
public:
    Watching(replay::Playback& playback, Platform& screen) : playback_(playback), screen_(screen) {
        playback_.onTimePasses = [this](Micros from, Micros to) { pace(from, to); };
    }

    bool restartAsked() const { return restart_; }
    // Every picture from now on reaches the canvas.
    void showEvery() { every_ = true; }

    void present(const Picture& picture) override {
        // As fast as it goes, most pictures would never reach the display.
        if (speed_ == kFastest && !every_) {
            const Micros now = screen_.now();
            if (now - presented_ < 16'000) return;
            presented_ = now;
        }
        screen_.present(picture);
    }
    bool pacesFrames() const override { return playback_.pacesFrames(); }
    bool frameWanted() override { return playback_.frameWanted(); }
    void pump(Input& into) override {
        playback_.pump(into);
        if (stop_) into.stop = StopRequest::WindowClosed;
    }
    Looked look() override {
        Looked l = playback_.look();
        if (stop_) l.stop = StopRequest::WindowClosed;
        return l;
    }
    Micros now() override { return playback_.now(); }
    // The stalls the recorded host had, at their moments: the game's clock
    // jumps over them as it did.
    Micros timeLost(Micros moment, Micros late) override { return playback_.timeLost(moment, late); }
    TimeOfDay timeOfDay() override { return playback_.timeOfDay(); }
    void sleepUntil(Micros deadline) override { playback_.sleepUntil(deadline); }
    void waitForInput(Micros deadline) override { playback_.waitForInput(deadline); }
    void beep() override {
        if (speed_ <= 3) screen_.beep();
    }
    int keepFiles() override { return playback_.keepFiles(); }
    // The canvas reads the screen's text out only while the game waits.
    void readingKeys(KeyReading how) override { screen_.readingKeys(how); }

private:
    // The watched game's time moves from `from` to `to`: the page sleeps
    // through it at the chosen speed, and looks at its controls meanwhile
    // (a press ends the sleep at once).
    void pace(Micros from, Micros to) {
        while (!stop_) {
            const int c = vk_js_watch_controls();
            if (c & 48) {
                stop_ = true;
                restart_ = (c & 16) != 0;
                return;
            }
            const int speed = c & 7;
            const bool paused = (c & 8) != 0;
            if (speed != speed_ || paused != paused_) anchored_ = false;
            speed_ = speed > kFastest ? 2 : speed;
            paused_ = paused;
            const Micros real = screen_.now();
            if (paused_) {
                screen_.sleepUntil(real + 250'000);
                continue;
            }
            if (speed_ == kFastest) {
                // The page still gets its turn once a frame.
                if (real - yielded_ >= 16'000) {
                    screen_.sleepUntil(real);
                    yielded_ = screen_.now();
                }
                return;
            }
            if (!anchored_) {
                realAt_ = real;
                virtualAt_ = from;
                anchored_ = true;
            }
            const Micros due = realAt_ + (to - virtualAt_) * 4 / kQuarters[speed_];
            if (real >= due) {
                if (real - due > kGiveUpCatching) anchored_ = false;
                return;
            }
            screen_.sleepUntil(due);
        }
    }

    replay::Playback& playback_;
    Platform& screen_;
    int speed_ = 2;
    bool paused_ = false;
    bool stop_ = false;
    bool restart_ = false;
    bool anchored_ = false;
    bool every_ = false;
    Micros realAt_ = 0, virtualAt_ = 0;
    Micros yielded_ = 0, presented_ = 0;
};

}  // namespace

std::optional<std::string> replayFromPage() {
    const int size = vk_js_replay_size();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) vk_js_replay_copy(bytes.data());
    return bytes;
}

void tellPageGameRecorded(const replay::Replay& replay, bool newHiscore) {
    const std::string bytes = replay::encode(replay);
    vk_js_game_recorded(bytes.data(), static_cast<int>(bytes.size()), utf8FromCp437(replay.name).c_str(), replay.count,
                        newHiscore ? 1 : 0);
}

void tellPageReplayRefused(const replay::DecodeError& error) {
    vk_js_replay_refused(static_cast<int>(error.kind), error.message.c_str());
}

void watchReplay(Platform& screen, const replay::Replay& replay) {
    vk_js_watching(utf8FromCp437(replay.name).c_str(), replay.count);
    bool mismatchTold = false;
    for (;;) {
        replay::Playback playback(replay);
        Watching watching(playback, screen);
        playback.onMismatch = [&](const std::string& clock) {
            if (!mismatchTold) vk_js_replay_mismatch(clock.c_str());
            mismatchTold = true;
        };
        Console console(watching);
        Game game(console);
        playback.attach(game);
        runToTheEnd(game);
        if (!watching.restartAsked()) {
            // The last picture stays: drawn whole, even where the fastest
            // speed skipped pictures.
            watching.showEvery();
            console.present();
            return;
        }
    }
}

}  // namespace vk::web
