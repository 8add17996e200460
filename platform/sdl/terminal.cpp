/*
 * Writes text to a C stream by length, needing no terminating null, then flushes.
 */
#include "platform/sdl/terminal.h"

#include <string>

namespace vk::sdl {

void attachTerminal() {}

void tellTerminal(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

}  // namespace vk::sdl
