// The random numbers: a 24-bit linear congruential generator, seeded once
// from the time of day, and the two ways the game turns its results into
// whole numbers. Exact to the bit.
#pragma once

#include <cstdint>

#include "console/platform.h"

namespace vk {

class Random {
public:
    static constexpr std::uint32_t kStartState = 327680;

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t s) { state_ = s & 0xFFFFFF; }

    // Mixes the time of day into the state; the lowest 8 bits stay.
    void seed(TimeOfDay t);
    // A multiple of 2^-24 in 0 .. 1 - 2^-24.
    float next();
    // floor(next() * 8) + 1: a direction code 1..8.
    int direction();
    // floor(next() * 15) + 2: a row or column 2..16, computed without the
    // rounding that a float product could bring.
    int cell();

private:
    void step() { state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu; }
    std::uint32_t state_ = kStartState;
};

}  // namespace vk
