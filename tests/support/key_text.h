// Key texts as hex, for failure messages: a key text is raw bytes (a code
// page 437 character, or character 0 and a scan code) that print as noise.
#pragma once

#include <cstdio>
#include <string>

namespace vk::test {

inline std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

}  // namespace vk::test
