// Replays recorded from whole runs of the program on the headless machine
// and played back: the same game, read for read, and a verdict that says
// where a replay stops matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "replay/format.h"
#include "replay/playback.h"
#include "replay/recorder.h"
#include "replay/verify.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using replay::Replay;
using replay::Verdict;

const std::string kLeft = keys::scan(keys::kLeft);
const std::string kRight = keys::scan(keys::kRight);

// A host whose frames come when it says, as a browser's do: the console
// takes another path through its frames and sleeps there, which must not
// change the game.
class PacedHost : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    bool pacesFrames() const override { return true; }
    bool frameWanted() override { return ++asked_ % 3 == 0; }

private:
    long asked_ = 0;
};

struct Recorded {
    std::vector<Replay> replays;
    std::vector<bool> newHiscore;
    std::string lastWords;
    std::int16_t planesShot = 0;
};

// A whole run: the title, the mission taken, games played by a pilot who
// goes under the plane and fires (every `keyEvery` passes a key), names
// typed with å ä ö when the hiscore falls, another game `games - 1` times.
Recorded recordRun(HeadlessPlatform& host, const test::TempDir& dir, int games, int keyEvery) {
    Recorded out;
    replay::Recorder recorder(host, VK_VERSION);
    recorder.date = [] { return std::int64_t(1'800'000'000); };
    recorder.onGameEnded = [&](const Replay& r, bool beaten) {
        out.replays.push_back(r);
        out.newHiscore.push_back(beaten);
    };
    Console console(recorder);
    Game game(console);
    game.hiscorePath = dir.path() / "vind.hi";
    long pass = 0;
    game.afterPass = [&](Game& g) {
        if (++pass % keyEvery != 0) return;
        const GameState& s = g.s;
        // A bomb on its way to the gun: out from under it first.
        if (s.bombRow > 0 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2)
            host.press(s.bombCol > s.gunCol || s.gunCol > 17 ? kLeft : kRight);
        else if (s.gunCol + 1 < s.planeCol) host.press(kRight);
        else if (s.gunCol > s.planeCol) host.press(kLeft);
        else host.press(" ");
    };
    int gamesPlayed = 0;
    host.onIdle = [&] {
        const Screen& screen = console.screen();
        const std::string prompt = test::readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        if (prompt.find("play again") != std::string::npos)
            host.typeTextWhenIdle(++gamesPlayed < games ? "y\r" : "n\r");
        else if (prompt.find("Name") != std::string::npos)
            host.typeTextWhenIdle("\x86\x84\x94 Lind\r");  // "åäö Lind"
        else
            host.typeTextWhenIdle("\r");
    };
    recorder.attach(game);
    runToTheEnd(game);
    recorder.programEnded();
    out.planesShot = game.s.planesShot;
    out.lastWords = console.textScreenUtf8();
    return out;
}

TEST(Replay, EveryGameOfARunPlaysBackTheSameAndVerifies) {
    test::TempDir dir;
    test::writeFile(dir.path() / "vind.hi", " 3 \r\nOld\r\n");
    HeadlessPlatform host({10, 20, 30, 40});
    const Recorded run = recordRun(host, dir, 2, 37);
    ASSERT_EQ(run.replays.size(), 2u) << "a replay for each of the two games; the run ended with:\n" << run.lastWords;
    for (std::size_t i = 0; i < run.replays.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i + 1));
        const Replay& r = run.replays[i];
        EXPECT_EQ(r.games, i + 1);
        EXPECT_GT(r.checkpoints.size(), 20u) << "a minute of play has a checkpoint every two seconds";
        const std::string bytes = replay::encode(r);
        const Verdict v = replay::verify(bytes);
        EXPECT_EQ(v.status, Verdict::Status::Matched) << v.message;
        EXPECT_EQ(v.count, r.count);
        EXPECT_GT(v.count, 3) << "the pilot beats a hiscore of 3";
    }
    EXPECT_EQ(run.replays.back().count, run.planesShot);
    EXPECT_TRUE(run.newHiscore[0]);
    EXPECT_EQ(run.replays[0].name, "\x86\x84\x94 Lind");
}

TEST(Replay, ARunOnAHostThatPacesItsFramesPlaysTheSameHeadless) {
    test::TempDir dir;
    test::writeFile(dir.path() / "vind.hi", " 0 \r\n\r\n");
    PacedHost host({7, 0, 0, 0});
    const Recorded run = recordRun(host, dir, 1, 11);
    ASSERT_EQ(run.replays.size(), 1u);
    const Verdict v = replay::verify(replay::encode(run.replays[0]));
    EXPECT_EQ(v.status, Verdict::Status::Matched) << v.message;
    EXPECT_EQ(v.count, run.planesShot);
}

// A host that stalls now and then (a dragged window): the clock jumps over
// each stall, and the replay gives the playback the same jumps.
class StallingHost : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void pump(Input& into) override {
        if (++pumps_ % 9000 == 0) advance(700'000 + pumps_ % 7 * 1000);
        HeadlessPlatform::pump(into);
    }

private:
    long pumps_ = 0;
};

TEST(Replay, AGameWithStallsOfTheHostPlaysBackWithTheSameClock) {
    test::TempDir dir;
    test::writeFile(dir.path() / "vind.hi", " 0 \r\n\r\n");
    StallingHost host({21, 5, 0, 0});
    const Recorded run = recordRun(host, dir, 1, 23);
    ASSERT_EQ(run.replays.size(), 1u);
    const Replay& r = run.replays[0];
    EXPECT_GE(r.jumps.size(), 5u) << "the stalls of the host are in the replay";
    const Verdict v = replay::verify(replay::encode(r));
    EXPECT_EQ(v.status, Verdict::Status::Matched) << v.message;
    EXPECT_EQ(v.count, run.planesShot);
    // Without its stalls the same keys play another game: the clock ends it
    // at another pass.
    Replay noStalls = r;
    noStalls.jumps.clear();
    const Verdict other = replay::verify(replay::encode(noStalls));
    EXPECT_EQ(other.status, Verdict::Status::Mismatch);
}

}  // namespace
}  // namespace vk
