// The record of game variables. One instance for the whole run, all zero at
// program start; a game start resets only some of its fields.
#pragma once

#include <cstdint>
#include <string>

namespace vk {

struct GameState {
    std::int16_t planeRow = 0;    // text row of the enemy plane
    std::int16_t planeCol = 0;    // text column of the enemy plane
    std::int16_t bombRow = 0;     // row of the falling bomb; 0: no bomb
    std::int16_t bombCol = 0;     // column of the falling bomb
    std::int16_t bombTick = 0;    // moveBomb calls toward the next bomb step
    std::int16_t gunCol = 0;      // column of the gun's left cell
    std::int16_t armour = 0;      // 100 at a game start, 20 less a hit
    std::int16_t shotRow = 0;     // row of the shot; 0: no shot
    std::int16_t shotCol = 0;     // column of the shot
    std::int16_t planeDir = 0;    // direction code 1..8
    std::int16_t shotTick = 0;    // moveShot calls toward the next shot step
    std::int16_t planesShot = 0;  // planes shot down since the program started
    std::int16_t hiscore = 0;     // the best count, from the hiscore file
    float planeTick = 0.0f;       // passes toward the next plane step
    float dirTick = 0.0f;         // plane steps since the last change of direction
    std::string key;              // the key this pass read
    float gunMoved = 0.0f;        // 2: stepped this pass, 1: settled, 0: never moved
};

}  // namespace vk
