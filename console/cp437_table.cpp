// Code page 437 through a table of its 256 characters, for builds without
// iconv (the browser, where the C library's converter would bring every
// character set it knows). The table is made at build time from the build
// machine's iconv (cmake/cp437_table.cmake), so this converts exactly as
// the desktop does; characters code page 437 lacks and malformed UTF-8 are
// dropped, as there.
#include <array>
#include <cstdint>

#include "console/cp437.h"

namespace vk {

namespace {

constexpr std::array<char32_t, 256> kUnicode{{
#include "cp437_unicode.inc"
}};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point of the UTF-8 sequence at `at`, and how many bytes it
// takes; a malformed one (a stray continuation byte, a cut-off or
// overlong sequence, a surrogate, beyond U+10FFFF) is one bad character of
// its lead byte and the continuation bytes that follow, no more than the
// lead promises.
struct Decoded {
    char32_t point;
    std::size_t length;
    bool valid;
};
Decoded decode(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t promised = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < promised && at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    if (lead < 0x80) return {lead, 1, true};
    if (lead < 0xC0 || lead > 0xF4 || n < promised) return {0, n, false};
    char32_t point = lead & (0x7F >> promised);
    for (std::size_t i = 1; i < n; ++i) point = (point << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    constexpr char32_t kFewest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = point >= kFewest[promised] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    return {point, n, valid};
}

}  // namespace

std::string utf8FromCp437(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (const char c : cp437) appendUtf8(out, kUnicode[static_cast<unsigned char>(c)]);
    return out;
}

std::string cp437FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const Decoded d = decode(utf8, i);
        i += d.length;
        if (!d.valid) continue;
        for (std::size_t b = 0; b < kUnicode.size(); ++b) {
            if (kUnicode[b] == d.point) {
                out.push_back(static_cast<char>(b));
                break;
            }
        }
    }
    return out;
}

}  // namespace vk
