// The hiscore file: two lines ended by CR LF, the best count in the number
// format and the name of who set it.
//
// Reading accepts any bytes. Only the first kReadLimit bytes of the file are
// looked at: the count line and the first byte of the name line are all the
// reader needs, and a file longer than that is read as if it ended there. So
// a huge file, a file without line ends or a device costs at most that much.
//
// Writing never leaves the file half-written: the new contents go to a
// temporary file beside it, which is flushed to the disk and then renamed
// over the old one. A crash, a kill or a full disk leaves either the old file
// or the new one, never a mixture or nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "console/number_format.h"
#include "game/game.h"
#include "screens/screens.h"

namespace vk {

namespace {

constexpr std::size_t kReadLimit = 64 * 1024;

constexpr const char* kNotFound = "File not found";
constexpr const char* kPastEnd = "Input past end of file";
constexpr const char* kOverflow = "Overflow";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string systemMessage(int error) { return std::strerror(error); }

// The leading number of a count field: an optional sign and decimal digits.
// Anything after them (a fraction, letters) is ignored; a field that does not
// start with digits is 0. Leading zeros are allowed.
bool leadingNumber(std::string_view field, std::int16_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long magnitude = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (field[i] - '0');
        if (magnitude > 32768) return false;  // stop before a long field can overflow the sum
    }
    const long v = negative ? -magnitude : magnitude;
    if (v > 32767) return false;
    value = static_cast<std::int16_t>(v);
    return true;
}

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

// Writes the file whole or not at all; on failure returns the system's error
// with the old file as it was.
int replaceFile(const std::filesystem::path& link, std::string_view bytes) {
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
        if (::access(target.c_str(), W_OK) != 0) return errno;
        if ((old.st_mode & 0222) == 0) return EACCES;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::filesystem::path temporary;
    Fd fd(createTemporary(target, temporary));
    if (fd.get() < 0) {
        // A directory we may not write in (a shared or sticky one) holding a
        // hiscore file we may write: rewrite the file where it stands, as
        // there is no way to replace it whole.
        const int why = errno;
        if (!exists || (why != EACCES && why != EPERM)) return why;
        Fd inPlace(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (inPlace.get() < 0) return errno;
        if (!writeAll(inPlace.get(), bytes) || ::fsync(inPlace.get()) != 0) return errno;
        return inPlace.close() != 0 ? errno : 0;
    }
    int error = 0;
    if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0) error = errno;
    if (!error && !writeAll(fd.get(), bytes)) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (fd.close() != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(target);
    return 0;
}

}  // namespace

HiscoreRead parseHiscore(std::string_view bytes) {
    HiscoreRead result;
    std::size_t i = 0;
    const std::size_t n = bytes.size();

    while (i < n && isBlank(bytes[i])) ++i;
    if (i == n) {
        result.error = kPastEnd;
        return result;
    }
    const std::size_t start = i;
    while (i < n && !isBlank(bytes[i]) && bytes[i] != ',' && !isLineEnd(bytes[i])) ++i;
    if (!leadingNumber(bytes.substr(start, i - start), result.count)) {
        result.count = 0;
        result.error = kOverflow;
        return result;
    }
    while (i < n && isBlank(bytes[i])) ++i;
    if (i < n && bytes[i] == ',') {
        ++i;
    } else if (i < n && bytes[i] == '\r') {
        ++i;
        if (i < n && bytes[i] == '\n') ++i;
    } else if (i < n && bytes[i] == '\n') {
        ++i;
    }
    // The name line: it only has to be there, with or without its CR LF.
    if (i == n) {
        result.count = 0;
        result.error = kPastEnd;
    }
    return result;
}

std::string formatHiscore(std::int16_t count, std::string_view name) {
    std::string bytes = formatNumber(count);
    bytes += "\r\n";
    bytes += name;
    bytes += "\r\n";
    return bytes;
}

void loadHiscore(Game& g) {
    Fd fd(::open(g.hiscorePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) g.con.errorStop(errno == ENOENT ? kNotFound : systemMessage(errno));
    std::string bytes(kReadLimit, '\0');
    std::size_t got = 0;
    while (got < kReadLimit) {
        const ssize_t r = ::read(fd.get(), bytes.data() + got, kReadLimit - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) break;  // a pipe with nothing in it ends here
        if (r < 0) g.con.errorStop(systemMessage(errno));
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    fd.close();
    const HiscoreRead read = parseHiscore(bytes);
    if (!read.error.empty()) g.con.errorStop(read.error);
    g.s.hiscore = read.count;
}

void saveHiscore(Game& g, const std::string& name) {
    int error = replaceFile(g.hiscorePath, formatHiscore(g.s.planesShot, name));
    if (error == 0) error = g.con.keepFiles();
    if (error != 0) g.con.errorStop(systemMessage(error));
}

}  // namespace vk
