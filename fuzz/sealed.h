// Fuzz inputs as replay files whose length and checksum are right: without
// them a fuzzer would hardly ever get past the checksum to the parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/format.h"

namespace vk::fuzz {

// The input's parts (after its magic, format and length, before its last
// four bytes) in a file whose length and checksum are right.
inline std::string sealed(std::string_view in) {
    std::size_t at = 0;
    if (in.substr(0, 5) == std::string_view("VKRP\x01", 5)) {
        at = 5;
        while (at < in.size() && (static_cast<std::uint8_t>(in[at]) & 0x80)) ++at;
        ++at;
    }
    const std::string_view body = at + 4 <= in.size() ? in.substr(at, in.size() - at - 4) : std::string_view{};
    const std::size_t fixed = 5 + body.size() + 4;
    std::size_t length = fixed + 1;
    const auto varintSize = [](std::size_t v) {
        std::size_t n = 1;
        for (; v >= 0x80; v >>= 7) ++n;
        return n;
    };
    while (varintSize(length) != length - fixed) length = fixed + varintSize(length);
    std::string out("VKRP\x01", 5);
    for (std::size_t v = length; ; v >>= 7) {
        if (v < 0x80) {
            out.push_back(static_cast<char>(v));
            break;
        }
        out.push_back(static_cast<char>(0x80 | (v & 0x7F)));
    }
    out.append(body);
    const std::uint32_t crc = vk::replay::crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
}

}  // namespace vk::fuzz
