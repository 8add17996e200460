// Code page 437 through the C library's iconv: the desktop's back-end
// (glibc). The browser build uses cp437_table.cpp instead.
#include "console/cp437.h"
#include "console/utf8_sequence.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace vk {

namespace {

// A conversion descriptor that closes itself.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert code page 437");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`, appending to `out`. Returns iconv's count of characters
    // it could convert only by substitution, or -1 at a character it cannot
    // convert (the rest of `in` is then left).
    long convert(std::string_view in, std::string& out) {
        char buffer[256];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        long substituted = 0;
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst);
            if (rc != static_cast<std::size_t>(-1)) return substituted + static_cast<long>(rc);
            if (errno != E2BIG) return -1;
        }
        return substituted;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string utf8FromCp437(std::string_view cp437) {
    std::string out;
    Converter("UTF-8", "CP437").convert(cp437, out);
    return out;
}

// One character at a time, so that a character code page 437 lacks (or a
// malformed sequence) is dropped alone: glibc's iconv fails at it, musl's
// puts a '*' in its place and counts a substitution. Either way it is left
// out.
std::string cp437FromUtf8(std::string_view utf8) {
    Converter converter("CP437", "UTF-8");
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = utf8SequenceLength(utf8, i);
        std::string one;
        if (converter.convert(utf8.substr(i, n), one) == 0) out += one;
        i += n;
    }
    return out;
}

}  // namespace vk
