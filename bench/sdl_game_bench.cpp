// The real game in the SDL window, measured from inside: the passes run in a
// one-minute game against the reference rate, the game's end on the first
// reading of "00:01:00", the latency from an arrow key's arrival to the
// first frame that shows the gun moved (keys that wait out an explosion
// aside), the start-up time to the first
// frame, and the peak resident memory. bench/window_bench.sh drives it with
// xdotool under Xvfb and adds the CPU shares.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/sdl/sdl_platform.h"

namespace {

using namespace vk;

// Passes the real platform through and notes when keys arrive, when the
// program waits, and when frames are shown.
class Meter : public Platform {
public:
    explicit Meter(Platform& real) : real_(real) {}
    void present(const Picture& p) override {
        real_.present(p);
        const Micros t = real_.now();
        if (firstFrame < 0) firstFrame = t;
        if (effectArrival >= 0) {
            latencies.push_back(t - effectArrival);
            effectArrival = -1;
        }
    }
    void pump(Input& into) override {
        const std::size_t before = into.keys.size();
        real_.pump(into);
        for (std::size_t i = before; i < into.keys.size(); ++i)
            if (isArrow(into.keys[i])) arrows.push_back({real_.now(), explosions});
    }
    Micros now() override { return real_.now(); }
    TimeOfDay timeOfDay() override { return real_.timeOfDay(); }
    void sleepUntil(Micros d) override { real_.sleepUntil(d); }
    void waitForInput(Micros d) override {
        const Micros t = real_.now();
        if (waitStarted) waitStarted(t);
        real_.waitForInput(d);
        waited += real_.now() - t;
    }
    void beep() override { real_.beep(); }

    static bool isArrow(const std::string& k) { return k.size() == 2 && k[0] == '\0' && (k[1] == 'K' || k[1] == 'M'); }

    struct Arrival {
        Micros at;
        int explosionsBefore;  // explosions shown before the key came
    };
    Micros firstFrame = -1;
    Micros effectArrival = -1;
    Micros waited = 0;
    int explosions = 0;
    // Arrow keys not yet read by the game. One whose wait spans an explosion
    // is not counted: the explosion holds the pass by design.
    std::deque<Arrival> arrows;
    int keysHeldByExplosions = 0;
    std::vector<Micros> latencies;
    std::function<void(Micros)> waitStarted;

private:
    Platform& real_;
};

double percentile(std::vector<Micros> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, std::size_t(p * double(v.size())))]);
}

}  // namespace

int main(int argc, char** argv) {
    // The driver passes the moment it started the process, in nanoseconds
    // of the wall clock.
    const long long launchedNs = argc > 1 ? std::atoll(argv[1]) : 0;
    const auto wallAtStart = std::chrono::system_clock::now();
    SdlPlatform sdl("VINDKAMPEN");
    Meter meter(sdl);
    Console con(meter);
    Game g(con);

    long gamePasses = 0;
    int& explosions = meter.explosions;
    int gamesOver = 0;
    Micros gameStartedAt = -1, gameWaited = 0, gameEndedAt = -1, waitedAtEnd = 0;
    std::string lastReading, readingAtEnd;
    GameState before;
    g.afterPass = [&](Game& game) {
        GameState& s = game.s;
        if (gameStartedAt < 0) {
            gameStartedAt = meter.now();
            gameWaited = meter.waited;
        }
        ++gamePasses;
        explosions += (s.planesShot - before.planesShot) + (s.armour < before.armour ? 1 : 0);
        // An invulnerable player, so that every run reaches the game-over screen.
        s.armour = 100;
        before = s;
        lastReading = con.readClock();
        if (Meter::isArrow(s.key) && !meter.arrows.empty()) {
            const Meter::Arrival a = meter.arrows.front();
            meter.arrows.pop_front();
            if (a.explosionsBefore == explosions)
                meter.effectArrival = a.at;
            else
                ++meter.keysHeldByExplosions;
        }
    };
    meter.waitStarted = [&](Micros t) {
        if (gameStartedAt >= 0 && gameEndedAt < 0 && lastReading >= "00:00:59") {
            gameEndedAt = t;
            waitedAtEnd = meter.waited;
            readingAtEnd = con.readClock();
            ++gamesOver;
        }
    };
    try {
        runProgram(g);
    } catch (const ProgramEnd&) {
    }

    const double startupMs =
        launchedNs ? (double(std::chrono::duration_cast<std::chrono::nanoseconds>(wallAtStart.time_since_epoch()).count() -
                             launchedNs) / 1e6 +
                      double(meter.firstFrame) / 1e3)
                   : double(meter.firstFrame) / 1e3;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("start-up to the first frame: %.0f ms (target at most 200 ms: ratio %.2f)\n", startupMs, startupMs / 200.0);
    std::printf("peak resident memory: %.1f MB (target at most 40 MB: ratio %.2f)\n", double(usage.ru_maxrss) / 1024.0,
                double(usage.ru_maxrss) / 1024.0 / 40.0);
    if (gamesOver > 0) {
        // Passes stand still while the program waits (the pause) and while an
        // explosion holds a pass (three frames of 5000 iterations).
        const double held = double(waitedAtEnd - gameWaited) / 1e6 + explosions * 3 * 5000 * double(kIterationCost) / 1e6;
        const double seconds = double(gameEndedAt - gameStartedAt) / 1e6 - held;
        const double expected = seconds * 1e6 / double(kPassCost);
        std::printf("game speed: %ld passes in %.2f s of play (%d explosions, %.1f s held): %.0f expected, "
                    "ratio %.4f (target within 1%%)\n",
                    gamePasses, seconds, explosions, held, expected, double(gamePasses) / expected);
        std::printf("game end: last pass read %s, the end read %s (target 00:00:59 then 00:01:00)\n",
                    lastReading.c_str(), readingAtEnd.c_str());
    } else {
        std::printf("game speed: the game did not reach its end\n");
    }
    const double frame = double(kFrameInterval + kPassCost);
    std::printf("input latency, arrow key to the frame showing it: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms "
                "over %zu keys, %d more held by explosions (target at most %.1f ms: ratio %.2f)\n",
                percentile(meter.latencies, 0.5) / 1e3, percentile(meter.latencies, 0.95) / 1e3,
                percentile(meter.latencies, 1.0) / 1e3, meter.latencies.size(), meter.keysHeldByExplosions, frame / 1e3,
                percentile(meter.latencies, 1.0) / frame);
    return 0;
}
