/*
 * Compresses a whole buffer into one gzip stream with a single zlib call, and decides from an
 * Accept-Encoding header whether a client takes a coding. The two share no state. The header is
 * walked as views into the caller's text, so nothing of it is copied.
 */
#include "board/gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace vk::board {

std::string gzip(std::string_view bytes) {
    z_stream z{};
    // 15 bits of window, +16: a gzip header and trailer around the deflate.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start");
    // deflateBound gives the most this input can come to, so one call with Z_FINISH can end the
    // stream without a loop.
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd, and the status is judged after it, so the throw leaves
    // no zlib state allocated.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib cannot compress");
    return out;
}

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool acceptsCoding(std::string_view header, std::string_view coding) {
    bool any = false, named = false, refused = false;
    // A coding's own item outweighs the star wherever either stands: "gzip;q=0, *" sets named and
    // refused, then any, and gives false for "gzip".
    while (!header.empty()) {
        const auto comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        const auto semicolon = item.find(';');
        const std::string_view name = trimmed(item.substr(0, semicolon));
        bool zero = false;
        if (semicolon != std::string_view::npos) {
            // "q=0", "q=0.0", "q=0.000": this coding is not wanted.
            const std::string_view q = trimmed(item.substr(semicolon + 1));
            // "q=0.5" leaves ".5", whose 5 is outside the set, so zero stays false.
            if (q.size() >= 3 && (q[0] == 'q' || q[0] == 'Q') && q[1] == '=' && q[2] == '0')
                zero = q.substr(3).find_first_not_of(".0") == std::string_view::npos;
        }
        if (sameLetters(name, coding)) {
            named = true;
            refused = zero;
        } else if (name == "*") {
            any = !zero;
        }
    }
    return named ? !refused : any;
}

}  // namespace vk::board
