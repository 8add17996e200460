// Looking away from the window as a table: what the window saw at moments
// of virtual time in, the moments at which it types the pause key out. The
// window looks for a due pause every millisecond, as it does while a game
// runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/look_away.h"

namespace vk::sdl {
namespace {

// Plays scripted window events into a LookAway on a virtual clock and checks the exact
// milliseconds at which a pause is typed. Each Case pairs its Steps with the expected times. The
// one test body walks the clock a millisecond at a time, feeds in the steps that have come due,
// then reads the deadline from dueBy and only afterwards asks pauseDue.
enum class Kind { Play, Wait, Line, Away, Back, Switch, PadGone };
struct Step {
    // Steps must stand in ascending time from 0: the loop waits on the first unplayed step, so one
    // listed too late would block itself and all after it. Steps of the same millisecond run in
    // list order.
    int ms;
    Kind kind;
};
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> pauses;  // the milliseconds at which P is typed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The switch cases fix the held-back moment at 1000 ms: a switch at 1000 and a look away at 1020
// pause at 2000. A second switch at 1500 moves the end to 2500, so coming back at 2400 still voids
// the pause.
const std::vector<Case> kCases = {
    {"AwayDuringPlayPausesAtOnce", {{0, Kind::Play}, {100, Kind::Away}}, {100}},
    {"BackAgainDoesNotUndoThePause", {{0, Kind::Play}, {100, Kind::Away}, {101, Kind::Back}}, {100}},
    {"MinimisedAndUnfocusedIsOneLookAway", {{0, Kind::Play}, {100, Kind::Away}, {100, Kind::Away}, {200, Kind::Away}}, {100}},
    {"EveryLookAwayPausesOnce",
     {{0, Kind::Play}, {100, Kind::Away}, {101, Kind::Wait}, {300, Kind::Back}, {400, Kind::Play}, {500, Kind::Away}},
     {100, 500}},
    {"AtTheTitleNothing", {{0, Kind::Wait}, {100, Kind::Away}, {200, Kind::Back}}, {}},
    {"AtAQuestionNothing", {{0, Kind::Line}, {100, Kind::Away}}, {}},
    {"AwayAtTheTitleStaysNothingWhenTheGameStarts", {{0, Kind::Wait}, {100, Kind::Away}, {200, Kind::Play}}, {}},
    {"TheGameStoppingFirstVoidsAWaitingLookAway",
     {{0, Kind::Play}, {100, Kind::Switch}, {200, Kind::Away}, {500, Kind::Wait}, {1500, Kind::Play}}, {}},
    {"FocusFlickerDuringTheFullscreenSwitchIsNothing",
     {{0, Kind::Play}, {1000, Kind::Switch}, {1020, Kind::Away}, {1100, Kind::Back}}, {}},
    {"AwayThroughTheSwitchPausesWhenItsMomentEnds", {{0, Kind::Play}, {1000, Kind::Switch}, {1020, Kind::Away}}, {2000}},
    {"AwayAfterTheSwitchsMomentPausesAtOnce",
     {{0, Kind::Play}, {1000, Kind::Switch}, {2000, Kind::Away}}, {2000}},
    {"ASecondSwitchLengthensTheMoment",
     {{0, Kind::Play}, {1000, Kind::Switch}, {1500, Kind::Switch}, {1600, Kind::Away}, {2400, Kind::Back}}, {}},
    {"ThePadGoingAwayPausesEvenDuringTheSwitch",
     {{0, Kind::Play}, {1000, Kind::Switch}, {1100, Kind::PadGone}, {1101, Kind::Back}}, {1100}},
    {"ThePadGoingAwayAtAQuestionIsNothing", {{0, Kind::Line}, {100, Kind::PadGone}, {200, Kind::Play}}, {}},
};

class LookAwayTable : public ::testing::TestWithParam<Case> {};

TEST_P(LookAwayTable, TypesThePauseKeyOnlyWhenAGameRuns) {
    const Case& c = GetParam();
    LookAway look;
    std::vector<int> typed;
    std::size_t next = 0;
    // Running on for 3000 ms catches late or stray pauses too: with the last step at 1020, the
    // clock stops at 4020, well past the pause expected at 2000.
    const int end = (c.steps.empty() ? 0 : c.steps.back().ms) + 3000;
    for (int ms = 0; ms <= end; ++ms) {
        const Micros now = Micros{ms} * 1000;
        for (; next < c.steps.size() && c.steps[next].ms == ms; ++next) {
            switch (c.steps[next].kind) {
                case Kind::Play: look.reading(KeyReading::Polling); break;
                case Kind::Wait: look.reading(KeyReading::Key); break;
                case Kind::Line: look.reading(KeyReading::Line); break;
                case Kind::Away: look.away(now); break;
                case Kind::Back: look.back(now); break;
                case Kind::Switch: look.fullscreenSwitched(now); break;
                case Kind::PadGone: look.padGone(now); break;
            }
        }
        // The window's sleep ends by the time a pause is due, never later.
        const Micros due = look.dueBy();
        // Asked again every millisecond, even while the player stays away, so a pause handed out
        // twice would show up as an extra entry in typed.
        const bool typedNow = look.pauseDue(now);
        if (typedNow) {
            typed.push_back(ms);
            EXPECT_LE(due, now) << c.name << ": the pause at " << ms << " ms was not asked to wake the window";
        } else if (due != LookAway::kNever) {
            EXPECT_GT(due, now) << c.name << ": a pause due by " << due << " us was not typed at " << ms << " ms";
        }
    }
    EXPECT_EQ(typed, c.pauses) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Window, LookAwayTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace vk::sdl
