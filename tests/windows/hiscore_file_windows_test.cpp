// The hiscore file's Windows side, run under Wine: what a save leaves on the
// disk in each of its ways, and the failures a player can meet.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "screens/hiscore_file.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using hiscore_file::SaveWay;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder of its own for each test, its name with a letter beyond ASCII as
// a Swedish user's profile folder has; removed afterwards.
class WindowsHiscoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (L"vk-hiscore-R\u00f6r-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()));
        fs::create_directories(dir_);
        file_ = dir_ / "vind.hi";
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_, ignored);
    }
    // The names in the folder, so a left-over temporary file shows.
    std::string names() const {
        std::string all;
        for (const auto& entry : fs::directory_iterator(dir_)) all += entry.path().filename().string() + " ";
        return all;
    }
    std::string read() const {
        std::string got;
        const int error = hiscore_file::read(file_, [&](std::string_view chunk) {
            got += chunk;
            return true;
        });
        EXPECT_EQ(error, 0) << "reading " << file_.string();
        return got;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(WindowsHiscoreFile, ASaveCreatesAMissingFileWithExactlyItsBytes) {
    const hiscore_file::Saved saved = hiscore_file::save(file_, " 8 \r\nEva\r\n");
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.way, SaveWay::Replaced);
    EXPECT_EQ(contents(file_), " 8 \r\nEva\r\n");
    EXPECT_EQ(names(), "vind.hi ");
}

TEST_F(WindowsHiscoreFile, ASaveReplacesALongerFileWholeAndKeepsItHidden) {
    put(file_, " 12 \r\nA much longer name than the next\r\n");
    SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const hiscore_file::Saved saved = hiscore_file::save(file_, " 13 \r\nBo\r\n");
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.way, SaveWay::Replaced);
    EXPECT_EQ(contents(file_), " 13 \r\nBo\r\n") << "the old file's tail must not survive a shorter save";
    EXPECT_TRUE(GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "the hidden mark was lost";
    EXPECT_EQ(names(), "vind.hi ");
}

// A replace would cut the other name off: it keeps the old count.
TEST_F(WindowsHiscoreFile, AHardLinkedFileIsRewrittenInPlaceSoEveryNameSeesTheSave) {
    put(file_, " 12 \r\nA much longer name than the next\r\n");
    const fs::path other = dir_ / "backup.hi";
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), file_.c_str(), nullptr)) << "no hard links here";
    const hiscore_file::Saved saved = hiscore_file::save(file_, " 13 \r\nBo\r\n");
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.way, SaveWay::Rewritten);
    EXPECT_EQ(contents(file_), " 13 \r\nBo\r\n");
    EXPECT_EQ(contents(other), " 13 \r\nBo\r\n") << "the other name of the file still holds the old hiscore";
    EXPECT_EQ(names(), "backup.hi vind.hi ");
}

// In place, a save longer than the old file and one shorter.
TEST_F(WindowsHiscoreFile, AHardLinkedFileGrowsAndShrinksInPlace) {
    put(file_, " 1 \r\nA\r\n");
    const fs::path other = dir_ / "backup.hi";
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), file_.c_str(), nullptr)) << "no hard links here";
    EXPECT_EQ(hiscore_file::save(file_, " 2 \r\nA name longer than the file was\r\n").error, 0);
    EXPECT_EQ(contents(other), " 2 \r\nA name longer than the file was\r\n");
    EXPECT_EQ(hiscore_file::save(file_, " 3 \r\n\r\n").error, 0);
    EXPECT_EQ(contents(other), " 3 \r\n\r\n") << "the longer save's tail survived a shorter one";
}

// Another program holds the file open and will not let it be deleted, but
// lets it be written: a move over it fails, so it is written over instead.
TEST_F(WindowsHiscoreFile, AFileHeldOpenWithoutDeleteSharingIsRewrittenInPlace) {
    put(file_, " 12 \r\nA much longer name than the next\r\n");
    HANDLE held = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const hiscore_file::Saved saved = hiscore_file::save(file_, " 13 \r\nBo\r\n");
    CloseHandle(held);
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.way, SaveWay::Rewritten);
    EXPECT_EQ(contents(file_), " 13 \r\nBo\r\n");
    EXPECT_EQ(names(), "vind.hi ") << "the temporary file was left behind";
}

TEST_F(WindowsHiscoreFile, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    put(file_, " 12 \r\nKeep\r\n");
    SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY);
    const hiscore_file::Saved saved = hiscore_file::save(file_, " 13 \r\nBo\r\n");
    EXPECT_EQ(saved.error, EACCES);
    EXPECT_EQ(contents(file_), " 12 \r\nKeep\r\n");
    EXPECT_EQ(names(), "vind.hi ");
}

TEST_F(WindowsHiscoreFile, AFolderInTheFilesPlaceIsNeitherReadNorReplaced) {
    fs::create_directory(file_);
    EXPECT_EQ(hiscore_file::read(file_, [](std::string_view) { return true; }), EISDIR);
    EXPECT_EQ(hiscore_file::save(file_, " 1 \r\n\r\n").error, EISDIR);
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(WindowsHiscoreFile, AMissingFileReadsAsNotFound) {
    EXPECT_EQ(hiscore_file::read(file_, [](std::string_view) { return true; }), ENOENT);
}

TEST_F(WindowsHiscoreFile, AFileLongerThanAChunkArrivesWholeAndInOrder) {
    std::string bytes = " 7 \r\n";
    for (int i = 0; bytes.size() < 20000; ++i) bytes += std::to_string(i) + ",";
    bytes += "\r\n";
    put(file_, bytes);
    EXPECT_EQ(read(), bytes);
    // The reader may stop early; the rest is not read.
    int chunks = 0;
    EXPECT_EQ(hiscore_file::read(file_, [&](std::string_view) { return ++chunks < 2; }), 0);
    EXPECT_EQ(chunks, 2);
}

}  // namespace
}  // namespace vk
