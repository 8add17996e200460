// The hiscore file on the host's file system: reading it in chunks and
// saving it whole. What the bytes mean, and which failure ends the program
// with which message, is the hiscore's own (hiscore.cpp); this is only the
// operating system's side, one implementation per kind of host
// (hiscore_file_posix.cpp, hiscore_file_windows.cpp).
//
// Failures are errno-style numbers from <cerrno> (0 for none), whatever the
// host reports them as, so that the message can be made the same way on
// every host: ENOENT for a missing file, EACCES for a file or directory that
// may not be written, ENOSPC or EFBIG for a full disk, EISDIR for a
// directory in the file's place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vk::hiscore_file {

// Reads the file from its start and hands its bytes to `take`, one chunk at
// a time and in order, until the file ends or `take` returns false. Chunks
// are small (a few kilobytes) and valid only during the call; nothing of the
// file is kept here, so a file of any length costs the same memory.
//
// A source without a length (a pipe, a device) is read only as far as it has
// bytes at once, and at most kUnsizedLimit bytes; then it counts as ended.
// So a pipe no one writes to or a device without an end cannot hold the
// game.
//
// Returns 0, or the failure that stopped the open or a read.
constexpr std::size_t kUnsizedLimit = 64 * 1024;
int read(const std::filesystem::path& path, const std::function<bool(std::string_view chunk)>& take);

// How a save put the new bytes in place.
enum class SaveWay {
    Replaced,   // a new file was written beside the old one and took its place
    Rewritten,  // the file itself was written over from its start
};

struct Saved {
    int error = 0;  // 0, or the failure; the old file is then as it was (see save)
    SaveWay way = SaveWay::Replaced;
};

// Makes the file hold exactly `bytes`, created when it is missing, and keeps
// it the file it was: its owner, group, mode, other names and access list.
// A new file takes the old one's place only where it can be all that (the
// old file has one name and the new one can be given its owner, group and
// mode, and the directory lets it be renamed); otherwise the file is
// rewritten where it stands. A link is followed to the file it names.
// Whether the process may write the file is the system's to say, with the
// process's effective ids. Returns once the bytes are on the disk.
Saved save(const std::filesystem::path& path, std::string_view bytes);

// The file a save writes, on every host: a symbolic link is followed to the
// file it names; any other path is that file itself.
inline std::filesystem::path linkTarget(const std::filesystem::path& path) {
    std::error_code failed;
    if (!std::filesystem::is_symlink(path, failed)) return path;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, failed);
    return failed || real.empty() ? path : real;
}

}  // namespace vk::hiscore_file
