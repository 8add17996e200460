#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/child_process.h"
#include "support/param_names.h"
#include "support/program_end.h"
#include "support/table_bytes.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// ---- The reader, from the file's bytes ----

struct ReadCase {
    const char* what;
    test::TableBytes bytes;
    std::int16_t count;
    const char* error;  // "" when the file loads
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.what; }

class HiscoreReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HiscoreReader, GivesTheCountOrTheFailure) {
    const ReadCase& c = GetParam();
    const HiscoreRead r = parseHiscore(c.bytes());
    EXPECT_EQ(r.error, c.error);
    if (r.error.empty()) {
        EXPECT_EQ(r.count, c.count);
    }
}

// The file arrives in chunks of whatever size the system hands out: a count
// or a line end split between two reads reads the same as a whole one.
TEST_P(HiscoreReader, GivesTheSameInPiecesOfAnySize) {
    const ReadCase& c = GetParam();
    for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4096)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        HiscoreParser parser;
        const std::string bytes = c.bytes();
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const std::string_view chunk = rest.substr(0, piece);
            rest.remove_prefix(chunk.size());
            if (!parser.feed(chunk)) break;
        }
        const HiscoreRead r = parser.result();
        EXPECT_EQ(r.error, c.error);
        if (r.error.empty()) {
            EXPECT_EQ(r.count, c.count);
        }
    }
}

std::string megabyte() { return std::string(1 << 20, 'x'); }

INSTANTIATE_TEST_SUITE_P(
    , HiscoreReader,
    ::testing::Values(
        ReadCase{"count 7 and Eva", " 7 \r\nEva\r\n", 7, ""},
        ReadCase{"an empty name line", " 7 \r\n\r\n", 7, ""},
        ReadCase{"no name line", " 12 \r\n", 0, "Input past end of file"},
        ReadCase{"count without any line end", "12", 0, "Input past end of file"},
        ReadCase{"count ended by a lone CR", " 12 \r", 0, "Input past end of file"},
        ReadCase{"count and a comma, then nothing", "12,", 0, "Input past end of file"},
        ReadCase{"too big", " 40000 \r\nX\r\n", 0, "Overflow"},
        ReadCase{"minus one", "-1 \r\nX\r\n", -1, ""},
        ReadCase{"plus sign", "+5\r\nX\r\n", 5, ""},
        ReadCase{"starts with a letter", "abc\r\nX\r\n", 0, ""},
        ReadCase{"a sign alone", "-\r\nX\r\n", 0, ""},
        ReadCase{"empty first line", "\r\nEva\r\n", 0, ""},
        ReadCase{"empty file", "", 0, "Input past end of file"},
        ReadCase{"blanks only", "   \t  ", 0, "Input past end of file"},
        ReadCase{"a comma after the count", "5,Eva\r\n", 5, ""},
        ReadCase{"blanks, then a comma", "  5  ,Eva\r\n", 5, ""},
        ReadCase{"no final CR LF", " 5 \r\nEva", 5, ""},
        ReadCase{"text after the count on its line", "12 abc\r\n", 12, ""},
        ReadCase{"Unix line ends", "9\nEva\n", 9, ""},
        ReadCase{"leading zeros", "0007\r\nX\r\n", 7, ""},
        ReadCase{"a fraction: only the whole part", "7.9\r\nX\r\n", 7, ""},
        ReadCase{"digits then letters", "12ab\r\nX\r\n", 12, ""},
        ReadCase{"largest", " 32767 \r\nX\r\n", 32767, ""},
        ReadCase{"smallest", "-32768 \r\nX\r\n", -32768, ""},
        ReadCase{"one above the largest", " 32768 \r\nX\r\n", 0, "Overflow"},
        ReadCase{"one below the smallest", "-32769 \r\nX\r\n", 0, "Overflow"},
        ReadCase{"twenty digits", "99999999999999999999\r\nX\r\n", 0, "Overflow"},
        ReadCase{"a megabyte without a line end", megabyte, 0, "Input past end of file"},
        ReadCase{"a megabyte of digits", [] { return std::string(1 << 20, '9'); }, 0, "Overflow"},
        ReadCase{"a megabyte name", [] { return " 3 \r\n" + megabyte(); }, 3, ""},
        ReadCase{"NUL bytes only", "\0\0\0"s, 0, "Input past end of file"},
        ReadCase{"NUL after the count", " 3\0 \r\n\0\r\n"s, 3, ""},
        ReadCase{"NUL as the count", "\0\r\nEva\r\n"s, 0, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return test::testName(row.param.what); });

// ---- The writer's bytes ----

TEST(HiscoreWriter, WritesTheNumberFormatAndCrLfLines) {
    EXPECT_EQ(formatHiscore(7, "Eva"), "\x20\x37\x20\x0D\x0A\x45\x76\x61\x0D\x0A");
    EXPECT_EQ(formatHiscore(7, ""), " 7 \r\n\r\n");
    EXPECT_EQ(formatHiscore(-1, "Bo"), "-1 \r\nBo\r\n");
    EXPECT_EQ(formatHiscore(32767, "\x84"), " 32767 \r\n\x84\r\n");
}

TEST(HiscoreWriter, WhatItWritesReadsBack) {
    for (const std::int16_t count : {std::int16_t(0), std::int16_t(-32768), std::int16_t(32767)}) {
        SCOPED_TRACE(count);
        const HiscoreRead r = parseHiscore(formatHiscore(count, ""));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.count, count);
    }
}

