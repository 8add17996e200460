// The games of the suite's replay set (tests/replays/): how each was played
// when it was recorded, and what the game showed at its end, read against
// the game's own texts. Recording is done with an explicit time of day, a
// fixed date and scripted keys, so the set comes out the same on every
// machine; the tests play the committed files, not fresh recordings.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/platform.h"
#include "replay/format.h"

namespace vk::test {

enum class Pilot {
    Quiet,         // stays put but for a step from a bomb and a shot when the plane is over the gun
    Lost,          // a hunter too slow for the bombs: they end the mission
    Hunter,        // follows the plane, fires, steps from bombs (every `keyEvery` passes a key)
    PauseAndQuit,  // a hunter who pauses (P, then Space three seconds later) and answers no to Esc's question
};

struct ReplayScenario {
    const char* name;  // tests/replays/<name>.vkr and .txt
    TimeOfDay seed;
    const char* hiscoreFile;  // what vind.hi held when the game began
    Pilot pilot;
    int keyEvery;             // passes between the pilot's looks at the game, on average
    const char* typedName;    // typed at the name question, if it comes (code page 437)
    // What the game showed, read against the game's texts.
    std::int16_t count;        // "You shot down" ... at the end
    std::string nameInHeader;  // the name the hiscore was saved with, or ""
    const char* lastWords;     // the program's last line on the text screen
    // The host stalls for 1.5 s after every this many passes (a dragged
    // window): the game's clock jumps over each stall; 0, never.
    long stallEvery = 0;
};

const std::vector<ReplayScenario>& replayScenarios();
// GoogleTest names a scenario by its file.
inline void PrintTo(const ReplayScenario& s, std::ostream* os) { *os << s.name; }

struct RecordedGame {
    std::optional<replay::Replay> replay;
    std::string lastWords;  // the text screen as the run left it
};
// Plays the scenario's run on the headless machine through a recorder.
RecordedGame recordScenario(const ReplayScenario& scenario);

}  // namespace vk::test
