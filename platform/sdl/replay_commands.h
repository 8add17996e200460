// The command line's replays: reading a replay file (for --replay, a file
// opened from a file manager or dropped on the window) and --verify, which
// plays one headless and says whether it is the game it claims to be.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "replay/format.h"

namespace vk::sdl {

// The bytes of a file, read no further than a replay can be long; nothing
// and `why` (for a player) when it cannot be read.
std::optional<std::string> readReplayBytes(const std::filesystem::path& path, std::string& why);

// A replay file, decoded; nothing and `why` when it is none this game plays
// ("FILE: not a replay of this game", say).
std::optional<replay::Replay> loadReplay(const std::filesystem::path& path, std::string& why);

// --verify FILE: plays it headless and prints, in UTF-8,
//   name: NAME            (empty when no name was typed)
//   count: COUNT          (planes the game shot down when played here; the
//                         replay's claim, said so, when it did not match)
//   checkpoints: all N matched | checkpoints: not matched: WHY
// Returns the exit status: 0 matched, 1 not, 2 not a replay (said on
// standard error).
int verifyCommand(const std::filesystem::path& path);

}  // namespace vk::sdl
