// The replays a player keeps: every game's replay goes into replays/ in the
// game's directory, beside the hiscore file. The last 50 stay, and every one
// that set a new hiscore stays for good. A file is written as the hiscore
// file is (a temporary file beside it, flushed, renamed: a crash leaves the
// whole file or none), and a replay that cannot be kept (a full disk, a
// directory that may not be written, a run so long that its replay would
// outgrow what a replay may hold) is said on standard error and otherwise
// changes nothing: the game goes on.
//
// Names sort by the time the game ended:
//   replays/YYYYMMDD-HHMMSS-COUNT.vkr           (local time, count of planes)
//   replays/YYYYMMDD-HHMMSS-COUNT-hiscore.vkr   a new hiscore: never removed
// with "-2", "-3", ... before the extension for a second game in a second.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "replay/format.h"

namespace vk::sdl {

class ReplayFolder {
public:
    // How many replays of ordinary games stay.
    static constexpr int kKept = 50;

    explicit ReplayFolder(std::filesystem::path dir);

    // Keeps the replay; returns the file it went to, or an empty path when it
    // could not be kept (the message already written to `complain`).
    std::filesystem::path keep(const replay::Replay& r, bool newHiscore);

    // Writes the file whole or not at all: 0, or an errno-style failure.
    // The hiscore file's own save unless a test sets another.
    std::function<int(const std::filesystem::path&, std::string_view)> write;
    // Where a replay that cannot be kept is said: standard error unless set.
    std::function<void(const std::string&)> complain;

    // The file name a replay gets, before a second game of the same second
    // makes it another: YYYYMMDD-HHMMSS-COUNT[-hiscore].vkr.
    static std::string fileName(std::int64_t date, std::int16_t count, bool newHiscore, int nth = 1);

private:
    void prune();
    std::filesystem::path dir_;
};

}  // namespace vk::sdl
