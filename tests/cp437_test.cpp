/*
 * Checks the two code page 437 converters, utf8FromCp437 and cp437FromUtf8, against hand-written
 * pairs and against each other. A table of letters and box pieces runs through both directions,
 * then the 256 byte values make one round trip as a single string. The remaining tests cover a
 * whole sentence, input that has no place in the code page, and texts of thousands of bytes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/cp437.h"
#include "support/param_names.h"

namespace vk {
namespace {

struct Letter {
    const char* name;
    unsigned char code;
    const char* utf8;
};

// Found by gtest through the argument's namespace, so a failing case is reported by its name
// instead of its raw bytes.
void PrintTo(const Letter& l, std::ostream* os) { *os << l.name; }

class Cp437Letter : public ::testing::TestWithParam<Letter> {};

TEST_P(Cp437Letter, ConvertsBothWays) {
    const std::string byte(1, static_cast<char>(GetParam().code));
    EXPECT_EQ(utf8FromCp437(byte), GetParam().utf8);
    EXPECT_EQ(cp437FromUtf8(GetParam().utf8), byte);
}

INSTANTIATE_TEST_SUITE_P(
    TheGamesCharacters, Cp437Letter,
    ::testing::Values(Letter{"a_diaeresis", 132, "ä"}, Letter{"a_ring", 134, "å"}, Letter{"o_diaeresis", 148, "ö"},
                      Letter{"A_diaeresis", 142, "Ä"}, Letter{"A_ring", 143, "Å"}, Letter{"O_diaeresis", 153, "Ö"},
                      Letter{"box185", 185, "╣"}, Letter{"box186", 186, "║"}, Letter{"box187", 187, "╗"},
                      Letter{"box188", 188, "╝"}, Letter{"box200", 200, "╚"}, Letter{"box201", 201, "╔"},
                      Letter{"box204", 204, "╠"}, Letter{"box205", 205, "═"}, Letter{"plane206", 206, "╬"},
                      Letter{"o", 111, "o"}),
    test::ByName{});

TEST(Cp437, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string utf8 = utf8FromCp437(all);
    // Bytes from 128 up take at least two bytes in UTF-8, so the text must grow. A converter that
    // copied its input unchanged would pass the round trip below but fail here.
    EXPECT_GT(utf8.size(), all.size());
    EXPECT_EQ(cp437FromUtf8(utf8), all);
}

TEST(Cp437, AStorySentenceConverts) {
    // The literal is split after \x94 because a hex escape takes in each hex digit that follows,
    // and the "d" would become part of it.
    const std::string cp437 = "Str\x84ngn\x84s \x84r huvudstaden, \x86ren g\x86r, d\x94" "d.";
    EXPECT_EQ(utf8FromCp437(cp437), "Strängnäs är huvudstaden, åren går, död.");
    EXPECT_EQ(cp437FromUtf8("Strängnäs är huvudstaden, åren går, död."), cp437);
}

TEST(Cp437, CharactersOutsideTheCodePageAreDropped) {
    EXPECT_EQ(cp437FromUtf8("a€b"), "ab");
    EXPECT_EQ(cp437FromUtf8("x漢字y"), "xy");
    // Malformed UTF-8: a stray continuation byte, a cut-off sequence.
    EXPECT_EQ(cp437FromUtf8("a\x80z"), "az");
    EXPECT_EQ(cp437FromUtf8("q\xC3"), "q");
    // C3 is cut off by "z", and E2 82 by the C3 that starts "å". Both fragments vanish, while the
    // byte that broke them off is read afresh, which leaves q, z and 0x86.
    EXPECT_EQ(cp437FromUtf8("q\xC3z\xE2\x82\xC3\xA5"), "qz\x86") << "a cut-off sequence takes no character with it";
    EXPECT_EQ(cp437FromUtf8(""), "");
    // A long text crosses the converter's buffer.
    const std::string many(2000, 'k');
    EXPECT_EQ(cp437FromUtf8(many + "€" + many), many + many);
    const std::string rings(1000, static_cast<char>(134));
    std::string ringsUtf8;
    for (int i = 0; i < 1000; ++i) ringsUtf8 += "å";
    EXPECT_EQ(utf8FromCp437(rings), ringsUtf8);
}

}  // namespace
}  // namespace vk
