// The hiscore file in a browser: a file of emscripten's in-memory file
// system, which the browser keeps in IndexedDB once the program asks it to
// (Console::keepFiles). There is no owner, group, mode or second name to
// keep, and no link to follow, so none of the desktop's care for them is
// carried into the page: a save writes the bytes beside the file and renames
// them into its place, so that the browser never stores half a file.
#include <cerrno>
#include <cstdio>
#include <string>

#include "screens/hiscore_file.h"

namespace vk::hiscore_file {

namespace {

int lastError() { return errno != 0 ? errno : EIO; }

// Beside the file, with a name the program's start clears away if a page
// closed between the two steps of a save left it behind.
std::string besideName(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return file.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".vind.hi.save.tmp";
}

}  // namespace

int read(const std::filesystem::path& path, const std::function<bool(std::string_view chunk)>& take) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return lastError();
    char chunk[4096];
    int error = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n > 0 && !take(std::string_view(chunk, n))) break;
        if (n < sizeof chunk) {
            if (std::ferror(f)) error = lastError();
            break;
        }
    }
    std::fclose(f);
    return error;
}

Saved save(const std::filesystem::path& path, std::string_view bytes) {
    Saved saved{0, SaveWay::Replaced};
    const std::string file = path.native(), beside = besideName(file);
    errno = 0;
    std::FILE* f = std::fopen(beside.c_str(), "wb");
    if (!f) {
        saved.error = lastError();
        return saved;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!written) saved.error = lastError();
    if (std::fclose(f) != 0 && saved.error == 0) saved.error = lastError();
    if (saved.error == 0 && std::rename(beside.c_str(), file.c_str()) != 0) saved.error = lastError();
    if (saved.error != 0) std::remove(beside.c_str());
    return saved;
}

}  // namespace vk::hiscore_file
