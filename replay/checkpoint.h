// A checkpoint: a short hash of everything a game is at the end of a pass
// (its state, the machine's own time and the picture on the screen), so that
// a playback that takes another course than the recorded game says so at the
// first checkpoint after it parted.
#pragma once

#include <cstdint>

namespace vk {
struct Game;
}

namespace vk::replay {

std::uint16_t stateHash(Game& g);

}  // namespace vk::replay
