// The window closed, Ctrl+Break, SIGINT or SIGTERM at any moment of the
// program: it ends at once, without a last word, and the hiscore file is the
// old one or the new one, whole.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace vk {

// A stop request by its name, where a failing test shows its parameter. It
// is looked for beside StopRequest, so it stands outside this file's own
// namespace.
void PrintTo(StopRequest stop, std::ostream* out);

namespace {

const char* const kStopNames[] = {"None", "WindowClosed", "Interrupt", "Terminate"};

// A stop that a signal raises while the program is busy is seen at the next
// look at the keyboard; here it is raised right after the Enter that ends a
// line has been handed over, so the program first acts on the line (saves
// the hiscore) and then meets the stop.
class StopAfterEnter : public HeadlessPlatform {
public:
    StopRequest afterEnter = StopRequest::None;
    void pump(Input& into) override {
        HeadlessPlatform::pump(into);
        for (const std::string& k : into.keys)
            if (k == "\r" && armed_) pending_ = afterEnter;
        if (into.stop == StopRequest::None && pending_ != StopRequest::None && into.keys.empty()) {
            into.stop = pending_;
        }
    }
    void arm() { armed_ = true; }

private:
    bool armed_ = false;
    StopRequest pending_ = StopRequest::None;
};

enum class Moment { TitleFades, TitleWait, Mission, Pass, Pause, Quit, Name, Save, PlayAgain };

struct MomentCase {
    const char* name;
    Moment moment;
    bool savedBefore;  // the new hiscore is in the file when the stop comes
};

void PrintTo(const MomentCase& when, std::ostream* out) { *out << when.name; }

class StopRequestAt : public ::testing::TestWithParam<std::tuple<MomentCase, StopRequest>> {
protected:
    StopRequestAt() {
        g.hiscorePath = dir.path() / "vind.hi";
        test::writeFile(g.hiscorePath, kOld);
    }
    const std::string kOld = formatHiscore(-1, "Nobody yet");
    const std::string kNew = formatHiscore(0, "Eva");
    test::TempDir dir;
    StopAfterEnter platform;
    Console con{platform};
    Game g{con};
};

TEST_P(StopRequestAt, EndsAtOnceAndKeepsTheHiscoreFileWhole) {
    const auto& [when, stop] = GetParam();
    const auto stopHere = [&, stop = stop] { platform.requestStop(stop); };
    long passes = 0;
    int waits = 0;
    g.afterPass = [&](Game& game) {
        game.s.bombRow = 0;  // no bomb: the game runs its minute
        ++passes;
        if (passes == 1000 && when.moment == Moment::Pass) stopHere();
        if (passes == 1000 && when.moment == Moment::Pause) platform.press("p");
        if (passes == 1000 && when.moment == Moment::Quit) platform.press("\x1b");
    };
    platform.onIdle = [&] {
        ++waits;
        const Moment m = when.moment;
        if (waits == 1) {  // the title's last wait
            if (m == Moment::TitleWait) return stopHere();
            return platform.typeWhenIdle(" ");
        }
        if (waits == 2) {  // the mission question
            if (m == Moment::Mission) return stopHere();
            return platform.typeTextWhenIdle("\r");
        }
        if (m == Moment::Pause || m == Moment::Quit) return stopHere();
        if (waits == 3) {  // the name question, after a minute's game
            if (m == Moment::Name) return stopHere();
            if (m == Moment::Save) {
                platform.afterEnter = stop;
                platform.arm();
            }
            return platform.typeTextWhenIdle("Eva\r");
        }
        if (m == Moment::PlayAgain) return stopHere();
        platform.typeTextWhenIdle("n\r");
    };
    if (when.moment == Moment::TitleFades) stopHere();

    const auto end = test::endOf([&] { runProgram(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::Stopped);
    EXPECT_EQ(end->status, stop == StopRequest::Interrupt ? 130 : stop == StopRequest::Terminate ? 143 : 0);
    EXPECT_EQ(test::readFile(g.hiscorePath), when.savedBefore ? kNew : kOld);
    EXPECT_EQ(dir.listing(), "vind.hi");
    // In a game the keyboard is looked at every millisecond: a stop comes
    // within a few passes (a pass is half a millisecond).
    if (when.moment == Moment::Pass) {
        EXPECT_GE(passes, 1000);
        EXPECT_LE(passes, 1010);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<MomentCase, StopRequest>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + kStopNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    , StopRequestAt,
    ::testing::Combine(::testing::Values(MomentCase{"TitleFades", Moment::TitleFades, false},
                                         MomentCase{"TitleWait", Moment::TitleWait, false},
                                         MomentCase{"Mission", Moment::Mission, false},
                                         MomentCase{"Pass", Moment::Pass, false},
                                         MomentCase{"Pause", Moment::Pause, false},
                                         MomentCase{"Quit", Moment::Quit, false},
                                         MomentCase{"Name", Moment::Name, false},
                                         MomentCase{"Save", Moment::Save, true},
                                         MomentCase{"PlayAgain", Moment::PlayAgain, true}),
                       ::testing::Values(StopRequest::WindowClosed, StopRequest::Interrupt, StopRequest::Terminate)),
    caseName);

}  // namespace

void PrintTo(StopRequest stop, std::ostream* out) { *out << kStopNames[static_cast<int>(stop)]; }

}  // namespace vk
