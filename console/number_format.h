// The number format: a blank or a minus sign, the decimal digits without
// leading zeros, and one trailing blank. Used on the screen and in the
// hiscore file.
#pragma once

#include <cstdint>
#include <string>

namespace vk {

std::string formatNumber(std::int16_t value);
// Whole numbers of up to seven digits come out like integers; any other
// value is written with up to seven significant digits.
std::string formatNumber(float value);

}  // namespace vk
