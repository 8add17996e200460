// The hiscore file: two lines ended by CR LF, the best count in the number
// format and the name of who set it.
//
// Reading accepts any bytes, of any length. The file goes through the reader
// a chunk at a time and is read only up to the first byte of the name line:
// the count and the name line's presence are all the game needs. The reader
// keeps nothing but where in the count line it stands, so leading blanks or
// zeros of any number, a count field of any length and a name line of any
// length cost the same few kilobytes.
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

constexpr const char* kNotFound = "File not found";
constexpr const char* kPastEnd = "Input past end of file";
constexpr const char* kOverflow = "Overflow";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string systemMessage(int error) { return std::strerror(error); }

}  // namespace

// The count field's value is the decimal number at its start: an optional
// sign and digits. Anything after them (a fraction, letters) is ignored; a
// field that does not start with digits is 0. Leading zeros are allowed, any
// number of them.
bool HiscoreParser::feed(std::string_view bytes) {
    for (const char c : bytes) {
        switch (stage_) {
            case Stage::Blanks:
                if (isBlank(c)) break;
                stage_ = Stage::Field;
                if (c == '+' || c == '-') {
                    negative_ = c == '-';
                    break;
                }
                [[fallthrough]];
            case Stage::Field:
                if (!isBlank(c) && c != ',' && !isLineEnd(c)) {
                    if (!inNumber_) break;
                    if (c < '0' || c > '9') {
                        inNumber_ = false;
                        break;
                    }
                    magnitude_ = magnitude_ * 10 + (c - '0');
                    // 32768 still fits when negative; stop before a long
                    // field can overflow the sum.
                    if (magnitude_ > 32768) stage_ = Stage::Overflowed;
                    break;
                }
                if (!fits()) {
                    stage_ = Stage::Overflowed;
                    break;
                }
                stage_ = Stage::AfterField;
                [[fallthrough]];
            case Stage::AfterField:
                // Blanks, then one comma or one line end is consumed.
                if (isBlank(c)) break;
                if (c == ',' || c == '\n') {
                    stage_ = Stage::NameLine;
                } else if (c == '\r') {
                    stage_ = Stage::AfterCr;
                } else {
                    stage_ = Stage::Done;  // the name line's first byte
                }
                break;
            case Stage::AfterCr:
                stage_ = c == '\n' ? Stage::NameLine : Stage::Done;
                break;
            case Stage::NameLine:
                // The name line only has to be there, with or without its
                // CR LF; nothing of it is kept.
                stage_ = Stage::Done;
                break;
            case Stage::Done:
            case Stage::Overflowed:
                break;
        }
        if (stage_ == Stage::Done || stage_ == Stage::Overflowed) return false;
    }
    return true;
}

bool HiscoreParser::fits() const { return negative_ ? magnitude_ <= 32768 : magnitude_ <= 32767; }

HiscoreRead HiscoreParser::result() const {
    HiscoreRead r;
    if (stage_ == Stage::Overflowed || (stage_ == Stage::Field && !fits())) {
        r.error = kOverflow;
    } else if (stage_ != Stage::Done) {
        r.error = kPastEnd;
    } else {
        r.count = static_cast<std::int16_t>(negative_ ? -magnitude_ : magnitude_);
    }
    return r;
}

HiscoreRead parseHiscore(std::string_view bytes) {
    HiscoreParser parser;
    parser.feed(bytes);
    return parser.result();
}

std::string formatHiscore(std::int16_t count, std::string_view name) {
    std::string bytes = formatNumber(count);
    bytes += "\r\n";
    bytes += name;
    bytes += "\r\n";
    return bytes;
}

std::string nameInHiscore(std::string_view bytes) {
    const std::size_t first = bytes.find("\r\n");
    if (first == std::string_view::npos) return {};
    std::string_view rest = bytes.substr(first + 2);
    if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\r\n") rest.remove_suffix(2);
    return std::string(rest);
}

void loadHiscore(Game& g) {
    HiscoreParser parser;
    const auto take = [&](std::string_view chunk) { return parser.feed(chunk); };
    const int error = g.hiscoreStore ? g.hiscoreStore->read(take) : hiscore_file::read(g.hiscorePath, take);
    if (error != 0) g.con.errorStop(error == ENOENT ? kNotFound : systemMessage(error));
    const HiscoreRead read = parser.result();
    if (!read.error.empty()) g.con.errorStop(read.error);
    g.s.hiscore = read.count;
}

void saveHiscore(Game& g, const std::string& name) {
    const std::string bytes = formatHiscore(g.s.planesShot, name);
    int error = g.hiscoreStore ? g.hiscoreStore->save(bytes) : hiscore_file::save(g.hiscorePath, bytes).error;
    if (error == 0) error = g.con.keepFiles();
    if (error != 0) g.con.errorStop(systemMessage(error));
}

}  // namespace vk
