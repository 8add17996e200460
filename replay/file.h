// Reading a replay file: its size is looked at before any byte is read, so
// a file of gigabytes dropped on the window or named on the command line
// costs nothing but the message.
#pragma once

#include <filesystem>

#include "replay/format.h"

namespace vk::replay {

// The file decoded, or why it is no replay (it cannot be read, it is too
// large, or what decode says of its bytes).
Decoded readFile(const std::filesystem::path& path);

}  // namespace vk::replay
