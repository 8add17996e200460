#include "console/cp437.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace vk {

namespace {

// One conversion through glibc's iconv. With skipInvalid, a character the
// target cannot hold (or a malformed source byte) is skipped.
std::string convert(const char* to, const char* from, std::string_view in, bool skipInvalid) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert code page 437");
    std::string out;
    char buffer[256];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (!skipInvalid || srcLeft == 0) break;
        // EILSEQ or EINVAL: step over the rest of this UTF-8 sequence.
        do {
            ++src;
            --srcLeft;
        } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string utf8FromCp437(std::string_view cp437) { return convert("UTF-8", "CP437", cp437, false); }

std::string cp437FromUtf8(std::string_view utf8) { return convert("CP437", "UTF-8", utf8, true); }

}  // namespace vk
