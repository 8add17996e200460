/*
 * Answers the console's calls from a Replay, moving one cursor forward through each recorded list.
 * pump advances the read count that decides which keys and stop are due, and look peeks at the
 * same state without moving it. The nested Store serves the hiscore file from these cursors, and
 * attach hooks the game's passes so that its state hash is checked at intervals.
 */
#include "replay/playback.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "game/game.h"
#include "replay/checkpoint.h"
#include "screens/screens.h"

namespace vk::replay {

class Playback::Store : public HiscoreStore {
public:
    explicit Store(Playback& p) : p_(p) {}

    int read(const std::function<bool(std::string_view)>& take) override {
        const auto& loads = p_.replay_.hiscoreLoads;
        // A game start the record does not have (the replay ends as it
        // begins) reads what the last one read.
        if (loads.empty()) return ENOENT;
        // Past the end the last load repeats: with two loads, a third read has nextLoad_ 2 and
        // min(2, 1) picks index 1.
        const HiscoreLoad& load = loads[std::min(p_.nextLoad_, loads.size() - 1)];
        ++p_.nextLoad_;
        if (load.error != 0) return load.error;
        if (!load.bytes.empty()) take(load.bytes);
        return 0;
    }

    int save(std::string_view bytes) override {
        p_.nameSaved_ = nameInHiscore(bytes);
        return p_.nextResult();
    }

private:
    Playback& p_;
};

Playback::Playback(Replay replay)
    : replay_(std::move(replay)), store_(std::make_unique<Store>(*this)), untilCheckpoint_(replay_.checkpointPasses) {}

Playback::~Playback() = default;

void Playback::attach(Game& g) {
    g.hiscoreStore = store_.get();
    auto before = std::move(g.afterPass);
    g.afterPass = [this, before = std::move(before)](Game& game) {
        // A count down, not a division: this runs in every pass.
        ++passes_;
        if (--untilCheckpoint_ == 0) {
            untilCheckpoint_ = replay_.checkpointPasses;
            checkpoint(game);
        }
        if (before) before(game);
    };
}

void Playback::checkpoint(Game& g) {
    // A checkpoint beyond the recorded ones is a mismatch too; after the first mismatch they are
    // only counted.
    const std::size_t i = checkpointsMet_++;
    if (mismatch_) return;
    if (i < replay_.checkpoints.size() && replay_.checkpoints[i] == stateHash(g)) return;
    mismatch_ = true;
    mismatchClock_ = g.con.readClock();
    if (onMismatch) onMismatch(mismatchClock_);
}

// Saves and keepFiles draw from this one list, so their calls must come in the recorded order;
// past its end the result is 0.
int Playback::nextResult() {
    const auto& results = replay_.fileResults;
    return nextResult_ < results.size() ? results[nextResult_++] : 0;
}

StopRequest Playback::stopDue() const {
    if (replay_.stop != StopRequest::None && reads_ >= replay_.stopRead) return replay_.stop;
    return StopRequest::None;
}

void Playback::pump(Input& into) {
    if (reads_ >= replay_.reads) {
        // The record is spent: the program ends here.
        finished_ = true;
        into.stop = StopRequest::WindowClosed;
        return;
    }
    // Counted before the keys are handed out, so a key recorded at read 3 arrives in the third
    // pump.
    ++reads_;
    while (nextKey_ < replay_.keys.size() && replay_.keys[nextKey_].read <= reads_)
        into.keys.push_back(replay_.keys[nextKey_++].key);
    into.stop = stopDue();
}

Looked Playback::look() {
    // The pump still to come is reads_ + 1: after two pumps, a key at read 3 is next.
    const bool keyNext = nextKey_ < replay_.keys.size() && replay_.keys[nextKey_].read == reads_ + 1;
    return {keyNext, stopDue()};
}

int Playback::keepFiles() { return nextResult(); }

Micros Playback::timeLost(Micros moment, Micros) {
    // The recorded stalls, each at its moment; this machine's own lag (none:
    // its time is virtual) does not count.
    const auto& jumps = replay_.jumps;
    while (nextJump_ < jumps.size() && jumps[nextJump_].moment < moment) ++nextJump_;
    // Each entry is used up once, so two jumps at one moment answer two calls.
    if (nextJump_ < jumps.size() && jumps[nextJump_].moment == moment) return jumps[nextJump_++].lost;
    return 0;
}

void Playback::advanceTo(Micros deadline) {
    if (deadline <= now_) return;
    if (onTimePasses) onTimePasses(now_, deadline);
    now_ = deadline;
}

}  // namespace vk::replay
