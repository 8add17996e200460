// The soak: the real program on the headless platform, run to one of its
// ends again and again, with a storm of random keys during the games and
// random answers to every question, and the game's invariants checked after
// every main-loop pass. The same seed gives the same soak.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "console/platform.h"

namespace vk::test {

struct SoakOptions {
    std::uint32_t seed = 1;
    long games = 40;             // game starts to soak, at least
    std::filesystem::path dir;   // where the hiscore file lies
};

struct SoakReport {
    long runs = 0;       // program runs, from the start to one of the ends
    long games = 0;      // game starts
    long passes = 0;     // main-loop passes
    long keys = 0;       // keys pressed: the storm and the answers
    long waits = 0;      // times the program waited for a key
    long answers = 0;    // lines typed at questions
    long redos = 0;      // malformed lines asked again
    long saves = 0;      // hiscores saved
    long longWaits = 0;  // waits during which the game clock ran over a day
    Micros virtualTime = 0;
    std::map<std::string, long> ends;  // how each run ended: its last line
    std::vector<std::string> failures;
};

SoakReport soak(const SoakOptions& options);
std::ostream& operator<<(std::ostream& out, const SoakReport& report);

}  // namespace vk::test
