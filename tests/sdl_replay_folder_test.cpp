// The replays a player keeps in replays/ beside the hiscore file: the last 50
// games and every new hiscore, each file whole, and a replay that cannot be
// kept (a full disk, a folder that may not be written) said on standard
// error while the game goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/replay_folder.h"
#include "replay/format.h"
#include "replay/recorder.h"
#include "replay/verify.h"
#include "support/child_process.h"
#include "support/replay_pilot.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using replay::Replay;

// Names in local time: the tests read them in UTC.
class InUtc {
public:
    InUtc() {
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~InUtc() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

Replay aReplay(std::int64_t date, std::int16_t count) {
    Replay r;
    r.gameVersion = "1.0";
    r.date = date;
    r.count = count;
    r.games = 1;
    r.reads = 10;
    r.hiscoreLoads.push_back({0, " 0 \r\n\r\n"});
    r.checkpoints = {1, 2, 3};
    return r;
}

// The files in the folder, by name, each decoded: its date and count.
std::map<std::string, std::pair<std::int64_t, int>> kept(const fs::path& dir) {
    std::map<std::string, std::pair<std::int64_t, int>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const replay::Decoded d = replay::decode(test::readFile(entry.path()));
        out[entry.path().filename().string()] = d.replay ? std::pair{d.replay->date, int(d.replay->count)}
                                                         : std::pair{std::int64_t(-1), -1};
    }
    return out;
}

class ReplayFolderTest : public ::testing::Test {
protected:
    ReplayFolderTest() {
        folder.complain = [this](const std::string& m) { complaints.push_back(m); };
    }
    InUtc utc;
    test::TempDir dir;
    fs::path replays = dir.path() / "replays";
    sdl::ReplayFolder folder{replays};
    std::vector<std::string> complaints;
};

TEST_F(ReplayFolderTest, NamesSortAsTheGamesEndedWithTheCountAndTheHiscoreMark) {
    // 1 800 000 000 s after 1970 is 2027-01-15 08:00:00 UTC.
    EXPECT_EQ(sdl::ReplayFolder::fileName(1'800'000'000, 12, false), "20270115-080000-0012.vkr");
    EXPECT_EQ(sdl::ReplayFolder::fileName(1'800'000'000 + 3661, 7, true), "20270115-090101-0007-hiscore.vkr");
    EXPECT_EQ(folder.keep(aReplay(1'800'000'000, 3), false), replays / "20270115-080000-0003.vkr");
    // A second game in the same second with the same count: a file of its own.
    EXPECT_EQ(folder.keep(aReplay(1'800'000'000, 3), false), replays / "20270115-080000-0003-2.vkr");
    EXPECT_EQ(kept(replays).size(), 2u);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
}

TEST_F(ReplayFolderTest, KeepsTheLastFiftyGamesAndEveryNewHiscoreEachFileWhole) {
    // 70 games a minute and a half apart; every ninth set a new hiscore.
    std::set<std::int64_t> expected;
    std::vector<std::int64_t> ordinary;
    for (int i = 0; i < 70; ++i) {
        const std::int64_t date = 1'800'000'000 + 90 * i;
        const bool hiscore = i % 9 == 0;
        ASSERT_FALSE(folder.keep(aReplay(date, static_cast<std::int16_t>(i)), hiscore).empty()) << "game " << i;
        if (hiscore) expected.insert(date);
        else ordinary.push_back(date);
    }
    expected.insert(ordinary.end() - 50, ordinary.end());
    std::set<std::int64_t> dates;
    int hiscores = 0;
    for (const auto& [name, what] : kept(replays)) {
        EXPECT_NE(what.first, -1) << name << " is no whole replay";
        dates.insert(what.first);
        hiscores += name.find("-hiscore") != std::string::npos;
    }
    EXPECT_EQ(hiscores, 8) << "every new hiscore's replay stays";
    EXPECT_EQ(dates, expected) << "the 50 newest ordinary games and the 8 hiscores, no other";
    EXPECT_TRUE(complaints.empty());
}

TEST_F(ReplayFolderTest, AFileThePlayerPutThereAndTheHiscoresAreNeverRemoved) {
    fs::create_directories(replays);
    test::writeFile(replays / "my best game.vkr.txt", "mine");
    test::writeFile(replays / "notes", "mine");
    for (int i = 0; i < 55; ++i) folder.keep(aReplay(1'800'000'000 + 60 * i, 1), false);
    const auto files = kept(replays);
    EXPECT_EQ(files.count("my best game.vkr.txt"), 1u);
    EXPECT_EQ(files.count("notes"), 1u);
    EXPECT_EQ(files.size(), 52u);
}

TEST_F(ReplayFolderTest, AReplayTooLongToBePlayedIsSaidAndNotKept) {
    // A run of games is recorded whole: one past the longest a replay may
    // run would be refused when watched, so it is not written at all.
    Replay r = aReplay(1'800'000'000, 4);
    r.reads = replay::kMaxReads + 1;
    EXPECT_TRUE(folder.keep(r, true).empty());
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find("cannot keep this game's replay: the run has grown too long for one"), std::string::npos) << complaints[0];
    EXPECT_FALSE(fs::exists(replays / "20270115-080000-0004-hiscore.vkr"));
}

struct WriteFailure {
    int error;
    const char* says;
};

TEST_F(ReplayFolderTest, AFailedWriteIsSaidOnceAndTakesNothingAway) {
    for (int i = 0; i < 50; ++i) folder.keep(aReplay(1'800'000'000 + 60 * i, 1), false);
    const auto before = kept(replays);
    for (const WriteFailure f : {WriteFailure{ENOSPC, "No space left on device"}, WriteFailure{EROFS, "Read-only file system"},
                                 WriteFailure{EACCES, "Permission denied"}, WriteFailure{EFBIG, "File too large"}}) {
        SCOPED_TRACE(f.says);
        complaints.clear();
        folder.write = [&](const fs::path&, std::string_view) { return f.error; };
        // 1 900 000 000 s is 2030-03-17 17:46:40 UTC.
        EXPECT_TRUE(folder.keep(aReplay(1'900'000'000, 9), true).empty());
        ASSERT_EQ(complaints.size(), 1u);
        EXPECT_NE(complaints[0].find("cannot keep this game's replay in " + (replays / "20300317-174640-0009-hiscore.vkr").string()),
                  std::string::npos)
            << complaints[0];
        EXPECT_NE(complaints[0].find(f.says), std::string::npos) << complaints[0];
        EXPECT_NE(complaints[0].find("the game goes on"), std::string::npos) << complaints[0];
        EXPECT_EQ(kept(replays), before) << "a failed replay removes no older one";
    }
}

TEST_F(ReplayFolderTest, AFileInTheFoldersPlaceIsSaid) {
    test::writeFile(replays, "not a folder");
    EXPECT_TRUE(folder.keep(aReplay(1'800'000'000, 1), false).empty());
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find("cannot keep this game's replay"), std::string::npos) << complaints[0];
    EXPECT_EQ(test::readFile(replays), "not a folder");
}

// A whole run of two games recorded as the window records it, into a folder
// on a disk that cannot take a replay: what became of the run.
struct RunOutcome {
    std::string lastWords;
    std::string hiscore;
    std::vector<std::string> complaints;
    std::vector<std::string> files;  // in replays/
};

std::string runTwoGames(const fs::path& gameDir) {
    HeadlessPlatform host({9, 8, 7, 6});
    replay::Recorder recorder(host, "1.0");
    Console console(recorder);
    Game game(console);
    game.hiscorePath = gameDir / "vind.hi";
    sdl::ReplayFolder folder(gameDir / "replays");
    std::string said;
    folder.complain = [&](const std::string& m) { said += m + "\n"; };
    recorder.onGameEnded = [&](const Replay& r, bool newHiscore) { folder.keep(r, newHiscore); };
    test::Pilot pilot;
    pilot.games = 2;
    test::fly(pilot, host, game);
    recorder.attach(game);
    const ProgramEnd end = runToTheEnd(game);
    recorder.programEnded();
    std::string files;
    std::error_code failed;
    for (fs::directory_iterator it(gameDir / "replays", failed), e; !failed && it != e; it.increment(failed))
        files += it->path().filename().string() + " ";
    return "end " + std::to_string(int(end.kind)) + " " + std::to_string(end.status) + "\nwords " +
           console.textScreenUtf8().substr(0, 40) + "\nhiscore " + test::readFile(game.hiscorePath) + "\nsaid\n" + said +
           "files " + files;
}

std::string runOnAGoodDisk(const fs::path& gameDir) {
    test::writeFile(gameDir / "vind.hi", " 2 \r\nOld\r\n");
    return runTwoGames(gameDir);
}

TEST(ReplayFolderRun, OnAGoodDiskBothGamesOfARunAreKeptAndVerify) {
    InUtc utc;
    test::TempDir dir;
    const std::string outcome = runOnAGoodDisk(dir.path());
    EXPECT_NE(outcome.find("words Thank you for playing VINDKAMPEN."), std::string::npos) << outcome;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir.path() / "replays")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 2u) << outcome;
    std::sort(files.begin(), files.end());
    EXPECT_NE(files[0].filename().string().find("-hiscore"), std::string::npos) << "the first game beat a hiscore of 2";
    for (const fs::path& f : files) {
        const replay::Verdict v = replay::verify(test::readFile(f));
        EXPECT_EQ(v.status, replay::Verdict::Status::Matched) << f << ": " << v.message;
        EXPECT_EQ(v.games, f == files[0] ? 1u : 2u) << f;
    }
}

// The disk takes no file longer than 100 bytes (a replay is kilobytes, the
// hiscore file a dozen bytes): the writes fail as on a full disk, and the
// signal that would kill the program for it is ignored.
TEST(ReplayFolderRun, OnAFullDiskTheRunGoesOnAndOnlyTheReplaysAreMissing) {
    InUtc utc;
    test::TempDir dir;
    const std::string good = runOnAGoodDisk(dir.path());
    test::TempDir full;
    test::writeFile(full.path() / "vind.hi", " 2 \r\nOld\r\n");
    const std::string outcome = test::inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("<no file size limit>");
        return runTwoGames(full.path());
    });
    const auto line = [](const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\n" + start);
        return at == std::string::npos ? std::string("<none>") : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // The game went as it goes with room on the disk: the same end, words
    // and hiscore; only the replays are missing, each said.
    EXPECT_EQ(outcome.substr(0, outcome.find('\n')), good.substr(0, good.find('\n'))) << outcome;
    EXPECT_EQ(line(outcome, "words"), line(good, "words")) << outcome;
    EXPECT_EQ(line(outcome, "hiscore"), line(good, "hiscore")) << outcome;
    EXPECT_EQ(line(outcome, "files"), "files ") << "no replay, and no half of one:\n" << outcome;
    std::size_t said = 0;
    for (std::size_t at = 0; (at = outcome.find("cannot keep this game's replay in", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 2u) << outcome;
    EXPECT_NE(outcome.find("File too large (the game goes on)"), std::string::npos) << outcome;
}

// The game's directory may not be written by the player (another's, or on
// a read-only medium): no replays/ folder can be made; the hiscore file,
// writable in its place, is still saved.
TEST(ReplayFolderRun, InADirectoryThePlayerMayNotWriteTheRunGoesOn) {
    InUtc utc;
    test::TempDir dir;
    const fs::path gameDir = dir.path() / "game";
    fs::create_directories(gameDir);
    test::writeFile(gameDir / "vind.hi", " 2 \r\nOld\r\n");
    fs::permissions(gameDir / "vind.hi", fs::perms(0666));
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(gameDir, fs::perms(0555));
    const std::string outcome = test::inChild([&] {
        if (!test::dropPrivileges()) return std::string("<cannot give up the superuser's rights>");
        return runTwoGames(gameDir);
    });
    fs::permissions(gameDir, fs::perms(0755));
    EXPECT_NE(outcome.find("words Thank you for playing VINDKAMPEN."), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("hiscore  2 \r\nOld"), std::string::npos) << "the first game's new hiscore was saved:\n" << outcome;
    EXPECT_NE(outcome.find("cannot make the folder " + (gameDir / "replays").string() + ": Permission denied (the game goes on)"),
              std::string::npos)
        << outcome;
    EXPECT_FALSE(fs::exists(gameDir / "replays"));
}

}  // namespace
}  // namespace vk
