// The hiscore file on a POSIX system (Linux, and the browser's file system
// under emscripten).
//
// Saving never leaves the file half-written: the new contents go to a
// temporary file beside it, which is flushed to the disk and then renamed
// over the old one. A crash, a kill or a full disk leaves either the old file
// or the new one, never a mixture or nothing.
#include "screens/hiscore_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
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
    // A hiscore file that is a link to another stays one: the file it
    // points to is the one replaced.
    std::filesystem::path target = link;
    std::error_code failed;
    if (std::filesystem::is_symlink(link, failed)) {
        std::filesystem::path real = std::filesystem::weakly_canonical(link, failed);
        if (!failed && !real.empty()) target = std::move(real);
    }
    // A write-protected hiscore file stays protected: renaming over it would
    // replace it silently, so its permission is checked as writing it would.
    // A file with no write permission at all counts as protected even for
    // the superuser.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (::access(target.c_str(), W_OK) != 0) return {errno};
        if ((old.st_mode & 0222) == 0) return {EACCES};
    } else if (errno != ENOENT) {
        return {errno};
    }

    std::filesystem::path temporary;
    Fd fd(createTemporary(target, temporary));
    if (fd.get() < 0) {
        // A directory we may not write in (a shared or sticky one) holding a
        // hiscore file we may write: rewrite the file where it stands, as
        // there is no way to replace it whole.
        const int why = errno;
        if (!exists || (why != EACCES && why != EPERM)) return {why};
        Fd inPlace(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (inPlace.get() < 0) return {errno, SaveWay::Rewritten};
        if (!writeAll(inPlace.get(), bytes) || ::fsync(inPlace.get()) != 0) return {errno, SaveWay::Rewritten};
        return {inPlace.close() != 0 ? errno : 0, SaveWay::Rewritten};
    }
    int error = 0;
    if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0) error = errno;
    if (!error && !writeAll(fd.get(), bytes)) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (fd.close() != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return {error};
    }
    syncDirectory(target);
    return {};
}

}  // namespace vk::hiscore_file
