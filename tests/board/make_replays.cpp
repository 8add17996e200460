// Writes valid one-game replays for the board's benchmark: one game played
// headless without a new hiscore (so no name is asked), copied with another
// name in each header, so every file is a different replay of that game.
//   vk_board_make_replays DIR N
#include <fstream>
#include <iostream>
#include <string>

#include "board/recorded_game.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vk_board_make_replays DIR N\n";
        return 2;
    }
    vk::replay::Replay game = vk::test::recordGame({11, 0, 0, 0}, 37, "", 999);
    const int n = std::stoi(argv[2]);
    for (int i = 0; i < n; ++i) {
        game.name = "B" + std::to_string(i);
        std::ofstream(std::string(argv[1]) + "/" + std::to_string(i) + ".vkr", std::ios::binary)
            << vk::replay::encode(game);
    }
    std::cout << "count " << game.count << "\n";
    return 0;
}
