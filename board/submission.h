// What a submitted replay is worth: played headless with this version's
// game, it becomes an entry with the count the game shot, or a refusal that
// says why with the HTTP status to answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "replay/verify.h"

namespace vk::board {

struct Refusal {
    int status = 0;
    std::string error;    // a short word for programs: "mismatch", "not_a_replay"
    std::string message;  // for the player
};

struct Checked {
    std::optional<Entry> entry;
    Refusal refusal;
    replay::Verdict verdict;
};

// `now`: the server's time of receipt, the entry's date.
Checked check(std::string_view bytes, std::int64_t now, std::int64_t maxWorkTimeMicros);

std::string sha256Hex(std::string_view bytes);

// A name as the game allows it: at most 10 characters of code page 437,
// none of them a control character (bytes below 32 and 127, which a page
// or a terminal could take for something else).
bool nameAllowed(std::string_view cp437);

}  // namespace vk::board
