// The hiscore file: two lines ended by CR LF, the best count in the number
// format and the name of who set it.
//
// Reading accepts any bytes. Only the first kReadLimit bytes of the file are
// looked at: the count line and the first byte of the name line are all the
// reader needs, and a file longer than that is read as if it ended there. So
// a huge file, a file without line ends or a device costs at most that much.
//
// The host's side of the file, opening, reading and saving it whole, is in
// hiscore_file.h; here are its bytes and the error stop's messages.
#include <cerrno>
#include <cstring>
#include <string>

#include "console/number_format.h"
#include "game/game.h"
#include "screens/hiscore_file.h"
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
    std::string bytes;
    const int error = hiscore_file::read(g.hiscorePath, [&](std::string_view chunk) {
        bytes.append(chunk.substr(0, kReadLimit - bytes.size()));
        return bytes.size() < kReadLimit;
    });
    if (error != 0) g.con.errorStop(error == ENOENT ? kNotFound : systemMessage(error));
    const HiscoreRead read = parseHiscore(bytes);
    if (!read.error.empty()) g.con.errorStop(read.error);
    g.s.hiscore = read.count;
}

void saveHiscore(Game& g, const std::string& name) {
    int error = hiscore_file::save(g.hiscorePath, formatHiscore(g.s.planesShot, name)).error;
    if (error == 0) error = g.con.keepFiles();
    if (error != 0) g.con.errorStop(systemMessage(error));
}

}  // namespace vk
