// The real program soaked on the headless platform: game after game with a
// storm of random keys and random answers, every invariant of the game
// checked after every pass (tests/support/soak.cpp).
//
// The size that CI runs takes a few seconds. A long soak is the same test
// with more games, e.g. 2000 games (well over a day of game clock):
//   VK_SOAK_GAMES=2000 VK_SOAK_SEED=7 build/tests/tests/vk_tests --gtest_filter='Soak.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "support/soak.h"
#include "support/temp_dir.h"

namespace vk::test {
namespace {

long fromEnvironment(const char* name, long otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

TEST(Soak, GamesUnderAStormOfKeysKeepEveryInvariantAndEndOnlyAsTheGameEnds) {
    TempDir dir;
    SoakOptions options;
    options.dir = dir.path();
    options.seed = static_cast<std::uint32_t>(fromEnvironment("VK_SOAK_SEED", 20240601));
    options.games = fromEnvironment("VK_SOAK_GAMES", 40);
    const SoakReport report = soak(options);
    std::cout << "soak, seed " << options.seed << ": " << report;
    EXPECT_TRUE(report.failures.empty());
    EXPECT_GE(report.games, options.games);
    // The soak reached every part of the program it means to: questions
    // asked again, hiscores saved, long waits, each of the ends.
    EXPECT_GT(report.redos, 0);
    EXPECT_GT(report.saves, 0);
    EXPECT_GT(report.longWaits, 0);
    EXPECT_GT(report.ends.size(), 1u);
}

}  // namespace
}  // namespace vk::test
