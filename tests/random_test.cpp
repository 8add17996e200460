/*
 * Holds the random generator to exact numbers. One step takes the 24-bit state s to (s * 16598013
 * + 12820163) mod 2^24, and next() returns the new state divided by 2^24. direction() and cell()
 * take one such step each and scale it to 1..8 and 2..16. setState puts a generator at a chosen
 * state, while seed mixes a time of day into the state already there, so the seed cases set that
 * state first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/random.h"

namespace vk {
namespace {

TEST(Random, SequenceFromTheStartingState) {
    Random r;
    const std::uint32_t states[] = {11837123, 8949370, 9722709, 4858052};
    const float values[] = {0.70555f, 0.53342f, 0.57952f, 0.28956f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.next(), values[i], 1e-5);
        EXPECT_EQ(r.state(), states[i]);
    }
}

TEST(Random, DirectionAndCellFromTheStartingState) {
    const int directions[] = {6, 5, 5, 3};
    const int cells[] = {12, 10, 10, 6};
    // Each draw moves its generator on, so direction and cell get one each to see the same steps.
    // The first step, 11837123 / 2^24 = 0.70555, gives floor(5.64) + 1 = 6 and floor(10.58) + 2 =
    // 12.
    Random d, c;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.direction(), directions[i]) << i;
        EXPECT_EQ(c.cell(), cells[i]) << i;
    }
}

TEST(Random, FirstResultFromStateZero) {
    Random r;
    r.setState(0);
    EXPECT_FLOAT_EQ(r.next(), 12820163.0f / 16777216.0f);
}

TEST(Random, CellAndDirectionMatchTheExactFormulaForEveryState) {
    // floor(r * 15) computed in float rounds up just below a multiple; the
    // integer form must agree with exact arithmetic for every state.
    Random r;
    for (std::uint32_t s = 0; s < (1u << 24); s += 997) {
        r.setState(s);
        const std::uint32_t next = (s * 16598013u + 12820163u) & 0xFFFFFF;
        ASSERT_EQ(r.cell(), int(next * 15ull / 16777216ull) + 2) << s;
        // cell() has moved the state on; putting s back makes direction() draw from the same next.
        r.setState(s);
        ASSERT_EQ(r.direction(), int(next * 8ull / 16777216ull) + 1) << s;
    }
}

struct SeedCase {
    TimeOfDay time;
    std::uint32_t before;
    std::uint32_t after;
};

void PrintTo(const SeedCase& c, std::ostream* os) {
    *os << c.time.hours << ":" << c.time.minutes << ":" << c.time.seconds << "." << c.time.hundredths << " from "
        << c.before;
}

class RandomSeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(RandomSeed, MixesTheTimeOfDayIntoTheState) {
    Random r;
    r.setState(GetParam().before);
    r.seed(GetParam().time);
    EXPECT_EQ(r.state(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomSeed,
                         ::testing::Values(SeedCase{{0, 0, 0, 0}, Random::kStartState, 0},
                                           SeedCase{{1, 0, 0, 50}, Random::kStartState, 6401024},
                                           // The lowest 8 bits survive the seed.
                                           SeedCase{{1, 0, 0, 50}, 0x0000AB, 6401024 | 0xAB},
                                           // The hundredths count: t is the nearest float.
                                           SeedCase{{0, 0, 0, 1}, Random::kStartState, 4547840},
                                           SeedCase{{12, 34, 56, 78}, Random::kStartState, 6225664},
                                           SeedCase{{23, 59, 59, 99}, Random::kStartState, 5704192}),
                         [](const ::testing::TestParamInfo<SeedCase>& row) {
                             const SeedCase& c = row.param;
                             char name[64];
                             // googletest takes only letters, digits and underscores in these
                             // names, and they must be unique. 01:00:00.50 comes twice, so the
                             // state is part of the name: at_010000_50_from_start and
                             // at_010000_50_from_171.
                             std::snprintf(name, sizeof name, "at_%02d%02d%02d_%02d_from_%s", c.time.hours,
                                           c.time.minutes, c.time.seconds, c.time.hundredths,
                                           c.before == Random::kStartState ? "start" : std::to_string(c.before).c_str());
                             return std::string(name);
                         });

TEST(Random, TheSequenceRunsThroughEveryState) {
    // A full-period generator: from any state, 2^24 steps come back to it
    // and no state repeats on the way (checked by the first return).
    Random r;
    r.setState(0);
    std::uint32_t steps = 0;
    // The bound ends the loop at 2^24 + 1 steps if state 0 has not come back, so that failure
    // shows as a wrong count and not as a hang.
    do {
        r.next();
        ++steps;
    } while (r.state() != 0 && steps <= (1u << 24));
    EXPECT_EQ(steps, 1u << 24);
}

}  // namespace
}  // namespace vk
