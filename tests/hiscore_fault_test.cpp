// The hiscore file under faults while it is saved: a disk that fills at
// every byte of the new file, whether it replaces the old one or rewrites
// it, a place the player may not write, the whole
// program meeting such a failure at the game-over screen, and the process
// killed at random moments of the save. Whatever happens, the old file or
// the new one is there whole, never a mixture and never an empty file, and
// every failure ends in the error stop with the system's message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <random>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/child_process.h"
#include "support/param_names.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

namespace fs = std::filesystem;

const std::string kOld = formatHiscore(3, "Old name");
const std::string kNew = formatHiscore(12345, std::string(200, 'N'));

// A disk with room for `bytes` more bytes per file: writing past it fails
// with EFBIG, as a full disk fails with ENOSPC, and the signal that would
// kill the program for it is ignored.
std::function<bool()> diskRoomFor(rlim_t bytes) {
    return [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
}

// Saves kNew in a child under the given conditions; how the save ended.
std::string saveInChild(const fs::path& file, const std::function<bool()>& conditions) {
    return test::inChild([&]() -> std::string {
        if (!conditions()) return "<could not set the conditions>";
        HeadlessPlatform platform;
        Console con(platform);
        Game g(con);
        g.hiscorePath = file;
        g.s.planesShot = 12345;
        platform.typeWhenIdle("x");
        const auto end = test::endOf([&] { saveHiscore(g, std::string(200, 'N')); });
        if (!end) return "saved";
        return (end->kind == EndKind::ErrorStop ? "error stop: " : "other end: ") + end->message;
    });
}

class HiscoreFault : public ::testing::Test {
protected:
    HiscoreFault() { test::writeFile(file, kOld); }
    test::TempDir dir;
    fs::path file = dir.path() / "vind.hi";
};

TEST_F(HiscoreFault, ADiskFullAtAnyByteLeavesTheOldFileWholeAndStops) {
    for (rlim_t room = 0; room <= kNew.size() + 1; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(kNew.size()) + " bytes");
        const std::string outcome = saveInChild(file, diskRoomFor(room));
        if (room < kNew.size()) {
            EXPECT_EQ(outcome, "error stop: File too large");
            EXPECT_EQ(test::readFile(file), kOld);
        } else {
            EXPECT_EQ(outcome, "saved");
            EXPECT_EQ(test::readFile(file), kNew);
            test::writeFile(file, kOld);
        }
        EXPECT_EQ(dir.listing(), "vind.hi");
    }
}

// A file with a second name is rewritten where it stands, so both names
// see the new bytes. The part beyond the old end goes first: a disk that
// fills at any byte of it leaves the old file whole under both names, cut
// back to its old length. (The limit here counts from the file's start, so
// only a longer new file shows a real full disk: overwriting bytes the file
// already has needs no room on an ordinary disk.)
TEST_F(HiscoreFault, ADiskFullAtAnyByteOfARewriteLeavesTheOldFileWholeAndStops) {
    const fs::path other = dir.path() / "backup.hi";
    fs::create_hard_link(file, other);
    ASSERT_GT(kNew.size(), kOld.size());
    for (rlim_t room = 0; room <= kNew.size() + 1; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(kNew.size()) + " bytes");
        const std::string outcome = saveInChild(file, diskRoomFor(room));
        if (room < kNew.size()) {
            EXPECT_EQ(outcome, "error stop: File too large");
            EXPECT_EQ(test::readFile(file), kOld);
        } else {
            EXPECT_EQ(outcome, "saved");
            EXPECT_EQ(test::readFile(file), kNew);
            EXPECT_EQ(test::readFile(other), kNew) << "the file was rewritten, not replaced";
            test::writeFile(file, kOld);
        }
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        EXPECT_EQ(dir.listing(), "backup.hi vind.hi");
    }
}

// The whole program: a beaten hiscore at the end of a game, a name typed,
// and the save fails. The error stop shows the system's message on the
// game-over screen and waits for a key; the old file stays.
struct ProgramFault {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> arrange;
    std::function<bool()> conditions;  // in the child, before the program starts
    const char* message;
};

void PrintTo(const ProgramFault& fault, std::ostream* out) { *out << fault.name; }

class ProgramSaveFault : public ::testing::TestWithParam<ProgramFault> {};