// ---- The file ----

class HiscoreFile : public ::testing::Test {
protected:
    HiscoreFile() {
        g.hiscorePath = dir.path() / "vind.hi";
        con.openGraphicsScreen();
        con.setColour(2);
    }
    // The error stop waits for a key.
    std::optional<ProgramEnd> endOfLoad() {
        platform.typeWhenIdle("x");
        return test::endOf([&] { loadHiscore(g); });
    }
    std::optional<ProgramEnd> endOfSave(const std::string& name) {
        platform.typeWhenIdle("x");
        return test::endOf([&] { saveHiscore(g, name); });
    }
    void expectErrorStop(const std::optional<ProgramEnd>& end, const std::string& message) {
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->kind, EndKind::ErrorStop);
        EXPECT_EQ(end->message, message);
        bool shown = false;
        for (int r = 1; r <= 30; ++r) shown = shown || test::trimmed(test::readRow(con.screen(), r)) == message;
        EXPECT_TRUE(shown) << "the message is on the screen";
    }

    test::TempDir dir;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
};

TEST_F(HiscoreFile, LoadsTheCount) {
    test::writeFile(g.hiscorePath, " 7 \r\nEva\r\n");
    loadHiscore(g);
    EXPECT_EQ(g.s.hiscore, 7);
    EXPECT_EQ(test::readFile(g.hiscorePath), " 7 \r\nEva\r\n") << "reading leaves the file alone";
}

TEST_F(HiscoreFile, MissingFileIsFileNotFound) { expectErrorStop(endOfLoad(), "File not found"); }

TEST_F(HiscoreFile, ReadFailuresStopWithTheirMessages) {
    test::writeFile(g.hiscorePath, " 12 \r\n");
    expectErrorStop(endOfLoad(), "Input past end of file");
}

TEST_F(HiscoreFile, OverflowStops) {
    test::writeFile(g.hiscorePath, " 40000 \r\nX\r\n");
    expectErrorStop(endOfLoad(), "Overflow");
}

TEST_F(HiscoreFile, ADirectoryInItsPlaceStopsWithTheSystemsMessage) {
    fs::create_directory(g.hiscorePath);
    expectErrorStop(endOfLoad(), "Is a directory");
}

// Files of any length, read from the disk: a valid one loads however long
// its blanks, its zeros or its name line are, and a long invalid one ends in
// its own failure, not in one made up by where the reading stopped.
struct LongFile {
    const char* name;
    test::TableBytes bytes;
    const char* outcome;  // the count, or the error stop's message
};

void PrintTo(const LongFile& f, std::ostream* out) { *out << f.name; }

class HiscoreLongFile : public ::testing::TestWithParam<LongFile> {};

