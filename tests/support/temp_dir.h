// A fresh directory for one test, removed with everything in it afterwards,
// and whole-file reading and writing for looking at the hiscore file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vk::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The names in the directory, sorted.
    std::string listing() const;

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The file's bytes; "<missing>" when there is no such file.
std::string readFile(const std::filesystem::path& file);

}  // namespace vk::test
