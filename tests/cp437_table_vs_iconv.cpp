// The table back-end of code page 437 (the browser's) against the desktop's
// conversion, glibc's iconv, called here directly: every one of the 256
// bytes, and UTF-8 of every kind, well formed or not, must come out the
// same. Built with tests/cp437_test.cpp into a program of its own, linked
// with the table instead of iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace vk {
namespace {

// iconv's whole conversion of `in` into `out`; false when it fails.
bool viaIconv(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.assign(buffer.data(), dst);
    return rc != static_cast<std::size_t>(-1) && srcLeft == 0;
}

TEST(Cp437Table, EveryByteAsIconvConvertsIt) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        std::string expected;
        ASSERT_TRUE(viaIconv("UTF-8", "CP437", byte, expected)) << "iconv cannot convert byte " << b;
        EXPECT_EQ(utf8FromCp437(byte), expected) << "byte " << b;
        EXPECT_EQ(cp437FromUtf8(expected), byte) << "back from the UTF-8 of byte " << b;
    }
}

// A few characters of the published code page, whatever any converter says.
TEST(Cp437Table, ThePublishedCodePage) {
    EXPECT_EQ(utf8FromCp437("\x80\x84\x86\x94\xB0\xCE\xE1\xFE\xFF\x9B"), "Çäåö░╬ß■\u00A0¢");
}

// Each of these UTF-8 texts of one character, well formed or not, turned
// back into code page 437: as iconv converts it, or nothing where iconv
// cannot.
TEST(Cp437Table, MalformedAndForeignUtf8AsTheDesktopDropsIt) {
    const std::vector<std::string> texts = {
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80", "\xFF", "\xFE", "\x80", "\xBF", "\xC3",
        "\xE2\x95", "\xF0\x9F\x98", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xE2\x82\xAC", "\xC2\xA0", "\xE2\x95\xAC",
        "\x7F", std::string(1, '\0'),
    };
    for (const std::string& t : texts) {
        std::string expected;
        std::string single;
        if (viaIconv("CP437", "UTF-8", t, single)) expected = single;
        EXPECT_EQ(cp437FromUtf8(t), expected) << "the UTF-8 bytes of test text " << testing::PrintToString(t);
    }
    // A good character before a cut-off one stays.
    EXPECT_EQ(cp437FromUtf8("\xC3\xA5\xE2\x95"), "\x86");
}

}  // namespace
}  // namespace vk
