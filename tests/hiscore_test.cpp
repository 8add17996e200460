#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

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
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// ---- The reader, from the file's bytes ----

struct ReadCase {
    const char* what;
    std::string bytes;
    std::int16_t count;
    const char* error;  // "" when the file loads
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.what; }

class HiscoreReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HiscoreReader, GivesTheCountOrTheFailure) {
    const ReadCase& c = GetParam();
    const HiscoreRead r = parseHiscore(c.bytes);
    EXPECT_EQ(r.error, c.error);
    if (r.error.empty()) {
        EXPECT_EQ(r.count, c.count);
    }
}

const std::string kMegabyte(1 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, HiscoreReader,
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
        ReadCase{"a megabyte without a line end", kMegabyte, 0, "Input past end of file"},
        ReadCase{"a megabyte of digits", std::string(1 << 20, '9'), 0, "Overflow"},
        ReadCase{"a megabyte name", " 3 \r\n" + kMegabyte, 3, ""},
        ReadCase{"NUL bytes only", "\0\0\0"s, 0, "Input past end of file"},
        ReadCase{"NUL after the count", " 3\0 \r\n\0\r\n"s, 3, ""},
        ReadCase{"NUL as the count", "\0\r\nEva\r\n"s, 0, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return "case" + std::to_string(param.index); });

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

TEST_F(HiscoreFile, HugeFilesAreReadOnlyAsFarAsNeeded) {
    // A short count line and a name line of many megabytes loads; a file of
    // many megabytes without a line end ends as a file without a name line.
    test::writeFile(g.hiscorePath, " 5 \r\n" + std::string(8 << 20, 'n'));
    loadHiscore(g);
    EXPECT_EQ(g.s.hiscore, 5);
    test::writeFile(g.hiscorePath, std::string(8 << 20, ' ') + "5\r\nEva\r\n");
    expectErrorStop(endOfLoad(), "Input past end of file");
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
