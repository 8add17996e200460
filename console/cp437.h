// Code page 437, the game's single-byte character set, to and from UTF-8:
// typed characters arrive from the host as UTF-8, and the program's last
// words go to the terminal as UTF-8. The build picks the back-end:
// cp437_iconv.cpp (the C library's iconv) or cp437_table.cpp (a table made
// at build time from the build machine's iconv, where the C library's
// converter would be too heavy).
#pragma once

#include <string>
#include <string_view>

namespace vk {

std::string utf8FromCp437(std::string_view cp437);
// Characters that code page 437 does not have are dropped.
std::string cp437FromUtf8(std::string_view utf8);

}  // namespace vk
