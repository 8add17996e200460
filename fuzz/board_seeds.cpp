// Seeds for the board's fuzz target: one-game runs of this version, played
// headless from the title to the end of their game, as the board keeps
// them. A replay carries the version that recorded it, and the board
// refuses any other: stored seeds would only reach that refusal once the
// version changes, so they are made by the build they seed. A file that
// is there already and of this version is left as it is.
//   fuzz_board_seeds DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "board/recorded_game.h"
#include "replay/format.h"

namespace {

struct Seed {
    const char* file;
    vk::TimeOfDay seed;
    int keyEvery;
    const char* nameTyped;
    int oldCount;
    int games;
};

bool ofThisVersion(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const vk::replay::Decoded d = vk::replay::decode(bytes);
    return d.replay && d.replay->gameVersion == VK_VERSION;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_board_seeds DIR\n";
        return 2;
    }
    // A game that beats no hiscore (the header's name is kept), one that
    // beats it and types a name, one whose name is markup, and a run of two
    // games, which the board refuses.
    const Seed seeds[] = {
        {"unnamed.vkr", {11, 0, 0, 0}, 37, "", 999, 1},
        {"named.vkr", {10, 20, 30, 40}, 37, "Ada", 0, 1},
        {"markup.vkr", {9, 0, 0, 0}, 11, "<i>B</i>&", 0, 1},
        {"two_games.vkr", {12, 0, 0, 0}, 37, "Two", 0, 2},
    };
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const Seed& s : seeds) {
        const std::filesystem::path path = dir / s.file;
        if (ofThisVersion(path)) continue;
        const vk::replay::Replay r = vk::test::recordGame(s.seed, s.keyEvery, s.nameTyped, s.oldCount, s.games);
        std::ofstream(path, std::ios::binary) << vk::replay::encode(r);
        std::cout << path.string() << ": " << r.count << " planes, " << vk::replay::encode(r).size() << " bytes\n";
    }
    // The forgeries the board refuses, each a recorded game edited: a
    // refusal that lets one through is found on the fuzzer's first pass.
    const auto edited = [&](const char* file, const char* from, auto edit) {
        const std::filesystem::path path = dir / file;
        if (ofThisVersion(path)) return;
        std::ifstream in(dir / from, std::ios::binary);
        vk::replay::Replay r = *vk::replay::decode(std::string{std::istreambuf_iterator<char>(in), {}}).replay;
        edit(r);
        std::ofstream(path, std::ios::binary) << vk::replay::encode(r);
    };
    edited("claims_more.vkr", "named.vkr", [](vk::replay::Replay& r) { r.count = std::int16_t(r.count + 5); });
    edited("other_name.vkr", "named.vkr", [](vk::replay::Replay& r) { r.name = "Eve"; });
    edited("long_name.vkr", "unnamed.vkr", [](vk::replay::Replay& r) { r.name = "ABCDEFGHIJKLMNOP"; });
    edited("control_name.vkr", "unnamed.vkr", [](vk::replay::Replay& r) { r.name = "A\x1b[2JB"; });
    edited("ten_letters.vkr", "unnamed.vkr", [](vk::replay::Replay& r) { r.name = "ABCDEFGHIJ"; });
    edited("version.vkr", "unnamed.vkr", [](vk::replay::Replay& r) { r.gameVersion = "0.9"; });
    // No key ever pressed and nothing to compare with, for as many reads as
    // a replay may have: the board plays it until they are spent, the
    // slowest refusal of all.
    edited("idle.vkr", "unnamed.vkr", [](vk::replay::Replay& r) {
        r.keys.clear();
        r.checkpoints.clear();
        r.reads = vk::replay::kMaxReads;
    });
    return 0;
}
