#include "replay/verify.h"

#include "console/console.h"
#include "game/game.h"
#include "replay/format.h"
#include "replay/playback.h"

namespace vk::replay {

namespace {
// The run went past its limit: the playback is given up there.
struct TooLong {};
}  // namespace

Verdict verify(std::string_view bytes, const Limits& limits) {
    Verdict v;
    Decoded d = decode(bytes);
    if (!d.replay) {
        v.message = d.error.message;
        return v;
    }
    const Replay& r = *d.replay;
    v.gameVersion = r.gameVersion;
    v.name = r.name;
    v.claimedCount = r.count;
    v.date = r.date;
    v.games = r.games;

    Playback playback(r);
    Console console(playback);
    Game game(console);
    bool tooLong = false;
    game.afterPass = [&](Game& g) {
        if (g.con.workTime() > limits.maxWorkTime) {
            tooLong = true;
            throw ProgramEnd{EndKind::Stopped, 0, {}};
        }
    };
    playback.attach(game);
    // The first checkpoint that parts is where the replay stops matching;
    // nothing after it can be believed, so the run ends there.
    playback.onMismatch = [](const std::string&) { throw ProgramEnd{EndKind::Stopped, 0, {}}; };
    runToTheEnd(game);

    v.count = game.s.planesShot;
    v.nameSaved = playback.nameSaved();
    v.passes = playback.passes();
    v.workTime = console.workTime();
    v.status = Verdict::Status::Mismatch;
    // The replay's own version is in the verdict (gameVersion) for the
    // caller to show; the message names the version that played it.
    const std::string version = "this version of the game";
    if (tooLong) {
        const Micros limit = limits.maxWorkTime;
        v.message = "the replay runs longer than a verified replay may (" +
                    (limit % 60'000'000 == 0 ? std::to_string(limit / 60'000'000) + " minutes"
                                             : std::to_string(limit / 1'000'000) + " seconds") +
                    ")";
    } else if (!playback.matched()) {
        v.message = "this replay stops matching " + version + " at " + playback.mismatchClock();
    } else if (!playback.finished() && playback.reads() < r.reads && r.stop == StopRequest::None) {
        v.message = "this replay stops matching " + version + ": the program ended before the replay did";
    } else if (playback.checkpointsMet() != r.checkpoints.size()) {
        v.message = "this replay stops matching " + version + ": the game played " +
                    std::to_string(playback.checkpointsMet()) + " checkpoints of the replay's " +
                    std::to_string(r.checkpoints.size());
    } else if (v.count != r.count) {
        v.message = "the replay claims " + std::to_string(r.count) + " planes, but its game shot down " +
                    std::to_string(v.count);
    } else if (!v.nameSaved.empty() && v.nameSaved != r.name) {
        v.message = "the replay's name is not the one typed in its game";
    } else {
        v.status = Verdict::Status::Matched;
    }
    return v;
}

int exitStatus(const Verdict& v) {
    switch (v.status) {
        case Verdict::Status::Matched: return 0;
        case Verdict::Status::Mismatch: return 1;
        case Verdict::Status::NotAReplay: return 2;
    }
    return 2;
}

}  // namespace vk::replay
