// A replay: everything the program read from its host that changes what it
// does, so that the same program plays the same game again on any host. The
// time of day that seeds the random numbers, the keys with the read of the
// keyboard that took each, the host's stop, what the hiscore file held at
// each game start and how its saves went; a header that says whose game it
// is; and short hashes of the game's state at regular intervals, so that a
// playback can tell where it stops matching. docs/replay-format.md gives the
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace vk::replay {

constexpr std::uint8_t kFormat = 1;
// A replay file is small (a minute of play is a few kilobytes at most); one
// beyond this is refused before it is read.
constexpr std::size_t kMaxBytes = 1 << 20;
// The longest a replay can run, in reads of the keyboard: about half an hour
// of passes. A program that is still running when a watched replay's reads
// are spent is ended there.
constexpr std::uint32_t kMaxReads = 4'000'000;

// The fewest passes between two checkpoints a replay may have (an eighth
// of a second of play); the recorder puts 4000 between them.
constexpr std::uint32_t kMinCheckpointPasses = 250;

struct KeyEvent {
    std::uint32_t read = 0;  // the read that took it: 1 is the program's first
    std::string key;         // as pollKey gives it
};

// A stall of the host that the game's clock jumped over.
struct TimeJump {
    Micros moment = 0;  // the console's work time when it was asked
    Micros lost = 0;    // what the clock jumped by
};

// What the game read of the hiscore file at a game start.
struct HiscoreLoad {
    int error = 0;      // 0, or the errno-style failure of the read
    std::string bytes;  // what was read, as far as the game wanted it
};

struct Replay {
    // The header.
    std::string gameVersion;  // the version that recorded it, "1.0"
    std::int64_t date = 0;    // when the game ended: seconds since 1970 UTC
    TimeOfDay seed;           // the time of day the program read
    std::string name;         // code page 437: the name typed at the end, or ""
    std::int16_t count = 0;   // planes shot down when the game ended
    std::uint32_t games = 0;  // the run's games, the last one the replay's
    std::uint32_t reads = 0;  // the replay ends after this many reads
    std::uint32_t checkpointPasses = 4000;

    std::vector<HiscoreLoad> hiscoreLoads;
    std::vector<int> fileResults;  // each save's result, then its keepFiles'
    std::vector<KeyEvent> keys;
    StopRequest stop = StopRequest::None;
    std::uint32_t stopRead = 0;  // the stop came after this many reads
    std::vector<TimeJump> jumps;
    // The state's hash after every checkpointPasses-th main-loop pass.
    std::vector<std::uint16_t> checkpoints;
};

std::string encode(const Replay& replay);

// Why a file is not a replay this program can play, in words for a player.
struct DecodeError {
    // The values stand as they are (a page hands them over as numbers); a new
    // kind goes at the end.
    enum class Kind { NotAReplay, Newer, Damaged, CutShort, TooLarge, Older };
    Kind kind;
    std::string message;
};
struct Decoded {
    std::optional<Replay> replay;
    DecodeError error{DecodeError::Kind::NotAReplay, {}};
};
// Any bytes at all: a bad file is an error with a message, never a crash or
// a read without bound.
Decoded decode(std::string_view bytes);

// CRC-32 (the IEEE polynomial, as zlib and PNG use it).
std::uint32_t crc32(std::string_view bytes);

}  // namespace vk::replay
