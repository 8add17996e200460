// The hiscore file on a POSIX system (Linux, and the browser's file system
// under emscripten).
//
// Saving keeps the file what it was: the same owner, group and mode, the
// same other names, for every player who shares it. Where a new file can be
// exactly that, the new bytes go to a temporary file beside the old one,
// which is flushed to the disk and renamed over it: a crash, a kill or a full
// disk leaves either the old file or the new one, never a mixture or
// nothing. Elsewhere (a file of another player in a shared directory, a file
// with a second name, a directory we may not write in) the file is
// rewritten where it stands, as any program writing it would.
#include "screens/hiscore_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

namespace vk::hiscore_file {

namespace {

constexpr std::size_t kChunk = 4096;

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Close now and report the result; the descriptor is gone either way.
    int close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a file of a name no one else has, beside the hiscore file.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& made) {
    std::random_device seed;
    std::mt19937 rng(seed() ^ static_cast<unsigned>(::getpid()));
    const std::filesystem::path dir = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                   std::to_string(rng() % 1000000) + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            const int error = errno;
            made = candidate;
            errno = error;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Makes a finished rename last: the directory entry is flushed too. Some
// file systems cannot flush a directory; the file itself is already safe.
void syncDirectory(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.get() >= 0) ::fsync(d.get());
}

// Said by replace when the new file could not be made the same file to
// everyone as the old one, or could not take its place: the old one is
// rewritten instead.
constexpr int kNotReplaceable = -1;

// Whether a new file could stand in for the old one without anyone noticing
// but in its bytes: a plain file with one name and no access list beyond its
// mode. Another name of the file would keep the old bytes, and a new file
// would not have the list.
bool replaceable(int fd, const struct stat& old) {
    if (!S_ISREG(old.st_mode) || old.st_nlink != 1) return false;
#if defined(__linux__)
    if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0) return false;
#else
    (void)fd;
#endif
    return true;
}

// Gives the new file the old one's owner, group and mode; false when the
// system does not let it (only the superuser may give a file away).
bool sameAs(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    const mode_t mode = old.st_mode & 07777;
    // The mode first, while the file is still ours to change; again after
    // the owner when the change of owner cleared its set-id bits.
    if (::fchmod(fd, mode) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_mode & 07777) != mode && (::fchmod(fd, mode) != 0 || ::fstat(fd, &now) != 0)) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == mode;
}

bool refused(int error) { return error == EACCES || error == EPERM; }

// Writes the bytes to a temporary file beside the target, flushes it to the
// disk and renames it over the target, so a crash, a kill or a full disk
// leaves the old file or the new one, never a mixture or nothing. With an
// old file, the new one gets its owner, group and mode first. Returns 0, the
// failure (the old file as it was), or kNotReplaceable when the directory or
// the owner do not allow a replacement.
int replace(const std::filesystem::path& target, std::string_view bytes, const struct stat* old) {
    std::filesystem::path temporary;
    Fd fd(createTemporary(target, temporary));
    if (fd.get() < 0) return old && refused(errno) ? kNotReplaceable : errno;
    int error = 0;
    if (old && !sameAs(fd.get(), *old)) error = kNotReplaceable;
    if (!error && !writeAll(fd.get(), bytes)) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (fd.close() != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = old && refused(errno) ? kNotReplaceable : errno;  // a sticky directory, say
        // A file given to another owner may be one we can no longer remove
        // from such a directory: it is taken back first.
        [[maybe_unused]] const int ignored = ::lchown(temporary.c_str(), ::geteuid(), ::getegid());
    }
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(target);
    return 0;
}

bool writeAllAt(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Writes the bytes over the file itself, which stays the same file: its
// owner, group, mode, other names and access list are untouched. The part
// beyond the old end is written first, so a full disk is met before any old
// byte is overwritten, and the old file is then cut back to what it was.
// Then the rest over the old bytes, the cut to the new length, the flush.
int rewrite(Fd& file, const struct stat& old, std::string_view bytes) {
    if (S_ISREG(old.st_mode)) {
        const auto oldSize = static_cast<std::size_t>(old.st_size);
        if (bytes.size() > oldSize && !writeAllAt(file.get(), bytes.substr(oldSize), old.st_size)) {
            const int error = errno;
            [[maybe_unused]] const int ignored = ::ftruncate(file.get(), old.st_size);
            return error;
        }
        if (!writeAllAt(file.get(), bytes.substr(0, oldSize), 0)) return errno;
        if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) return errno;
        if (::fsync(file.get()) != 0) return errno;
    } else if (!writeAll(file.get(), bytes)) {
        // A device or a pipe in the file's place is written as it is.
        return errno;
    }
    return file.close() != 0 ? errno : 0;
}

}  // namespace

int read(const std::filesystem::path& path, const std::function<bool(std::string_view chunk)>& take) {
    // Not blocking: a pipe no one writes to gives EAGAIN instead of waiting.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    const bool sized = S_ISREG(st.st_mode);
    char chunk[kChunk];
    std::size_t total = 0;
    while (sized || total < kUnsizedLimit) {
        const std::size_t want = sized ? kChunk : std::min(kChunk, kUnsizedLimit - total);
        const ssize_t r = ::read(fd.get(), chunk, want);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // an empty pipe ends here
        if (r < 0) return errno;
        if (r == 0) break;
        total += static_cast<std::size_t>(r);
        if (!take(std::string_view(chunk, static_cast<std::size_t>(r)))) break;
    }
    return 0;
}

Saved save(const std::filesystem::path& link, std::string_view bytes) {
    const std::filesystem::path target = linkTarget(link);

    // Opening the file for writing is the permission check, made by the
    // system as any writing would be: with the process's effective user and
    // groups, and the file's access list. Not blocking, so that a pipe in
    // the file's place with no one reading fails instead of waiting.
    Fd file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno != ENOENT) return {errno};
        // No file yet: the new one appears whole or not at all.
        return {replace(target, bytes, nullptr)};
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    struct stat old {};
    if (::fstat(file.get(), &old) != 0) return {errno};
    // A file with no write permission at all counts as protected even for
    // the superuser, who may open anything.
    if ((old.st_mode & 0222) == 0) return {EACCES};

    if (replaceable(file.get(), old)) {
        const int error = replace(target, bytes, &old);
        if (error != kNotReplaceable) return {error};
    }
    return {rewrite(file, old, bytes), SaveWay::Rewritten};
}

}  // namespace vk::hiscore_file
