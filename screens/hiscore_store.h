// Where a game keeps its hiscore file. Left unset, the game reads and writes
// the file itself (hiscore_file.h); a replay stands here instead, handing a
// watched game the bytes the file held when it was played and keeping its
// saves away from the player's real file, and the recorder stands here to
// write down what the game read.
#pragma once

#include <functional>
#include <string_view>

namespace vk {

class HiscoreStore {
public:
    virtual ~HiscoreStore() = default;
    // As hiscore_file::read: the bytes in chunks until `take` returns false;
    // 0, or the errno-style failure.
    virtual int read(const std::function<bool(std::string_view chunk)>& take) = 0;
    // As hiscore_file::save: the file holds exactly `bytes` afterwards; 0, or
    // the failure.
    virtual int save(std::string_view bytes) = 0;
};

}  // namespace vk
