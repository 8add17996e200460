// Replay files recorded from runs of the real program on the headless
// machine, for the tests of the game's command line and window that play
// them (--verify, --replay):
//
//   full.vkr          a whole run: the title, the mission, a minute of play
//                     by a pilot who dodges and fires, the name "åäö Lind"
//                     typed for the new hiscore, no other game
//   stopped.vkr       a game whose window was closed after PASSES passes
//   stopped.png       the last picture that game showed (one pixel each)
//   mismatch.vkr      full.vkr with one checkpoint changed: a well-formed
//                     replay of another course than its game takes
//   newer.vkr         full.vkr marked as a newer format
//   cut.vkr           the first half of full.vkr
//   not-a-replay.vkr  a text file
//
// Prints "full COUNT" and "stopped COUNT": the planes each game shot down.
//
//   replay_recordings DIRECTORY [PASSES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/png/png_file.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "support/replay_pilot.h"

namespace {

using namespace vk;

struct Run {
    std::optional<replay::Replay> replay;
    std::int16_t count = 0;
};

// One run from a hiscore of -1 (any count beats it), ended by the player's
// "n" after one game, or by the window closed after `stopAfter` passes.
Run record(const std::filesystem::path& dir, long stopAfter) {
    const std::filesystem::path hiscore = dir / "run" / "vind.hi";
    std::filesystem::create_directories(hiscore.parent_path());
    std::ofstream(hiscore, std::ios::binary) << " -1 \r\n\r\n";

    HeadlessPlatform host({14, 25, 36, 47});
    replay::Recorder recorder(host, VK_VERSION);
    Run run;
    recorder.onGameEnded = [&](const replay::Replay& r, bool) { run.replay = r; };
    Console console(recorder);
    Game game(console);
    game.hiscorePath = hiscore;
    test::Pilot pilot;
    game.afterPass = [&host, stopAfter, pass = 0L](Game&) mutable {
        if (++pass == stopAfter) host.requestStop(StopRequest::WindowClosed);
    };
    test::fly(pilot, host, game);
    recorder.attach(game);
    runToTheEnd(game);
    recorder.programEnded();
    // As the window does at the end: the last picture shown.
    console.present();
    if (stopAfter > 0) {
        const std::string error = writePng((dir / "stopped.png").string(), host.lastPicture(), 1);
        if (!error.empty()) std::fprintf(stderr, "replay_recordings: stopped.png: %s\n", error.c_str());
    }
    run.count = game.s.planesShot;
    std::filesystem::remove_all(hiscore.parent_path());
    return run;
}

bool put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: replay_recordings DIRECTORY [PASSES]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const long passes = argc > 2 ? std::atol(argv[2]) : 20000;
    std::filesystem::create_directories(dir);
    const Run full = record(dir, 0);
    const Run stopped = record(dir, passes);
    if (!full.replay || !stopped.replay) {
        std::fprintf(stderr, "replay_recordings: a run recorded no game\n");
        return 1;
    }
    const std::string bytes = replay::encode(*full.replay);
    replay::Replay other = *full.replay;
    if (other.checkpoints.size() < 4) {
        std::fprintf(stderr, "replay_recordings: the full run has only %zu checkpoints\n", other.checkpoints.size());
        return 1;
    }
    other.checkpoints[3] ^= 0x0101;
    std::string newer = bytes;
    newer[4] = static_cast<char>(replay::kFormat + 1);  // the format follows the four-byte mark
    const bool written = put(dir / "full.vkr", bytes) && put(dir / "stopped.vkr", replay::encode(*stopped.replay)) &&
                         put(dir / "mismatch.vkr", replay::encode(other)) && put(dir / "newer.vkr", newer) &&
                         put(dir / "cut.vkr", bytes.substr(0, bytes.size() / 2)) &&
                         put(dir / "not-a-replay.vkr", "VINDKAMPEN hiscores\r\n 12 \r\nEva\r\n");
    if (!written) {
        std::fprintf(stderr, "replay_recordings: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    std::printf("full %d\nstopped %d\n", full.count, stopped.count);
    return 0;
}
