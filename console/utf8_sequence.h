// How the code page 437 back-ends cut UTF-8 into characters, so that a
// character code page 437 lacks, or a malformed sequence, is dropped alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace vk {

// The length of the UTF-8 sequence at `at`: its lead byte and the
// continuation bytes that follow, no more than the lead promises. A stray
// continuation byte counts as one, and a cut-off sequence ends before the
// next character.
inline std::size_t utf8SequenceLength(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t promised = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < promised && at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace vk
