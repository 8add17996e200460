// Watching a replay in the game's window: the recorded game plays again as
// it was played, at a speed the watcher picks, and nothing of it is written
// (no hiscore file, no replay). The watcher's keys:
//   Space           pause, and go on
//   Up, Right, +    faster; Down, Left, -  slower: ¼×, ½×, 1×, 2×, 4×, 8×,
//                   and as fast as possible
//   Home            from the start again
//   Esc             stop watching (so does closing the window)
// The window's title says whose game it is, its count and the speed. At the
// replay's end its last picture stays until Esc or Home. A replay dropped on
// the window meanwhile is watched in its place.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/sdl/window.h"
#include "replay/format.h"

namespace vk::sdl {

// The speeds, slowest first: how many times real time the game runs at, in
// quarters; 0 is as fast as possible.
constexpr int kSpeedQuarters[] = {1, 2, 4, 8, 16, 32, 0};
constexpr int kNormalSpeed = 2;  // 1×

// The window's title while a replay plays: "VINDKAMPEN replay: NAME, COUNT
// planes, SPEED", the name "a game" when none was typed, and "paused (…)" or
// "the end" in the speed's place when so.
std::string watchTitle(const replay::Replay& r, int speed, bool paused, bool ended);

// Plays `first` in the window, and the replays dropped on it after, until
// the watcher stops. `dropped` hands over the replay of the last drop the
// window's onDrop accepted, if any.
// Returns the host's stop that ended the watching (a closed window, a
// signal), or None when the watcher pressed Esc.
StopRequest watch(Window& window, replay::Replay first, const std::function<std::optional<replay::Replay>()>& dropped);

}  // namespace vk::sdl
