#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "platform/headless/headless_platform.h"
#include "support/param_names.h"
#include "support/screen_reader.h"

namespace vk {
namespace {

using test::readRow;
using test::trimmed;

// The headless machine, noting when frames were shown and how often the
// program waited.
class RecordingPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    void present(const Picture& picture) override {
        presents.push_back(now());
        HeadlessPlatform::present(picture);
    }
    void waitForInput(Micros deadline) override {
        ++waits;
        HeadlessPlatform::waitForInput(deadline);
    }
    void sleepUntil(Micros deadline) override {
        ++sleeps;
        HeadlessPlatform::sleepUntil(deadline);
    }
    // A host like a browser, that draws at its own refresh: it wants a
    // picture when `displayWaits` says so, and counts the times it was asked.
    bool pacesFrames() const override { return ownPace; }
    bool frameWanted() override {
        ++asked;
        return displayWaits;
    }
    std::vector<Micros> presents;
    int waits = 0;
    long sleeps = 0;
    bool ownPace = false;
    bool displayWaits = false;
    int asked = 0;
};

class ConsoleTest : public ::testing::Test {
protected:
    RecordingPlatform platform;
    Console console{platform};

    void graphics() {
        console.openGraphicsScreen();
        console.setColour(15);
    }
    std::string row(int r) { return trimmed(readRow(console.screen(), r)); }
};

// --- Keys -------------------------------------------------------------------

TEST_F(ConsoleTest, PollKeyNeverWaits) {
    const Micros t = platform.time();
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(platform.time(), t);
}

TEST_F(ConsoleTest, PollKeyHandsOutPendingKeysOldestFirst) {
    platform.press("a");
    platform.press(keys::scan(keys::kLeft));
    platform.press(keys::scan(keys::kRight));
    platform.press(" ");
    const std::string left = console.pollKey();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left, "a");
    const std::string arrow = console.pollKey();
    ASSERT_EQ(arrow.size(), 2u);
    EXPECT_EQ(arrow[0], '\0');
    EXPECT_EQ(arrow[1], 'K');
    EXPECT_EQ(console.pollKey(), std::string("\0M", 2));
    EXPECT_EQ(console.pollKey(), " ");
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(ConsoleTest, KeysTypedWhileTheGameRunsWaitInOrder) {
    for (int i = 0; i < 6; ++i) platform.pressAt(1'000 + i * 300, std::string(1, char('a' + i)));
    std::string got;
    for (int pass = 0; pass < 200; ++pass) {
        got += console.pollKey();
        if (pass % 3 == 0) console.spend(Work::Pass, 1);  // some passes read nothing
    }
    EXPECT_EQ(got, "abcdef");
}

TEST_F(ConsoleTest, ABreakRequestEndsTheProgramWhileItRuns) {
    platform.requestStop(StopRequest::Interrupt);
    try {
        for (int i = 0; i < 100; ++i) console.spend(Work::Pass, 1);
        FAIL() << "the program went on";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, EndKind::Stopped);
    }
}

// --- inputLine ----------------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::string typed;  // the keys, Enter included
    std::string answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class InputLineAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(InputLineAnswer, FromTheTypedKeys) {
    HeadlessPlatform platform;
    Console console(platform);
    console.openGraphicsScreen();
    console.setColour(15);
    platform.typeTextWhenIdle(GetParam().typed);
    EXPECT_EQ(console.inputLine("Q?"), GetParam().answer);
    EXPECT_EQ(console.screen().cursorRow(), 2);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, InputLineAnswer,
                         ::testing::Values(AnswerCase{"BlanksAroundY", "  y  \r", "y"},
                                           AnswerCase{"Quoted", "\"y,n\"\r", "y,n"},
                                           AnswerCase{"EnterAlone", "\r", ""},
                                           AnswerCase{"EditedThenEntered", "nej\b\b\bja\r", "ja"}),
                         test::ByName{});

TEST_F(ConsoleTest, AMalformedAnswerIsAskedAgain) {
    graphics();
    console.locate(4, 1);
    platform.typeTextWhenIdle("y,n\r");
    platform.typeTextWhenIdle("y\r");
    EXPECT_EQ(console.inputLine("Do you want to play again?"), "y");
    EXPECT_EQ(row(4), "Do you want to play again?y,n");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "Redo from start");
    EXPECT_EQ(row(7), "Do you want to play again?y");
    EXPECT_EQ(console.screen().cursorRow(), 8);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(ConsoleTest, AskedAgainAndAgainTheQuestionScrollsUp) {
    graphics();
    console.locate(1, 1);
    console.printInline("top");
    console.locate(30, 1);
    console.printInline("panel");
    console.locate(21, 1);
    for (int i = 0; i < 5; ++i) platform.typeTextWhenIdle("a,b\r");
    platform.typeTextWhenIdle("ok\r");
    EXPECT_EQ(console.inputLine("Name:"), "ok");
    EXPECT_EQ(row(28), "Name:ok");
    EXPECT_EQ(row(27), "Redo from start");
    EXPECT_EQ(row(26), "");
    EXPECT_EQ(row(25), "Name:a,b");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(30), "panel");
    EXPECT_EQ(console.screen().cursorRow(), 29);
}

