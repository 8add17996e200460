/*
 * Seeding replaces the state's upper 16 bits; each draw advances the state before scaling it.
 */
#include "console/random.h"

#include <cstdint>
#include <cstring>

namespace vk {

void Random::seed(TimeOfDay t) {
    const double whole = (t.hours * 60.0 + t.minutes) * 60.0 + t.seconds;
    const float secs = static_cast<float>(whole + t.hundredths / 100.0);
    // The double's bit pattern (std::bit_cast, which emscripten's older
    // standard library lacks).
    const double asDouble = secs;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &asDouble, sizeof bits);
    const auto w2 = std::uint32_t(bits >> 32) & 0xFFFF, w3 = std::uint32_t(bits >> 48) & 0xFFFF;
    // Noon, 43200.0, has the words 0x40E5 and 0x1800, so 0x58E5 goes above the kept byte.
    state_ = (state_ & 0xFF) | ((w2 ^ w3) << 8);
}

float Random::next() {
    step();
    return static_cast<float>(state_) / 16777216.0f;
}

int Random::direction() {
    step();
    return int(state_ >> 21) + 1;
}

int Random::cell() {
    step();
    // The largest state, 16777215, gives 14 before the addition, so the result stops at 16.
    return int((std::uint64_t(state_) * 15) >> 24) + 2;
}

}  // namespace vk
