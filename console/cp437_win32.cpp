// Code page 437 to and from UTF-8 on Windows, through the system's own code
// page tables (there is no iconv): code page 437 to UTF-16 to UTF-8, and back.
#include "console/cp437.h"
#include "console/utf8_sequence.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace vk {

namespace {

constexpr UINT kCp437 = 437;

std::wstring wide(UINT codePage, DWORD flags, std::string_view bytes) {
    if (bytes.empty()) return {};
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

}  // namespace

std::string utf8FromCp437(std::string_view cp437) {
    // Every byte of code page 437 is a character, so nothing is lost here.
    const std::wstring text = wide(kCp437, 0, cp437);
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// One character at a time, so that a character code page 437 lacks (or a
// malformed sequence) is dropped alone. No "best fit": an 'ā' is not
// quietly typed as an 'a'.
std::string cp437FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = utf8SequenceLength(utf8, i);
        const std::wstring one = wide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.substr(i, n));
        i += n;
        if (one.empty()) continue;
        char byte[4];
        BOOL defaulted = FALSE;
        const int got = WideCharToMultiByte(kCp437, WC_NO_BEST_FIT_CHARS, one.data(), static_cast<int>(one.size()), byte,
                                            sizeof byte, nullptr, &defaulted);
        if (got == 1 && !defaulted) out += byte[0];
    }
    return out;
}

}  // namespace vk
