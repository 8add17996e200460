// What the game costs on the headless machine: one main-loop pass, and a
// whole one-minute game simulated with a scripted player.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "tools/scripted_player.h"

namespace {

using namespace vk;

struct Table {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vindkampen-bench";
    Table() {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "vind.hi", std::ios::binary) << " 0 \r\n\r\n";
    }
};

// A game ready to play, the plane parked away from the gun.
struct ReadyGame {
    Table table;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
    Micros clockSet = 0;
    ReadyGame() {
        platform.keepPictures = false;
        g.hiscorePath = table.dir / "vind.hi";
        con.openGraphicsScreen();
        makeSprites(g);
        gameStart(g);
        g.s.planeCol = 3;  // away from the gun: no bomb
    }
    // One pass with nothing stepping: the plane counter, the clock written
    // and read twice, the bomb tests, one pollKey.
    void pass() {
        g.s.planeTick = 0.0f;
        mainLoopPass(g);
        if (platform.time() - clockSet > 50'000'000) {  // stay clear of the game's end
            con.setClock("00:00:00");
            clockSet = platform.time();
        }
    }
};

// The console work of a pass: the clock written at row 2, column 40, and one
// pollKey with nothing pending.
void BM_ClockAndPollKey(benchmark::State& state) {
    ReadyGame game;
    for (auto _ : state) {
        game.con.locate(2, 40);
        game.con.printLine(game.con.readClock());
        benchmark::DoNotOptimize(game.con.pollKey());
    }
}
BENCHMARK(BM_ClockAndPollKey);

void BM_MainLoopPass(benchmark::State& state) {
    ReadyGame game;
    for (auto _ : state) game.pass();
}
BENCHMARK(BM_MainLoopPass);

// A whole game from its start to the game-over screen.
double simulateGame(long& passesRun) {
    Table table;
    HeadlessPlatform platform;
    platform.keepPictures = false;
    Console con(platform);
    Game g(con);
    g.hiscorePath = table.dir / "vind.hi";
    con.openGraphicsScreen();
    makeSprites(g);
    long pass = 0;
    g.afterPass = [&](Game& game) { scriptedPlayer(game, platform, ++pass); };
    platform.typeTextWhenIdle("\r\rn\r");  // the game-over questions: no name, no further game
    const auto start = std::chrono::steady_clock::now();
    const Micros virtualStart = platform.time();
    try {
        gameStart(g);
        while (mainLoopPass(g)) {
        }
    } catch (const ProgramEnd&) {
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    passesRun = pass;
    return double(platform.time() - virtualStart) / 1e6 / wall;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The pass against its budget: 1/250 of the 500 µs it stands for.
    {
        ReadyGame game;
        constexpr int n = 1'000'000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) game.pass();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n;
        std::printf("\none main-loop pass: %.0f ns (target at most %.0f ns: ratio %.2f)\n", ns,
                    double(kPassCost) * 1000.0 / 250.0, ns / (double(kPassCost) * 1000.0 / 250.0));
    }

    long passes = 0;
    double best = 0;
    for (int i = 0; i < 3; ++i) best = std::max(best, simulateGame(passes));
    std::printf("whole game, headless: %ld passes, %.0f times faster than real time"
                " (target at least 1000: ratio %.2f)\n",
                passes, best, best / 1000.0);
    return 0;
}
