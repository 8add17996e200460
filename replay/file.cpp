#include "replay/file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace vk::replay {

Decoded readFile(const std::filesystem::path& path) {
    const auto refuse = [](DecodeError::Kind kind, std::string message) {
        Decoded d;
        d.error = {kind, std::move(message)};
        return d;
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return refuse(DecodeError::Kind::NotAReplay, "it is a folder, not a replay");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxBytes)
        return refuse(DecodeError::Kind::TooLarge, "too large to be a replay (" + std::to_string(size) +
                                                       " bytes; a replay is at most " + std::to_string(kMaxBytes) + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(DecodeError::Kind::NotAReplay, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    // No more than a replay can be, whatever the size said (a pipe, a file
    // still growing): one byte over is enough for decode to refuse it.
    std::string bytes(kMaxBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return refuse(DecodeError::Kind::NotAReplay, "the file cannot be read");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return decode(bytes);
}

}  // namespace vk::replay
