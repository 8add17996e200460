/*
 * Both overloads convert the magnitude alone and add the sign slot and trailing blank themselves.
 */
#include "console/number_format.h"

#include <cmath>
#include <cstdio>

namespace vk {

std::string formatNumber(std::int16_t value) {
    const int v = value;
    return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " ";
}

std::string formatNumber(float value) {
    const float magnitude = std::fabs(value);
    std::string digits;
    if (magnitude < 1e7f && std::floor(magnitude) == magnitude) {
        digits = std::to_string(static_cast<long>(magnitude));
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.7G", static_cast<double>(magnitude));
        digits = text;
    }
    // Negative zero has its sign bit set, so the second test gives it a blank, not a minus.
    return (std::signbit(value) && value != 0.0f ? "-" : " ") + digits + " ";
}

}  // namespace vk