TEST_P(HiscoreLongFile, LoadsAsItsBytesSay) {
    const LongFile& f = GetParam();
    test::TempDir dir;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
    g.hiscorePath = dir.path() / "vind.hi";
    test::writeFile(g.hiscorePath, f.bytes());
    platform.typeWhenIdle("x");
    const auto end = test::endOf([&] { loadHiscore(g); });
    const std::string outcome = end ? (end->kind == EndKind::ErrorStop ? end->message : "other end")
                                    : std::to_string(g.s.hiscore);
    EXPECT_EQ(outcome, f.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HiscoreLongFile,
    ::testing::Values(
        LongFile{"blanks_65536", [] { return std::string(65536, ' ') + "5\r\nEva\r\n"; }, "5"},
        LongFile{"blanks_100000", [] { return std::string(100000, ' ') + "5\r\nEva\r\n"; }, "5"},
        LongFile{"tabs_and_blanks_8MB",
                 [] { return std::string(4 << 20, ' ') + std::string(4 << 20, '\t') + "-9 \r\n\r\n"; }, "-9"},
        LongFile{"zeros_100000", [] { return " " + std::string(100000, '0') + "7 \r\nEva\r\n"; }, "7"},
        LongFile{"zeros_after_a_sign_100000", [] { return "-" + std::string(100000, '0') + "32768\r\nX\r\n"; },
                 "-32768"},
        LongFile{"name_line_1MB", [] { return " 3 \r\n" + std::string(1 << 20, 'n') + "\r\n"; }, "3"},
        LongFile{"name_without_line_end_8MB", [] { return " 5 \r\n" + std::string(8 << 20, 'n'); }, "5"},
        LongFile{"letters_after_the_count_1MB", [] { return " 12" + std::string(1 << 20, 'x') + "\r\nX\r\n"; }, "12"},
        LongFile{"blanks_only_100000", [] { return std::string(100000, ' '); }, "Input past end of file"},
        LongFile{"blanks_then_a_count_line_only", [] { return std::string(100000, ' ') + "5\r\n"; },
                 "Input past end of file"},
        LongFile{"zeros_then_too_big", [] { return std::string(100000, '0') + "40000\r\nX\r\n"; }, "Overflow"},
        LongFile{"digits_1MB", [] { return std::string(1 << 20, '9'); }, "Overflow"}),
    test::ByName());

// Something with no length in the file's place: a pipe or a device. What it
// holds at once is read, at most a bounded amount, and it can neither hold
// the game nor make it read without end. Each load runs in a child that an
// alarm ends, so a reader that hangs fails here instead of holding the tests.
std::string loadInChild(const fs::path& file) {
    return test::inChild([&]() -> std::string {
        ::alarm(20);
        HeadlessPlatform platform;
        Console con{platform};
        Game g{con};
        g.hiscorePath = file;
        platform.typeWhenIdle("x");
        const auto end = test::endOf([&] { loadHiscore(g); });
        if (!end) return std::to_string(g.s.hiscore);
        return end->kind == EndKind::ErrorStop ? end->message : "other end";
    });
}

TEST(HiscoreSource, AnEndlessDeviceEndsAsAFileWithoutANameLine) {
    if (!fs::is_character_file("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    EXPECT_EQ(loadInChild("/dev/zero"), "Input past end of file");
}

TEST(HiscoreSource, APipeGivesWhatItHoldsAndNoMore) {
    test::TempDir dir;
    const fs::path fifo = dir.path() / "vind.hi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

    // No one writes to it: it ends at once.
    EXPECT_EQ(loadInChild(fifo), "Input past end of file");

    // A writer that has put a hiscore in it and keeps it open: the hiscore
    // is read, and the reader does not wait for more.
    const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0) << std::strerror(errno);
    const std::string hiscore = " 7 \r\nEva\r\n";
    ASSERT_EQ(::write(held, hiscore.data(), hiscore.size()), static_cast<ssize_t>(hiscore.size()));
    EXPECT_EQ(loadInChild(fifo), "7");

    // A writer that never stops writing blanks.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The pipe is open for reading (held), so this open does not wait,
        // and the writes wait whenever the pipe is full.
        const int out = ::open(fifo.c_str(), O_WRONLY);
        const std::string blanks(4096, ' ');
        while (out >= 0 && ::write(out, blanks.data(), blanks.size()) > 0) {
        }
        ::_exit(0);
    }
    EXPECT_EQ(loadInChild(fifo), "Input past end of file");
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(held);
}

TEST_F(HiscoreFile, SaveWritesTheExactBytesAndNothingElse) {
    test::writeFile(g.hiscorePath, " 3 \r\nA much longer name than the next\r\n");
    g.s.planesShot = 7;
    saveHiscore(g, "Eva");
    EXPECT_EQ(test::readFile(g.hiscorePath), "\x20\x37\x20\x0D\x0A\x45\x76\x61\x0D\x0A");
    EXPECT_EQ(dir.listing(), "vind.hi") << "no temporary file is left behind";
}

// A browser keeps its files in memory until told to store them: a save that
// is not stored for good must not be taken for a saved hiscore.
TEST_F(HiscoreFile, SaveAsksTheHostToKeepTheFileAndStopsWhenItCannot) {
    g.s.planesShot = 2;
    saveHiscore(g, "Eva");
    EXPECT_EQ(platform.filesKept(), 1) << "the host is told once the file is in place";
    EXPECT_EQ(test::readFile(g.hiscorePath), " 2 \r\nEva\r\n");

    platform.failKeepingFiles(EIO);
    g.s.planesShot = 3;
    expectErrorStop(endOfSave("Ulf"), std::strerror(EIO));
}

TEST_F(HiscoreFile, SaveCreatesAMissingFile) {
    g.s.planesShot = 1;
    saveHiscore(g, "");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 1 \r\n\r\n");
}

TEST_F(HiscoreFile, SaveKeepsTheFilesPermissions) {
    test::writeFile(g.hiscorePath, " 3 \r\nX\r\n");
    fs::permissions(g.hiscorePath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    g.s.planesShot = 4;
    saveHiscore(g, "Y");
    EXPECT_EQ(fs::status(g.hiscorePath).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(HiscoreFile, AReadOnlyFileStaysAndStops) {
    test::writeFile(g.hiscorePath, " 3 \r\nOld\r\n");
    fs::permissions(g.hiscorePath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    g.s.planesShot = 9;
    expectErrorStop(endOfSave("New"), "Permission denied");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 3 \r\nOld\r\n");
    EXPECT_EQ(dir.listing(), "vind.hi");
}

// Saves in a child process under the given limits; the child reports how
// the save ended.
std::string saveInChild(const fs::path& file, std::int16_t count, const std::string& name,
                        const std::function<bool()>& limit) {
    return test::inChild([&]() -> std::string {
        if (!limit()) return "<could not set the limit>";
        HeadlessPlatform platform;
        Console con(platform);
        Game g(con);
        g.hiscorePath = file;
        g.s.planesShot = count;
        platform.typeWhenIdle("x");
        const auto end = test::endOf([&] { saveHiscore(g, name); });
        if (!end) return "saved";
        return (end->kind == EndKind::ErrorStop ? "error stop: " : "other end: ") + end->message;
    });
}

TEST_F(HiscoreFile, AWritableFileInAReadOnlyDirectoryIsRewrittenWhereItStands) {
    test::writeFile(g.hiscorePath, " 3 \r\n" + std::string(40, 'O') + "\r\n");
    fs::permissions(g.hiscorePath, fs::perms::all);  // the file itself may be written
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(saveInChild(g.hiscorePath, 9, "New", test::dropPrivileges), "saved");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 9 \r\nNew\r\n");
    EXPECT_EQ(dir.listing(), "vind.hi");
}

TEST_F(HiscoreFile, AReadOnlyDirectoryWithoutTheFileStops) {
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(saveInChild(g.hiscorePath, 9, "New", test::dropPrivileges), "error stop: Permission denied");
    EXPECT_EQ(dir.listing(), "");
}

TEST_F(HiscoreFile, ALinkedHiscoreFileStaysALink) {
    const fs::path real = dir.path() / "scores.txt";
    test::writeFile(real, " 3 \r\nOld\r\n");
    fs::remove(g.hiscorePath);
    fs::create_symlink("scores.txt", g.hiscorePath);
    saveHiscore(g, "New");
    EXPECT_TRUE(fs::is_symlink(g.hiscorePath));
    EXPECT_EQ(test::readFile(real), " 0 \r\nNew\r\n");
}

TEST_F(HiscoreFile, AFullDiskLeavesTheOldFileAndStops) {
    const std::string old = " 3 \r\n" + std::string(100, 'o') + "\r\n";
    test::writeFile(g.hiscorePath, old);
    // No file may grow beyond 8 bytes: the write fails part-way, as on a
    // full disk, and the signal that would kill the program is ignored.
    const auto limit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{8, 8};
        return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    };
    EXPECT_EQ(saveInChild(g.hiscorePath, 9, "A name longer than the limit", limit), "error stop: File too large");
    EXPECT_EQ(test::readFile(g.hiscorePath), old);
    EXPECT_EQ(dir.listing(), "vind.hi");
}

}  // namespace
}  // namespace vk
