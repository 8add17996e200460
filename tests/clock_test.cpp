#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "platform/headless/headless_platform.h"
#include "support/param_names.h"

namespace vk {
namespace {

constexpr Micros kMs = 1'000;
constexpr Micros kS = 1'000'000;

struct ReadingCase {
    const char* name;
    const char* set;
    Micros after;
    const char* reading;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class ClockReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ClockReading, RoundsToTheNearestWholeSecond) {
    const ReadingCase& c = GetParam();
    const Micros start = 123 * kS;  // the monotonic clock need not start at 0
    GameClock clock({9, 30, 0, 0}, 0);
    ASSERT_TRUE(clock.set(c.set, start));
    EXPECT_EQ(clock.read(start + c.after), c.reading);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockReading,
    ::testing::Values(ReadingCase{"RightAfterSetting", "00:00:00", 0, "00:00:00"},
                      ReadingCase{"At049", "00:00:00", 490 * kMs, "00:00:00"},
                      ReadingCase{"Just below half a second", "00:00:00", 499 * kMs, "00:00:00"},
                      ReadingCase{"At050", "00:00:00", 500 * kMs, "00:00:01"},
                      ReadingCase{"At149", "00:00:00", 1490 * kMs, "00:00:01"},
                      ReadingCase{"At59s", "00:00:00", 59 * kS, "00:00:59"},
                      ReadingCase{"At5949", "00:00:00", 59490 * kMs, "00:00:59"},
                      ReadingCase{"At595", "00:00:00", 59500 * kMs, "00:01:00"},
                      ReadingCase{"CarryIntoTheHours", "00:59:59", 500 * kMs, "01:00:00"},
                      ReadingCase{"HalfASecondBeforeMidnight", "23:59:59", 500 * kMs, "00:00:00"},
                      ReadingCase{"JustBeforeThat", "23:59:59", 490 * kMs, "23:59:59"},
                      ReadingCase{"PastMidnight", "23:59:59", 3 * kS, "00:00:02"},
                      ReadingCase{"ADayLater", "12:34:56", 86'400 * kS, "12:34:56"}),
    [](const ::testing::TestParamInfo<ReadingCase>& row) {
        std::string n = row.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(GameClock, AReadingGivenBackReadsTheSame) {
    GameClock clock({0, 0, 0, 0}, 0);
    ASSERT_TRUE(clock.set("00:00:00", 0));
    // Just before and just after each half second, and elsewhere.
    for (const Micros t : {Micros(0), 499 * kMs, 500 * kMs, 17 * kS + 300 * kMs, 37 * kS + 501 * kMs, 59 * kS + 999 * kMs}) {
        SCOPED_TRACE(t);
        GameClock paused({0, 0, 0, 0}, 0);
        ASSERT_TRUE(paused.set("00:00:00", 0));
        const std::string reading = paused.read(t);
        ASSERT_TRUE(paused.set(reading, t + 42 * kS));  // time spent in the pause
        EXPECT_EQ(paused.read(t + 42 * kS), reading);
    }
}

TEST(GameClock, BeforeAnySetItShowsTheTimeOfDay) {
    GameClock clock({13, 45, 10, 60}, 5 * kS);
    // 13:45:10.60 rounds up; two seconds later it reads 13:45:13.
    EXPECT_EQ(clock.read(5 * kS), "13:45:11");
    EXPECT_EQ(clock.read(7 * kS), "13:45:13");
}

TEST(GameClock, MalformedTextsAreRefusedAndLeaveTheClockAlone) {
    GameClock clock({0, 0, 0, 0}, 0);
    ASSERT_TRUE(clock.set("01:02:03", 0));
    for (const char* bad : {"", "1:02:03", "01:02:3", "01-02-03", "01:02:03 ", "24:00:00", "00:60:00", "00:00:60",
                            "ab:cd:ef", "-1:00:00", "01:0x:03", "99:99:99"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(clock.set(bad, 10 * kS));
        EXPECT_EQ(clock.read(0), "01:02:03");
    }
    EXPECT_TRUE(clock.set("23:59:59", 0));
    EXPECT_EQ(clock.read(0), "23:59:59");
}

// The console runs the clock on real time as the machine knows it: the work
// it does (a pass is half a millisecond), and a stall of the host, which
// counts as the host reports it at the next piece of work.
TEST(GameClock, TheConsoleRunsItOnTheWorkDoneAndTheHostsStalls) {
    HeadlessPlatform platform({8, 15, 0, 0});
    Console console(platform);
    EXPECT_EQ(console.readClock(), "08:15:00");
    platform.advance(90 * kS);
    console.spend(Work::Pass);
    EXPECT_EQ(console.readClock(), "08:16:30") << "a stall of 90 s";
    console.setClock("00:00:00");
    platform.advance(59'500 * kMs);
    console.spend(Work::Pass);
    EXPECT_EQ(console.readClock(), "00:01:00") << "a stall of 59.5 s";
    // 59.5 s of passes, and of an explosion's empty loops (80 ms a delay),
    // with no stall at all.
    console.setClock("00:00:00");
    console.spend(Work::Pass, 118'999);
    EXPECT_EQ(console.readClock(), "00:00:59") << "59.4995 s of passes";
    console.spend(Work::Pass);
    EXPECT_EQ(console.readClock(), "00:01:00") << "59.5 s of passes";
    console.setClock("00:00:00");
    console.spend(Work::EmptyIteration, 5000 * 6);
    console.spend(Work::Pass, 40);
    EXPECT_EQ(console.readClock(), "00:00:01") << "0.48 s of empty loops and 0.02 s of passes";
}

// What the host reports as lost is what the clock jumps by, at the moment
// the console gives: a replay answers with the recorded jump there.
TEST(GameClock, JumpsByWhatTheHostSaysWasLost) {
    struct Host : HeadlessPlatform {
        std::vector<std::pair<Micros, Micros>> asked;
        Micros timeLost(Micros moment, Micros late) override {
            if (late > 0) asked.emplace_back(moment, late);
            return moment == 1000 ? 30 * kS : 0;
        }
    } platform;
    Console console(platform);
    console.setClock("00:00:00");
    console.spend(Work::Pass, 2);
    platform.advance(5 * kS);
    console.spend(Work::Pass);
    EXPECT_EQ(console.readClock(), "00:00:30") << "the host said 30 s were lost at 1 ms of work, not 5";
    ASSERT_EQ(platform.asked.size(), 1u);
    EXPECT_EQ(platform.asked[0].first, 1000);
    EXPECT_EQ(platform.asked[0].second, 5 * kS - 20'000 - 1000) << "the host's lag beyond the 20 ms let go";
}

}  // namespace
}  // namespace vk
