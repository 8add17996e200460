/*
 * Passes the console's calls on to the host and appends what comes back to replay_, the one record
 * of the whole run. pump numbers the reads, and keys and stops are filed under those numbers. The
 * nested Store notes hiscore reads and saves, and takes a read as the start of a game. gameEnded
 * hands out a stamped copy while replay_ goes on growing.
 */
#include "replay/recorder.h"

#include <ctime>
#include <utility>

#include "game/game.h"
#include "replay/checkpoint.h"
#include "screens/hiscore_file.h"
#include "screens/screens.h"

namespace vk::replay {

namespace {
// A hiscore file is a dozen bytes; one whose count line runs longer than
// this is not worth a replay that large.
constexpr std::size_t kMaxRecordedHiscore = 4096;
}  // namespace

class Recorder::Store : public HiscoreStore {
public:
    Store(Recorder& r, HiscoreStore* inner, std::filesystem::path path)
        : r_(r), inner_(inner), path_(std::move(path)) {}

    // gameEnded runs before anything is reset, since it still needs the finished game's name, save
    // flag and record.
    int read(const std::function<bool(std::string_view)>& take) override {
        // Each read is a game start: the game before it has ended.
        if (!r_.replay_.hiscoreLoads.empty()) r_.gameEnded();
        HiscoreLoad load;
        // The game gets the chunk whatever its size; with 4000 bytes kept, a chunk of 200 would
        // pass 4096, so it is left out of the record and faithful_ goes false for good.
        const auto note = [&](std::string_view chunk) {
            if (load.bytes.size() + chunk.size() <= kMaxRecordedHiscore) load.bytes.append(chunk);
            else r_.faithful_ = false;
            return take(chunk);
        };
        load.error = inner_ ? inner_->read(note) : hiscore_file::read(path_, note);
        if (load.error != 0) load.bytes.clear();
        r_.replay_.hiscoreLoads.push_back(std::move(load));
        ++r_.replay_.games;
        r_.savedThisGame_ = false;
        r_.typedName_.clear();
        return r_.replay_.hiscoreLoads.back().error;
    }

    int save(std::string_view bytes) override {
        const int error = inner_ ? inner_->save(bytes) : hiscore_file::save(path_, bytes).error;
        r_.replay_.fileResults.push_back(error);
        if (error == 0) r_.savedThisGame_ = true;
        r_.typedName_ = nameInHiscore(bytes);
        return error;
    }

private:
    Recorder& r_;
    HiscoreStore* inner_;
    std::filesystem::path path_;
};

Recorder::Recorder(Platform& host, std::string gameVersion) : host_(host) {
    replay_.gameVersion = std::move(gameVersion);
    untilCheckpoint_ = replay_.checkpointPasses;
    date = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

Recorder::~Recorder() = default;

void Recorder::attach(Game& g) {
    game_ = &g;
    // The new store takes the game's current one before the next line replaces it; the other way
    // round it would forward to itself.
    store_ = std::make_unique<Store>(*this, g.hiscoreStore, g.hiscorePath);
    g.hiscoreStore = store_.get();
    auto before = std::move(g.afterPass);
    g.afterPass = [this, before = std::move(before)](Game& game) {
        // A count down, not a division: this runs in every pass.
        if (--untilCheckpoint_ == 0) {
            untilCheckpoint_ = replay_.checkpointPasses;
            replay_.checkpoints.push_back(stateHash(game));
        }
        if (before) before(game);
    };
}

void Recorder::pump(Input& into) {
    // into may already hold keys from earlier reads, so only those added past this mark are
    // recorded.
    const std::size_t before = into.keys.size();
    host_.pump(into);
    ++replay_.reads;
    for (std::size_t i = before; i < into.keys.size(); ++i) replay_.keys.push_back({replay_.reads, into.keys[i]});
    noteStop(into.stop);
}

Looked Recorder::look() {
    const Looked looked = host_.look();
    noteStop(looked.stop);
    return looked;
}

// Only the first stop is kept: one that arrives in the seventh pump gets stopRead 7, and later
// ones change nothing.
void Recorder::noteStop(StopRequest stop) {
    if (stop == StopRequest::None || replay_.stop != StopRequest::None) return;
    replay_.stop = stop;
    replay_.stopRead = replay_.reads;
}

Micros Recorder::timeLost(Micros moment, Micros late) {
    const Micros lost = host_.timeLost(moment, late);
    if (lost != 0) replay_.jumps.push_back({moment, lost});
    return lost;
}

TimeOfDay Recorder::timeOfDay() {
    // The program sees one time of day, the one the replay keeps.
    if (!haveSeed_) {
        replay_.seed = host_.timeOfDay();
        haveSeed_ = true;
    }
    return replay_.seed;
}

int Recorder::keepFiles() {
    const int error = host_.keepFiles();
    replay_.fileResults.push_back(error);
    return error;
}

void Recorder::gameEnded() {
    if (!faithful_ || !onGameEnded || game_ == nullptr) return;
    // A copy, so the header fields set here stay out of the running record.
    Replay r = replay_;
    r.date = date();
    r.count = game_->s.planesShot;
    r.name = typedName_;
    onGameEnded(r, savedThisGame_);
}

void Recorder::programEnded() {
    // Without a hiscore read no game has begun; ended_ keeps a second call from handing the last
    // game over twice.
    if (ended_ || replay_.hiscoreLoads.empty()) return;
    ended_ = true;
    gameEnded();
}

}  // namespace vk::replay
