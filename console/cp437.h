// Code page 437, the game's single-byte character set, to and from UTF-8:
// typed characters arrive from the host as UTF-8, and the program's last
// words go to the terminal as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vk {

std::string utf8FromCp437(std::string_view cp437);
// Characters that code page 437 does not have are dropped.
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace vk
