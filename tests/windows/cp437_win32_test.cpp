// Code page 437 through the Win32 code page API, beyond the cases every
// build shares (tests/cp437_test.cpp): Windows maps a letter its code page
// lacks to a look-alike unless told not to, and a typed name must not
// change that way.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace vk {
namespace {

TEST(Cp437Win32, LettersTheCodePageLacksAreDroppedNotTurnedIntoLookAlikes) {
    // Ł, ź, ā and ő have no place in code page 437; Windows' best fit would
    // make them L, z, a and o. The ó of Łódź is there (0xA2).
    EXPECT_EQ(cp437FromUtf8("Łódź"), "\xA2" "d");
    EXPECT_EQ(cp437FromUtf8("Māris"), "Mris");
    EXPECT_EQ(cp437FromUtf8("Erdős"), "Erds");
}

}  // namespace
}  // namespace vk
