// The hiscore file on Windows.
//
// Saving never leaves the file half-written: the new contents go to a
// temporary file beside it, which is flushed to the disk and then moved over
// the old one, the move itself written through. A crash, a power cut or a
// full disk leaves either the old file or the new one.
//
// Where a replacement would not be the same file any more, the file is
// rewritten where it stands instead (written from its start, cut to the new
// length, flushed): a file with other hard links, whose other names would
// keep the old count, and a file we may write in a folder where we may not
// create or replace files.
#include "screens/hiscore_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

namespace vk::hiscore_file {

namespace {

constexpr DWORD kChunk = 4096;

// The errno-style number of a Windows failure.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW: return ENAMETOOLONG;
        case ERROR_INVALID_NAME: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

int lastError() { return errnoOf(GetLastError()); }

// A file handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Close now and report the result; the handle is gone either way.
    bool close() {
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

bool isDirectory(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), want, &wrote, nullptr)) return false;
        if (wrote == 0) {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(wrote);
    }
    return true;
}

// Creates a file of a name no one else has, beside the hiscore file.
Handle createTemporary(const std::filesystem::path& target, std::filesystem::path& made) {
    std::random_device seed;
    std::mt19937 rng(seed() ^ static_cast<unsigned>(GetCurrentProcessId()));
    const std::filesystem::path dir = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            dir / ("." + target.filename().string() + "." + std::to_string(GetCurrentProcessId()) + "." +
                   std::to_string(rng() % 1000000) + ".tmp");
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) {
            made = candidate;
            return Handle(h);
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return Handle(INVALID_HANDLE_VALUE);
}

// Writes the file over from its start and cuts it to the new length. The
// part beyond the old end goes first, so a disk that fills up meets it while
// the old bytes are still whole (and the file is cut back to them).
Saved rewrite(const std::filesystem::path& target, std::string_view bytes) {
    Handle h(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (!h.valid()) return {lastError(), SaveWay::Rewritten};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.get(), &size)) return {lastError(), SaveWay::Rewritten};
    const std::size_t old = static_cast<std::size_t>(size.QuadPart);
    const auto seek = [&](std::size_t at) {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(at);
        return SetFilePointerEx(h.get(), to, nullptr, FILE_BEGIN) != 0;
    };
    if (bytes.size() > old) {
        if (!seek(old) || !writeAll(h.get(), bytes.substr(old)) || !FlushFileBuffers(h.get())) {
            const int error = lastError();
            if (seek(old)) SetEndOfFile(h.get());
            return {error, SaveWay::Rewritten};
        }
    }
    if (!seek(0) || !writeAll(h.get(), bytes.substr(0, std::min(old, bytes.size()))) || !seek(bytes.size()) ||
        !SetEndOfFile(h.get()) || !FlushFileBuffers(h.get()))
        return {lastError(), SaveWay::Rewritten};
    return {h.close() ? 0 : lastError(), SaveWay::Rewritten};
}

}  // namespace

int read(const std::filesystem::path& path, const std::function<bool(std::string_view chunk)>& take) {
    Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        // A folder in the file's place cannot be opened as a file at all.
        const int error = lastError();
        return error == EACCES && isDirectory(path) ? EISDIR : error;
    }
    const DWORD type = GetFileType(h.get());
    const bool sized = type == FILE_TYPE_DISK;
    char chunk[kChunk];
    std::size_t total = 0;
    while (sized || total < kUnsizedLimit) {
        DWORD want = sized ? kChunk : static_cast<DWORD>(std::min<std::size_t>(kChunk, kUnsizedLimit - total));
        if (type == FILE_TYPE_PIPE) {
            // Only what the pipe holds now: a pipe no one writes to ends here.
            DWORD available = 0;
            if (!PeekNamedPipe(h.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
            want = std::min(want, available);
        } else if (!sized) {
            break;  // a device (CON, NUL): it has no bytes for us
        }
        DWORD got = 0;
        if (!ReadFile(h.get(), chunk, want, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
            return lastError();
        }
        if (got == 0) break;
        total += got;
        if (!take(std::string_view(chunk, got))) break;
    }
    return 0;
}

Saved save(const std::filesystem::path& link, std::string_view bytes) {
    const std::filesystem::path target = linkTarget(link);

    // What stands there now. A read-only hiscore file stays protected: a
    // move would replace it silently, so it is refused as writing it would
    // be. One we may not open for writing is refused the same way.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    bool linked = false;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {EISDIR};
        if (attributes & FILE_ATTRIBUTE_READONLY) return {EACCES};
        Handle old(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old.valid()) return {lastError()};
        BY_HANDLE_FILE_INFORMATION info{};
        linked = GetFileInformationByHandle(old.get(), &info) && info.nNumberOfLinks > 1;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return {lastError()};
    }
    if (linked) return rewrite(target, bytes);

    std::filesystem::path temporary;
    Handle h(createTemporary(target, temporary));
    if (!h.valid()) {
        // A folder we may not create files in, holding a hiscore file we may
        // write: rewrite the file where it stands.
        const DWORD why = GetLastError();
        if (exists && (why == ERROR_ACCESS_DENIED || why == ERROR_PRIVILEGE_NOT_HELD)) return rewrite(target, bytes);
        return {errnoOf(why)};
    }
    int error = 0;
    if (!writeAll(h.get(), bytes) || !FlushFileBuffers(h.get())) error = lastError();
    if (!h.close() && !error) error = lastError();
    if (error) {
        DeleteFileW(temporary.c_str());
        return {error};
    }
    // The old file's hidden or archive mark goes on with the new one.
    const DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) : 0;
    if (kept) SetFileAttributesW(temporary.c_str(), kept);
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD why = GetLastError();
    DeleteFileW(temporary.c_str());
    // The file may be written but not replaced (the folder's permissions
    // forbid deleting it, or a program holds it open without letting it be
    // deleted): rewrite it where it stands.
    if (exists && (why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION)) return rewrite(target, bytes);
    return {errnoOf(why)};
}

}  // namespace vk::hiscore_file
