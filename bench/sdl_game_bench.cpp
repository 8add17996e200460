// The real game in the SDL window, measured from inside: the passes run in a
// one-minute game against the reference rate, the game's end on the first
// reading of "00:01:00", the latency from an arrow key's arrival to the
// first frame that shows the gun moved (keys that wait out an explosion
// aside), all measured by bench/game_meter.h; and the start-up time to the
// first frame and the peak resident memory. bench/window_bench.sh drives it
// with xdotool under Xvfb and adds the CPU shares.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/game_meter.h"
#include "platform/sdl/sdl_platform.h"

using namespace vk;

int main(int argc, char** argv) {
    // The driver passes the moment it started the process, in nanoseconds
    // of the wall clock.
    const long long launchedNs = argc > 1 ? std::atoll(argv[1]) : 0;
    const auto wallAtStart = std::chrono::system_clock::now();
    SdlPlatform sdl("VINDKAMPEN");
    bench::Meter meter(sdl);
    Console con(meter);
    Game g(con);

    bench::GameWatch watch(g, meter);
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
    watch.printGame();
    // The window presents a change as soon as the pass that made it ends.
    bench::printLatency("input latency, arrow key to the frame showing it", bench::inMs(meter.latencies),
                        meter.keysHeldByExplosions, 2.0, 6.0);
    return 0;
}