TEST_P(ProgramSaveFault, StopsWithTheSystemsMessage) {
    const ProgramFault& fault = GetParam();
    test::TempDir dir;
    const fs::path file = dir.path() / "vind.hi";
    test::writeFile(file, formatHiscore(-1, "Nobody yet"));
    fault.arrange(dir.path(), file);
    const std::string old = test::readFile(file);
    const std::string outcome = test::inChild([&]() -> std::string {
        if (!fault.conditions()) return "<could not set the conditions>";
        HeadlessPlatform platform;
        Console con(platform);
        Game g(con);
        g.hiscorePath = file;
        // The title, the mission, then the game runs its minute: no plane is
        // shot, and 0 beats the stored -1. Then the name, then a key at the
        // error stop.
        // No bomb falls in this game: the gun stands still for its minute.
        g.afterPass = [](Game& game) { game.s.bombRow = 0; };
        int waits = 0;
        std::string screen;
        platform.onIdle = [&] {
            ++waits;
            if (waits == 1) platform.typeWhenIdle(" ");
            if (waits == 2) platform.typeTextWhenIdle("\r");
            if (waits == 3) platform.typeTextWhenIdle("Eva\r");
            if (waits == 4) {
                for (int r = 1; r <= 12; ++r) screen += test::trimmed(test::readRow(con.screen(), r)) + "|";
                platform.typeWhenIdle("k");
            }
        };
        const auto end = test::endOf([&] { runProgram(g); });
        if (!end) return "no end";
        return std::string(end->kind == EndKind::ErrorStop ? "error stop " : "other end ") +
               std::to_string(end->status) + ": " + end->message + " / " + screen;
    });
    const std::string m = fault.message;
    std::string rows;
    for (const std::string& row : {std::string("You shot down 0 planes."), std::string(),
                                   std::string("Congratulations, you have beaten the hiscore!"),
                                   std::string("Name(max 10 characters):Eva"), std::string(), m, std::string(),
                                   std::string("Hit any key to return to system"), std::string(), std::string(),
                                   std::string(), std::string()})
        rows += row + "|";
    EXPECT_EQ(outcome, "error stop 1: " + m + " / " + rows);
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_EQ(dir.listing(), "vind.hi");
}

const auto kNoChange = [](const fs::path&, const fs::path&) {};
// Only the file is protected: the directory is open to everyone.
const auto kReadOnlyFile = [](const fs::path& dir, const fs::path& file) {
    fs::permissions(dir, fs::perms::all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
};
// Both the file and the directory it lies in are protected.
const auto kReadOnlyDirectory = [](const fs::path& dir, const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
};

// A file the player may write in a directory the player may not: it is
// rewritten where it stands. Its old bytes are fewer than the new ones, so
// the disk fills beyond its old end.
const auto kRewrittenInPlace = [](const fs::path& dir, const fs::path& file) {
    test::writeFile(file, formatHiscore(-1, ""));
    fs::permissions(file, fs::perms::all);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
};

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramSaveFault,
    ::testing::Values(ProgramFault{"FullDisk", kNoChange, diskRoomFor(6), "File too large"},
                      ProgramFault{"FullDiskWhileRewritten", kRewrittenInPlace,
                                   [] { return test::dropPrivileges() && diskRoomFor(8)(); }, "File too large"},
                      // The superuser may write anywhere: the child becomes
                      // an ordinary user first.
                      ProgramFault{"ReadOnlyFile", kReadOnlyFile, test::dropPrivileges, "Permission denied"},
                      ProgramFault{"ReadOnlyDirectory", kReadOnlyDirectory, test::dropPrivileges,
                                   "Permission denied"}),
    test::ByName());

// The process killed at a random moment of the save, many times over: each
// time the file is the old one or the new one, whole. A killed save may
// leave its temporary file behind; it is never the hiscore file.
TEST_F(HiscoreFault, AKillAtAnyMomentOfTheSaveLeavesTheOldFileOrTheNewOne) {
    const char* env = std::getenv("VK_KILL_ROUNDS");
    const int rounds = env && *env ? std::atoi(env) : 300;
    HeadlessPlatform platform;
    Console con(platform);
    Game g(con);
    g.hiscorePath = file;
    g.s.planesShot = 12345;
    const std::string name(200, 'N');
    using Clock = std::chrono::steady_clock;

    // One save in a fresh child, killed after `delay` (never, if negative);
    // how long the child lived.
    const auto saveAndKill = [&](std::chrono::nanoseconds delay) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                saveHiscore(g, name);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        if (delay.count() >= 0) {
            while (Clock::now() - start < delay) {
            }
            ::kill(pid, SIGKILL);
        }
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        return Clock::now() - start;
    };

    // How long a whole save takes here, from the fork to the child's end.
    Clock::duration whole{};
    for (int i = 0; i < 5; ++i) {
        test::writeFile(file, kOld);
        whole = std::max(whole, saveAndKill(std::chrono::nanoseconds(-1)));
        ASSERT_EQ(test::readFile(file), kNew);
    }

    std::mt19937 rng(1234);
    std::uniform_int_distribution<long> moment(0, std::chrono::duration_cast<std::chrono::nanoseconds>(whole).count() * 3 / 2);
    int oldSurvived = 0, newSurvived = 0, leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::writeFile(file, kOld);
        saveAndKill(std::chrono::nanoseconds(moment(rng)));
        const std::string now = test::readFile(file);
        if (now == kOld)
            ++oldSurvived;
        else if (now == kNew)
            ++newSurvived;
        else
            ADD_FAILURE() << "the hiscore file after a kill: " << now.size() << " bytes: " << now;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != "vind.hi") {
                ++leftovers;
                fs::remove(entry.path());
            }
    }
    std::cout << rounds << " saves killed at random moments (a whole save takes "
              << std::chrono::duration_cast<std::chrono::microseconds>(whole).count() << " us): the old file survived "
              << oldSurvived << " times, the new one " << newSurvived << " times; " << leftovers
              << " temporary files left behind\n";
    // The kills fell on both sides of the moment the new file takes the
    // old one's place.
    EXPECT_GT(oldSurvived, 0);
    EXPECT_GT(newSurvived, 0);
}

}  // namespace
}  // namespace vk