TEST_F(ConsoleTest, TheAnswerEchoesRightAfterThePrompt) {
    graphics();
    console.locate(18, 23);
    platform.typeTextWhenIdle("Yes\r");
    EXPECT_EQ(console.inputLine("Do you really wanna quit(Y/N)"), "Yes");
    EXPECT_EQ(readRow(console.screen(), 18, 23, 51), "Do you really wanna quit(Y/N)");
    EXPECT_EQ(readRow(console.screen(), 18, 52, 55), "Yes ");
    EXPECT_EQ(console.screen().cursorRow(), 19);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(ConsoleTest, KeysQueuedBeforehandAreTheFirstTyped) {
    graphics();
    platform.press("h");
    platform.press("i");
    console.spend(Work::Pass, 10);  // the keys reach the console's queue
    platform.press("!");
    platform.typeTextWhenIdle("?\r");
    EXPECT_EQ(console.inputLine(">"), "hi!?");
}

TEST_F(ConsoleTest, RefusedKeysBeep) {
    graphics();
    platform.typeWhenIdle(keys::scan(keys::kUp));
    platform.typeWhenIdle(keys::scan(keys::kDown));
    platform.typeTextWhenIdle("ok\r");
    EXPECT_EQ(console.inputLine(">"), "ok");
    EXPECT_EQ(platform.beeps(), 2);
}

TEST_F(ConsoleTest, CtrlCWhileTypingEndsTheProgram) {
    graphics();
    platform.typeTextWhenIdle("ab\x03");
    try {
        console.inputLine(">");
        FAIL() << "inputLine returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, EndKind::Stopped);
    }
}

TEST_F(ConsoleTest, ClosingTheWindowWhileWaitingEndsTheProgram) {
    graphics();
    platform.onIdle = [this] { platform.requestStop(StopRequest::WindowClosed); };
    try {
        console.inputLine(">");
        FAIL() << "inputLine returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, EndKind::Stopped);
        EXPECT_EQ(end.status, 0);
    }
}

TEST_F(ConsoleTest, TheCursorMarkIsGoneWhenTheLineEnds) {
    graphics();
    console.locate(10, 30);
    platform.typeTextWhenIdle("abc");
    platform.typeWhenIdle(keys::scan(keys::kInsert));
    platform.typeWhenIdle(keys::scan(keys::kHome));
    platform.typeTextWhenIdle("\r");
    EXPECT_EQ(console.inputLine("Name(max 10 characters):"), "abc");
    Screen expected;
    expected.openGraphics();
    expected.setColour(15);
    expected.locate(10, 30);
    expected.write("Name(max 10 characters):abc");
    EXPECT_EQ(console.screen().pixels(), expected.pixels());
    // The frame shown while the player typed held the mark.
    EXPECT_FALSE(platform.presents.empty());
}

TEST_F(ConsoleTest, TheTextScreenQuestion) {
    console.enterTextMode();
    EXPECT_EQ(console.screen().kind(), ScreenKind::Text);
    EXPECT_EQ(console.screen().colour(), 7);
    console.locate(5, 1);
    platform.typeTextWhenIdle("N\r");
    EXPECT_EQ(console.inputLine(std::string(66, 'q')), "N");
    EXPECT_EQ(console.screen().cell(5, 67), (TextCell{'N', 7}));
    EXPECT_EQ(console.screen().cursorRow(), 6);
}

// --- Pace ---------------------------------------------------------------------

TEST_F(ConsoleTest, SpentWorkAdvancesTimeByItsReferenceCost) {
    struct Case {
        Work work;
        int count;
        Micros cost;
    };
    for (const Case c : {Case{Work::Pass, 1000, 500'000}, Case{Work::EmptyIteration, 5000, 80'000},
                         Case{Work::PaletteStep, 63, 63 * 16'667}, Case{Work::Pass, 3, 1'500}}) {
        SCOPED_TRACE(c.count);
        const Micros start = platform.time();
        console.spend(c.work, c.count);
        // The time may run up to one sleep chunk behind the work.
        EXPECT_LE(std::abs(platform.time() - start - c.cost), kSleepChunk);
    }
    // One pass at a time adds up the same.
    const Micros start = platform.time();
    for (int i = 0; i < 2000; ++i) console.spend(Work::Pass);
    EXPECT_LE(std::abs(platform.time() - start - 1'000'000), kSleepChunk);
}

TEST_F(ConsoleTest, AChangedPictureIsShownAsThePassThatChangedItEnds) {
    graphics();
    console.spend(Work::Pass, 100);
    std::size_t shown = platform.presents.size();
    ASSERT_GE(shown, 1u);
    // A second of passes that change nothing shows nothing new.
    for (int i = 0; i < 2000; ++i) console.spend(Work::Pass);
    EXPECT_EQ(platform.presents.size(), shown);
    // A second in which every pass changes the picture: every change is on
    // the display as its pass ends, before the next pass takes any time.
    int late = 0;
    for (int i = 0; i < 2000; ++i) {
        console.locate(5, 1 + i % 80);
        console.printInline(std::string(1, char('a' + i % 26)));
        // Twice in one pass: still one frame.
        console.locate(6, 1 + i % 80);
        console.printInline(std::string(1, char('A' + i % 26)));
        const Micros passEnds = platform.time();
        console.spend(Work::Pass);
        ++shown;
        if (platform.presents.size() != shown || platform.presents.back() != passEnds) ++late;
        shown = platform.presents.size();
    }
    EXPECT_EQ(late, 0) << "of 2000 passes, each changing the picture, were not shown as they ended, or more than once";
    EXPECT_EQ(readRow(platform.lastPixels(), 5), readRow(console.screen(), 5));
    EXPECT_EQ(readRow(platform.lastPixels(), 6), readRow(console.screen(), 6));
}

TEST_F(ConsoleTest, AKeysEffectIsShownTheMomentThePassThatReadItEnds) {
    graphics();
    console.spend(Work::Pass, 10);
    // Keys at odd moments, in the middle of the console's sleeps.
    for (const Micros offset : {1'234, 2'001, 3'999, 7'500, 10'250}) {
        SCOPED_TRACE(offset);
        const Micros at = platform.time() + offset;
        platform.pressAt(at, "x");
        std::string key;
        while (key.empty()) {
            console.spend(Work::Pass);
            key = console.pollKey();
        }
        EXPECT_EQ(platform.time(), at) << "the key ends the sleep";
        console.locate(3, 1);
        console.printInline(std::to_string(offset));
        console.spend(Work::Pass);  // the pass that read the key has ended
        ASSERT_FALSE(platform.presents.empty());
        EXPECT_EQ(platform.presents.back(), at) << "its effect waited for a frame slot";
        EXPECT_EQ(trimmed(readRow(platform.lastPixels(), 3)), std::to_string(offset));
    }
}

TEST_F(ConsoleTest, AKeyTakenInWhileThePassesRunAheadIsNotSleptOn) {
    console.spend(Work::Pass, 10);
    // The key is there when the console next looks at the keyboard, a
    // millisecond on, with the passes a whole sleep ahead of real time.
    platform.press("x");
    platform.advance(1'000);
    const Micros looked = platform.time();
    console.spend(Work::Pass, int((kSleepChunk + 1'000) / kPassCost) + 1);
    EXPECT_EQ(platform.time(), looked) << "the console slept with the key in its queue";
    EXPECT_EQ(console.pollKey(), "x");
}

TEST_F(ConsoleTest, EachFrameOfWorkShowsItsPictureForOneWholeFrameWhateverTheKeys) {
    graphics();
    // Keys at every millisecond: none of them cuts a frame short.
    for (Micros t = 1; t < 1'000'000; t += 1'000) platform.pressAt(platform.time() + t, "k");
    console.spend(Work::Pass, 7);  // some time still owed, as after a pass
    const Micros owed = platform.time() + 7 * kPassCost;
    const std::size_t before = platform.presents.size();
    for (int level = 1; level <= 40; ++level) {
        console.setPalette(2, level);
        console.spend(level % 2 ? Work::PaletteStep : Work::SpriteShown);
    }
    ASSERT_EQ(platform.presents.size(), before + 40);
    EXPECT_GE(platform.presents[before], owed) << "the time owed to the work before was cut short";
    for (std::size_t i = before + 1; i < platform.presents.size(); ++i)
        EXPECT_EQ(platform.presents[i] - platform.presents[i - 1], kFrameInterval) << "frame " << i - before;
    EXPECT_EQ(platform.time() - platform.presents.back(), kFrameInterval) << "the last frame";
}

// A host with a display of its own refresh, as a browser: its sleeps end at
// the refresh, and it wants one picture at each. A fade level stands one
// refresh at 60 Hz, and as many refreshes on a faster display as make
// about as long.
struct Refresh {
    const char* name;
    Micros interval;
    Micros perStep;  // refreshes each level stands
};

void PrintTo(const Refresh& r, std::ostream* os) { *os << r.name; }

class ConsolePacedFrames : public ::testing::TestWithParam<Refresh> {};

TEST_P(ConsolePacedFrames, EachFrameOfWorkGoesIntoAnAnimationFrameOfItsOwn) {
    class Display : public HeadlessPlatform {
    public:
        explicit Display(Micros refresh) : refresh_(refresh) {}
        bool pacesFrames() const override { return true; }
        bool frameWanted() override { return time() % refresh_ == 0 && drawnAt_ != time(); }
        void present(const Picture& p) override {
            drawnAt_ = time();
            refreshes.push_back(time() / refresh_);
            HeadlessPlatform::present(p);
        }
        void sleepUntil(Micros deadline) override {
            HeadlessPlatform::sleepUntil(std::min(deadline, (time() / refresh_ + 1) * refresh_));
        }
        std::vector<Micros> refreshes;

    private:
        Micros refresh_;
        Micros drawnAt_ = -1;
    } display(GetParam().interval);
    Console console(display);
    console.openGraphicsScreen();
    for (Micros t = 5'500; t < 1'000'000; t += 3'000) display.pressAt(t, "k");
    for (int level = 1; level <= 30; ++level) {
        // Level 10 is set twice: that step changes nothing, and still takes
        // its frame.
        console.setPalette(2, level == 11 ? 10 : level);
        console.spend(Work::PaletteStep);
    }
    ASSERT_EQ(display.refreshes.size(), 29u);
    const Micros k = GetParam().perStep;
    for (std::size_t i = 1; i < display.refreshes.size(); ++i)
        EXPECT_EQ(display.refreshes[i] - display.refreshes[i - 1], i == 10 ? 2 * k : k)
            << "level " << i + (i >= 10 ? 1 : 0) << " stood the wrong number of refreshes";
}

INSTANTIATE_TEST_SUITE_P(, ConsolePacedFrames,
                         ::testing::Values(Refresh{"At60Hz", 16'667, 1}, Refresh{"At62Hz", 16'000, 1},
                                           Refresh{"At75Hz", 13'333, 1}, Refresh{"At120Hz", 8'333, 2},
                                           Refresh{"At144Hz", 6'944, 2}),
                         test::ByName());

// A browser draws at its own refresh: the console presents a change when
// the display waits for a picture, at once, and never while it does not.
TEST_F(ConsoleTest, AHostThatPacesItsFramesGetsAChangeWhenItWantsOne) {
    platform.ownPace = true;
    platform.displayWaits = true;
    graphics();
    console.spend(Work::Pass, 10);
    platform.displayWaits = false;
    platform.asked = 0;
    const std::size_t shown = platform.presents.size();
    ASSERT_GE(shown, 1u);
    // Left to itself the console sleeps in its usual steps: it has no frame
    // rhythm of its own to wake for.
    const auto secondOfPasses = [&] {
        const long sleepsBefore = platform.sleeps;
        for (int i = 0; i < 2000; ++i) console.spend(Work::Pass);
        EXPECT_LE(platform.sleeps - sleepsBefore, 1'000'000 / kSleepChunk + 2);
    };
    secondOfPasses();
    EXPECT_EQ(platform.presents.size(), shown);
    EXPECT_EQ(platform.asked, 0) << "nothing changed, nothing to ask about";

    // A change while the display waits for nothing: kept back, and asked
    // about after every sleep.
    console.locate(5, 1);
    console.printInline("x");
    secondOfPasses();
    EXPECT_EQ(platform.presents.size(), shown);
    EXPECT_GE(platform.asked, 200);

    // The display waits: the change goes at the next look, within a sleep.
    platform.displayWaits = true;
    const Micros wanted = platform.time();
    for (int i = 0; i < 20; ++i) console.spend(Work::Pass);
    ASSERT_EQ(platform.presents.size(), shown + 1);
    EXPECT_LE(platform.presents.back() - wanted, kSleepChunk + kPassCost);
    EXPECT_EQ(readRow(platform.lastPixels(), 5), readRow(console.screen(), 5));

    // A wait still shows what it has at once, whatever the display says.
    platform.displayWaits = false;
    console.locate(6, 1);
    console.printInline("y");
    platform.pressAt(platform.time() + 100'000, "k");
    EXPECT_EQ(console.waitKey(), "k");
    EXPECT_EQ(readRow(platform.lastPixels(), 6), readRow(console.screen(), 6));
}

// A browser at 30 frames a second (energy saving) wakes the console only
// every 33 ms: the game must still run its 2000 passes a second.
TEST(ConsolePacedHost, ASlowDisplayDoesNotSlowTheGame) {
    class SlowDisplay : public HeadlessPlatform {
    public:
        bool pacesFrames() const override { return true; }
        void sleepUntil(Micros deadline) override {
            constexpr Micros kRefresh = 33'333;
            HeadlessPlatform::sleepUntil((deadline / kRefresh + 1) * kRefresh);
        }
    } platform;
    Console console(platform);
    const Micros start = platform.now();
    int passes = 0;
    while (platform.now() - start < 2'000'000) {
        console.spend(Work::Pass);
        ++passes;
    }
    EXPECT_NEAR(passes, 4000, 100);
}

TEST_F(ConsoleTest, AStallIsNotRacedThrough) {
    console.spend(Work::Pass, 10);
    platform.advance(5'000'000);  // the host stalled for five seconds
    const Micros start = platform.time();
    console.spend(Work::Pass, 2000);
    // The passes still take their second from here on, less the allowed lag.
    EXPECT_GE(platform.time() - start, 1'000'000 - kMaxLag - kSleepChunk);
}

TEST_F(ConsoleTest, WaitKeySleepsUntilAKeyComes) {
    graphics();
    platform.pressAt(2'000'000, "x");
    EXPECT_EQ(console.waitKey(), "x");
    EXPECT_GE(platform.time(), 2'000'000);
    EXPECT_LE(platform.waits, int(2'000'000 / kIdlePoll) + 2) << "it looked at the keyboard too often";
}

TEST_F(ConsoleTest, AWaitShowsThePictureAtOnce) {
    graphics();
    console.spend(Work::Pass, 10);
    console.printInline("Press any key");
    const Micros waitStart = platform.time();
    platform.pressAt(waitStart + 1'000'000, "k");
    EXPECT_EQ(console.waitKey(), "k");
    ASSERT_FALSE(platform.presents.empty());
    const auto shownAtStart = std::find(platform.presents.begin(), platform.presents.end(), waitStart);
    EXPECT_NE(shownAtStart, platform.presents.end()) << "the text was not shown when the wait began";
    EXPECT_EQ(trimmed(readRow(platform.lastPixels(), 1)), "Press any key");
}

TEST_F(ConsoleTest, TypingIsEchoedOnTheDisplayWithoutDelay) {
    graphics();
    console.spend(Work::Pass, 10);
    // Keys 5 ms apart: each echo must be on the display before the next key.
    for (int i = 0; i < 4; ++i) platform.pressAt(platform.time() + 5'000 * (i + 1), std::string(1, char('a' + i)));
    platform.pressAt(platform.time() + 25'000, "\r");
    // Each time the program waits for the next key, the display holds the
    // prompt and every key typed so far (the cursor mark stands after them).
    std::vector<std::string> shown;
    platform.onIdle = [&] { shown.push_back(readRow(platform.lastPixels(), 1, 1, 1 + int(shown.size()))); };
    EXPECT_EQ(console.inputLine(">"), "abcd");
    ASSERT_GE(shown.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shown[i], std::string(">abcd").substr(0, i + 1)) << i;
}

// --- The error stop -------------------------------------------------------------

TEST_F(ConsoleTest, TheErrorStop) {
    graphics();
    console.locate(3, 1);
    console.printLine("Hiscore:");
    platform.press("q");  // typed before the failure: thrown away
    console.spend(Work::Pass, 10);
    platform.press("w");
    const Micros start = platform.time();
    platform.typeWhenIdle("z");
    try {
        console.errorStop("File not found");
        FAIL() << "errorStop returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.kind, EndKind::ErrorStop);
        EXPECT_NE(end.message.find("File not found"), std::string::npos);
    }
    EXPECT_EQ(row(3), "Hiscore:");
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(5), "File not found");
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(7), "Hit any key to return to system");
    EXPECT_EQ(row(8), "") << "the key is not echoed";
    EXPECT_EQ(console.screen().cursorRow(), 8);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    EXPECT_GE(platform.time() - start, 100'000) << "it pauses briefly first";
    EXPECT_EQ(console.pollKey(), "") << "the key it waited for was used up";
    EXPECT_EQ(trimmed(readRow(platform.lastPixels(), 7)), "Hit any key to return to system");
}

TEST_F(ConsoleTest, TheErrorStopOnTheTextScreenWaitsForAFreshKey) {
    console.enterTextMode();
    platform.press("a");
    platform.pressAt(platform.time() + 100'000, "b");  // during the pause
    platform.pressAt(platform.time() + 3'000'000, "c");
    EXPECT_THROW(console.errorStop("Overflow"), ProgramEnd);
    EXPECT_GE(platform.time(), 3'000'000) << "a key typed before the message counted";
    EXPECT_EQ(row(2), "Overflow");
    EXPECT_EQ(row(4), "Hit any key to return to system");
    EXPECT_EQ(console.textScreenUtf8(), "\nOverflow\n\nHit any key to return to system\n");
}

// --- The rest -------------------------------------------------------------------

TEST_F(ConsoleTest, TheLastWordsAsUtf8) {
    console.enterTextMode();
    console.printLine("Str\x84ngn\x84s \x84r r\x94" "d.  ");
    console.printLine("");
    console.printLine("\xC9\xCD\xBB \x86");
    EXPECT_EQ(console.textScreenUtf8(), "Strängnäs är röd.\n\n╔═╗ å\n");
}

TEST_F(ConsoleTest, NumbersThroughTheConsole) {
    graphics();
    console.printNumberInline(std::int16_t{-3});
    console.printNumberLine(0.0f);
    console.printNumberLine(std::int16_t{32767});
    EXPECT_EQ(readRow(console.screen(), 1, 1, 6), "-3  0 ");
    EXPECT_EQ(readRow(console.screen(), 2, 1, 7), " 32767 ");
    EXPECT_EQ(console.screen().cursorRow(), 3);
}

TEST(ConsoleRandom, SeedsFromThePlatformsTimeOfDay) {
    HeadlessPlatform platform({1, 0, 0, 50});
    Console console(platform);
    console.seedRandom();
    EXPECT_EQ(console.random().state(), 6401024u);
}

}  // namespace
}  // namespace vk
