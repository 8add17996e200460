/*
 * Checks the text that formatNumber makes of 16-bit integers and of whole-number floats, and how
 * printInline places such a text near the right edge. Both number types must give the same form,
 * so two tables feed the same call. The screen test then joins formatting and printing.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/number_format.h"
#include "console/screen.h"
#include "support/param_names.h"
#include "support/screen_reader.h"

namespace vk {
namespace {

struct IntegerCase {
    const char* name;
    std::int16_t value;
    std::string text;
};

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class IntegerFormat : public ::testing::TestWithParam<IntegerCase> {};

// The first place holds a minus or, for zero and above, a blank, so 12 takes four characters: " 12
// ".
TEST_P(IntegerFormat, SignDigitsAndOneTrailingBlank) {
    EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

// -32768 is in the table because its magnitude does not fit in 16 bits.
INSTANTIATE_TEST_SUITE_P(Table, IntegerFormat,
                         ::testing::Values(IntegerCase{"Zero", 0, " 0 "}, IntegerCase{"Seven", 7, " 7 "},
                                           IntegerCase{"Twelve", 12, " 12 "}, IntegerCase{"MinusThree", -3, "-3 "},
                                           IntegerCase{"Largest", 32767, " 32767 "},
                                           IntegerCase{"Smallest", -32768, "-32768 "},
                                           IntegerCase{"Hundred", 100, " 100 "}),
                         test::ByName{});

struct RealCase {
    const char* name;
    float value;
    std::string text;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealFormat : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealFormat, WholeNumbersLookLikeIntegers) { EXPECT_EQ(formatNumber(GetParam().value), GetParam().text); }

// Negative zero has its sign bit set but must print without a minus. The seven-digit values are
// small enough for a float to hold them exactly.
INSTANTIATE_TEST_SUITE_P(Table, RealFormat,
                         ::testing::Values(RealCase{"Zero", 0.0f, " 0 "}, RealCase{"NegativeZero", -0.0f, " 0 "},
                                           RealCase{"Five", 5.0f, " 5 "}, RealCase{"MinusFive", -5.0f, "-5 "},
                                           RealCase{"SevenDigits", 9999999.0f, " 9999999 "},
                                           RealCase{"MinusSevenDigits", -1234567.0f, "-1234567 "}),
                         test::ByName{});

// The trailing blank decides the first case: without it " 12" would fit into columns 78 to 80, but
// with it the whole text moves to the next row.
TEST(NumberOnScreen, GoesThroughTheFitRuleTrailingBlankIncluded) {
    Screen s;
    s.openGraphics();
    s.setColour(15);
    // " 12 " is four characters; three columns are left from column 78.
    s.locate(4, 78);
    s.printInline(formatNumber(std::int16_t{12}));
    EXPECT_EQ(test::readRow(s, 5, 1, 4), " 12 ");
    EXPECT_EQ(test::trimmed(test::readRow(s, 4)), "");
    // Four columns from column 77: it fits and leaves the wrap pending.
    s.locate(8, 77);
    s.printInline(formatNumber(std::int16_t{12}));
    EXPECT_EQ(test::readRow(s, 8, 77, 80), " 12 ");
    // Column 81 is one past the edge: the cursor goes to the next row only when more is printed.
    EXPECT_EQ(s.cursorColumn(), 81);
}

}  // namespace
}  // namespace vk
