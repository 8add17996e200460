// Verifying a replay: it is played headless with this version's game, and
// what the game did is the answer, not what the replay's header says. Used
// by `vindkampen --verify` and by the hall of fame, which keeps the count
// it saw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace vk::replay {

struct Verdict {
    enum class Status {
        Matched,     // every checkpoint matched, and so did the count
        Mismatch,    // the game played another course than the recorded one
        NotAReplay,  // the bytes are no replay this version can play
    };
    Status status = Status::NotAReplay;
    // Why, for a player: empty when everything matched.
    std::string message;
    // From the header.
    std::string gameVersion;
    std::string name;  // code page 437
    std::int16_t claimedCount = 0;
    std::int64_t date = 0;
    std::uint32_t games = 0;
    // What the game did when it was played.
    std::int16_t count = 0;
    std::string nameSaved;  // the name saved with a new hiscore, if one was
    long passes = 0;
    Micros workTime = 0;  // the machine's own time the run took
};

struct Limits {
    // A replay whose run takes longer than this, in the machine's own time,
    // is given up there: a verifier must finish in bounded time.
    Micros maxWorkTime = 40LL * 60 * 1'000'000;
};

Verdict verify(std::string_view bytes, const Limits& limits = {});

// 0: matched, 1: did not match, 2: not a replay.
int exitStatus(const Verdict& v);

}  // namespace vk::replay
