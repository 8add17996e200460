// The real game in a browser page, measured from inside (the browser's side
// of bench/sdl_game_bench.cpp): the game speed, the game's end and the
// arrow keys' latency from bench/game_meter.h; the latency a player feels,
// from the keydown event to the putImageData that draws the moved gun; the
// start-up from opening the page to the first frame drawn; and the wasm
// memory. The program is the page's own (game/main_web.cpp) with the meter
// around its canvas; it prints its report to the page's console and ends
// with the line "web bench: done" (and says "web bench: the game is over"
// when it is). bench/web_bench.mjs plays it in headless
// Chromium and adds what the page tells: drawing costs, CPU share, size.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/game_meter.h"
#include "console/console.h"
#include "platform/web/canvas.h"
#include "screens/screens.h"

// The browser's side of the measuring, on `Module.vkBench`: the keydown
// timeStamps of the arrow keys the game will take in, oldest first, and the
// latencies measured at the draws. The canvas draws a picture inside the
// animation frame that asked for it, as it is presented.
EM_JS(void, vk_bench_listen, (), {
    const bench = Module.vkBench = {arrows: [], latencies: [], firstDrawn: -1};
    window.addEventListener("keydown", (e) => {
        if (Module.vk && Module.vk.ended) return;
        if ((e.key === "ArrowLeft" || e.key === "ArrowRight") && !e.ctrlKey && !e.altKey && !e.metaKey)
            bench.arrows.push(e.timeStamp);
    }, true);
});

// The timeStamp of the oldest arrow keydown not yet taken; -1 when none.
EM_JS(double, vk_bench_take_arrow, (), {
    const t = Module.vkBench.arrows.shift();
    return t === undefined ? -1 : t;
});

// Right after the draw of the frame just presented: the time since the
// keydown at `stampMs`, or, for the first frame, the time since the page was
// opened.
EM_JS(void, vk_bench_after_draw, (double stampMs, int first), {
    const bench = Module.vkBench;
    if (first) bench.firstDrawn = performance.now();
    else bench.latencies.push(performance.now() - stampMs);
});

EM_JS(int, vk_bench_latency_count, (), { return Module.vkBench.latencies.length; });
EM_JS(double, vk_bench_latency, (int i), { return Module.vkBench.latencies[i]; });
EM_JS(double, vk_bench_first_drawn, (), { return Module.vkBench.firstDrawn; });

namespace {

constexpr const char* kSaveDirectory = "/vindkampen";

// Every run starts from a hiscore of 0, so that a plane shot down brings the
// name question.
void provideStartingFile(vk::Console& console) {
    std::ofstream("vind.hi", std::ios::binary) << vk::formatHiscore(0, "");
    console.keepFiles();
}

}  // namespace

int main() {
    const bool lasting = vk::web::mountLastingFiles(kSaveDirectory);
    if (!lasting) std::fprintf(stderr, "web bench: this browser keeps no files\n");
    if (::chdir(kSaveDirectory) != 0) std::perror("web bench: chdir");

    // Before the canvas's own listener: the game may take a key in as soon
    // as that one has queued it.
    vk_bench_listen();
    const std::unique_ptr<vk::Platform> canvas = vk::web::openCanvas();
    vk::bench::Meter meter(*canvas);
    meter.arrowStamp = [] { return vk_bench_take_arrow(); };
    meter.firstPresented = [] { vk_bench_after_draw(0, 1); };
    meter.effectShown = [](const vk::bench::Meter::Arrival& a) {
        if (a.hostStampMs >= 0) vk_bench_after_draw(a.hostStampMs, 0);
    };
    vk::Console console(meter);
    vk::Game game(console);
    const vk::bench::GameWatch watch(game, meter);
    // The driver stops playing before the minute is up and waits for this
    // line to answer the questions.
    meter.waitStarted = [&watch, watched = meter.waitStarted, told = false](vk::Micros t) mutable {
        watched(t);
        if (watch.over() && !told) {
            told = true;
            std::printf("web bench: the game is over\n");
        }
    };
    provideStartingFile(console);

    const vk::ProgramEnd end = vk::runToTheEnd(game);
    console.present();

    const double startupMs = vk_bench_first_drawn();
    std::printf("start-up, the page opened to the first frame drawn: %.0f ms (target at most 200 ms: ratio %.2f)\n",
                startupMs, startupMs / 200.0);
    const double heapMb = double(emscripten_get_heap_size()) / (1024.0 * 1024.0);
    const struct mallinfo m = mallinfo();
    std::printf("wasm memory: %.1f MB, of it at most %.1f MB taken by malloc (target at most 40 MB: ratio %.2f)\n",
                heapMb, double(m.usmblks) / (1024.0 * 1024.0), heapMb / 40.0);
    watch.printGame();
    vk::bench::printLatency("input latency, arrow key's arrival to the frame handed to the canvas",
                            vk::bench::inMs(meter.latencies), meter.keysHeldByExplosions);
    std::vector<double> felt;
    for (int i = 0; i < vk_bench_latency_count(); ++i) felt.push_back(vk_bench_latency(i));
    vk::bench::printLatency("input latency, keydown to the putImageData drawing it", felt,
                            meter.keysHeldByExplosions);
    std::printf("web bench: done\n");
    std::fflush(stdout);
    vk::web::tellPageProgramEnded(end.status, end.kind == vk::EndKind::ErrorStop ? end.message : "");
    return end.status;
}
