// The hiscore reader over any bytes: it gives a count or one of the error
// stop's messages, reads no further than the start of the name line, and
// reads back every file the writer makes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screens/screens.h"

namespace {

constexpr std::string_view kPastEnd = "Input past end of file";
constexpr std::string_view kOverflow = "Overflow";

void check(bool ok) {
    if (!ok) std::abort();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A file whose count line is exactly a sign and digits, followed by a line
// end and more: the count is that number when it fits in 16 bits and the
// reader stops with "Overflow" when it does not.
void checkPlainNumber(std::string_view bytes, const vk::HiscoreRead& read) {
    std::size_t i = 0;
    while (i < bytes.size() && isBlank(bytes[i])) ++i;
    const std::size_t start = i;
    const bool negative = i < bytes.size() && bytes[i] == '-';
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) ++i;
    const std::size_t digits = i;
    long long magnitude = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        if (magnitude <= 1'000'000) magnitude = magnitude * 10 + (bytes[i] - '0');
    if (i == digits || start == bytes.size()) return;
    if (bytes.substr(i, 2) != "\r\n" || i + 2 >= bytes.size()) return;
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT16_MIN || value > INT16_MAX) {
        check(read.error == kOverflow);
    } else {
        check(read.error.empty());
        check(read.count == value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vk::HiscoreRead read = vk::parseHiscore(bytes);
    check(read.error.empty() || read.error == kPastEnd || read.error == kOverflow);
    checkPlainNumber(bytes, read);

    // Blanks before the count field are skipped.
    const vk::HiscoreRead padded = vk::parseHiscore(" \t " + std::string(bytes));
    check(padded.error == read.error && padded.count == read.count);

    // Once the name line has begun, nothing after it matters: the reader
    // never depends on how long the rest of the file is.
    if (read.error.empty()) {
        const vk::HiscoreRead longer = vk::parseHiscore(std::string(bytes) + std::string(bytes) + "\r\n9999999");
        check(longer.error.empty() && longer.count == read.count);
    }

    // The file read in chunks, as the disk hands it out: the same result
    // wherever the chunks end.
    for (const std::size_t piece : {std::size_t(1), std::size_t(1) + (size > 0 ? data[0] % 13 : 0)}) {
        vk::HiscoreParser parser;
        std::string_view rest = bytes;
        while (!rest.empty() && parser.feed(rest.substr(0, piece))) rest.remove_prefix(std::min(piece, rest.size()));
        const vk::HiscoreRead chunked = parser.result();
        check(chunked.error == read.error && chunked.count == read.count);
    }

    // Whatever the writer makes, the reader reads back: the first two bytes
    // as the count, the rest as the name, line ends and all.
    if (size >= 2) {
        const auto count = static_cast<std::int16_t>(data[0] | (data[1] << 8));
        const vk::HiscoreRead back = vk::parseHiscore(vk::formatHiscore(count, bytes.substr(2)));
        check(back.error.empty() && back.count == count);
    }
    return 0;
}
