/*
 * Plays the briefing on a simulated machine and checks its title fades, its story and what each
 * answer leads to. A callback run whenever the program waits takes a snapshot of the screen and
 * then types the next key, so the tests read those snapshots after play() has returned. Meanwhile
 * the platform records every graphics picture with its time, from which the fades are rebuilt and
 * their steps counted. Time is the platform's own, which is why the durations can be compared in
 * fractions of a display frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/param_names.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

// The headless machine, remembering how attribute 2 looked in every
// graphics picture it was shown, and when.
class RecordingPlatform : public HeadlessPlatform {
public:
    struct Shown {
        Micros at;
        Rgb6 colour;
    };
    void present(const Picture& picture) override {
        HeadlessPlatform::present(picture);
        // Text pictures are left out, so the last recorded colour is still the title's after the
        // question has appeared.
        if (picture.kind == ScreenKind::Graphics) shown.push_back({time(), picture.palette[2]});
    }
    std::vector<Shown> shown;
};

constexpr Rgb6 kDefaultGreen{0, 42, 0};

class Briefing : public ::testing::Test {
protected:
    // The high score file lies in the temporary directory, so a test touches no real one.
    Briefing() { g.hiscorePath = dir.path() / "vind.hi"; }

    // Plays the briefing: a key for the title, then the answer. Remembers
    // what the screens showed when the program waited.
    std::optional<ProgramEnd> play(const std::string& answer) {
        // The answer is copied because the callback stays installed in the platform after play()
        // returns. Each branch runs once, guarded by its flag, since the program may go idle many
        // times during one wait.
        platform.onIdle = [this, answer] {
            if (con.screen().kind() == ScreenKind::Graphics && !titleSeen) {
                titleSeen = true;
                titleAt = platform.time();
                // Sixteen columns: the ten letters of the title with three blanks on either side,
                // so a shifted title fails too.
                titleRow = test::readRow(con.screen(), 5, 32, 47);
                titleColour = con.screen().palette()[2];
                platform.typeWhenIdle("k");
            } else if (con.screen().kind() == ScreenKind::Text && !asked) {
                asked = true;
                questionAt = platform.time();
                storyColour = test::cellColour(con.screen(), 1, 1);
                for (int r = 1; r <= 6; ++r) story.push_back(test::trimmed(test::readRow(con.screen(), r)));
                platform.typeTextWhenIdle(answer + "\r");
            }
        };
        // Empty when the briefing returns to its caller, set when it ends the program.
        return test::endOf([&] { briefing(g); });
    }

    // The order matters: members are built as declared, and the console needs the platform, the
    // game the console.
    test::TempDir dir;
    RecordingPlatform platform;
    Console con{platform};
    Game g{con};
    bool titleSeen = false, asked = false;
    Micros titleAt = 0, questionAt = 0;
    std::string titleRow;
    Rgb6 titleColour;
    std::vector<std::string> story;
    // No real colour, so a question that was never reached cannot pass for one.
    int storyColour = -1;
};

// The red levels of attribute 2 as they changed, with repeats left out.
std::vector<int> fadeLevels(const std::vector<RecordingPlatform::Shown>& shown) {
    std::vector<int> levels;
    for (const auto& s : shown) {
        // Pictures in which the attribute has any green or blue, such as the default green, are
        // not part of a fade; black counts as level 0.
        if (s.colour.g != 0 || s.colour.b != 0) continue;
        // Only neighbours are merged: 2, 1, 1, 2 becomes 2, 1, 2, so a level met again on the way
        // back stays.
        if (levels.empty() || levels.back() != s.colour.r) levels.push_back(s.colour.r);
    }
    return levels;
}

// The title begins when the four sprite images have stood one display frame
// each.
constexpr Micros kSpriteFrames = 4 * kFrameInterval;

TEST_F(Briefing, TitleFadesTheThreeTextsThroughAttributeTwo) {
    // Taken before play(), which moves the platform's time on.
    const Micros start = platform.time() + kSpriteFrames;
    ASSERT_FALSE(play("j"));
    ASSERT_TRUE(titleSeen);
    EXPECT_EQ(titleRow, "   VINDKAMPEN   ");
    EXPECT_EQ(titleColour, (Rgb6{62, 0, 0})) << "the last text waits at level 62";

    std::vector<int> expected;
    const auto run = [&](int from, int to) {
        // Both ends are included and the direction follows from them: run(62, 2) appends 62, 61
        // and so on down to 2, which is 61 levels.
        for (int l = from; from <= to ? l <= to : l >= to; l += from <= to ? 1 : -1) expected.push_back(l);
    };
    run(0, 63), run(62, 2);  // Nordljus Studios
    run(1, 63), run(62, 2);  // Proudly Presents
    run(1, 62);              // VINDKAMPEN
    EXPECT_EQ(fadeLevels(platform.shown), expected);

    // Every palette step is held one display frame and each title hold
    // 80 ms, so the times at which the second and the third text begin
    // (level 1 shown right after level 2) count the steps of each text.
    std::vector<Micros> begins{start};
    for (std::size_t i = 1; i < platform.shown.size(); ++i)
        if (platform.shown[i].colour == Rgb6{1, 0, 0} && platform.shown[i - 1].colour == Rgb6{2, 0, 0})
            begins.push_back(platform.shown[i].at);
    // The wait at the title closes the third text, so four moments bound three spans.
    begins.push_back(titleAt);
    ASSERT_EQ(begins.size(), 4u);
    const Micros hold = 5000 * kIterationCost;
    // The first two counts exceed their 125 and 124 listed levels by two: a step that changes no
    // level still takes its frame. The last text has 62 of both.
    const double perText[] = {127, 126, 62};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Only the first two texts end in a timed hold; the third waits for a key, and its span
        // stops where that wait begins.
        const Micros steps = begins[i + 1] - begins[i] - (i < 2 ? hold : 0);
        // Half a step of tolerance, so one step too many or too few fails.
        EXPECT_NEAR(static_cast<double>(steps) / kPaletteStepCost, perText[i], 0.5);
    }
}

TEST_F(Briefing, TellsTheStoryInSwedishAndAsks) {
    ASSERT_FALSE(play("nej"));
    ASSERT_EQ(story.size(), 6u);
    EXPECT_EQ(utf8FromCp437(story[0]), "Det är år 1998 och Ryssland har skickat iväg plan för att fälla atom-");
    EXPECT_EQ(utf8FromCp437(story[1]), "bomber över Sveriges huvudstad Strängnäs.");
    EXPECT_EQ(utf8FromCp437(story[2]), "Du har blivit kallad för att skjuta ned så många plan som möjligt.");
    EXPECT_EQ(story[3], "");
    EXPECT_EQ(utf8FromCp437(story[4]), "Hela Sveriges öde ligger i dina händer, åtar du dig detta uppdrag?");
    // Sizes count code page 437 bytes, one for each column. The same line in UTF-8 would be 74
    // bytes, for its five Swedish letters.
    EXPECT_EQ(story[0].size(), 69u);
    EXPECT_EQ(story[1].size(), 41u);
    EXPECT_EQ(story[2].size(), 66u);
    EXPECT_EQ(story[4].size(), 66u);
    EXPECT_EQ(story[5], "");
    EXPECT_EQ(storyColour, 7);
}

// The briefing fixture is not parameterized itself; the second base adds the answer.
class MissionAccepted : public Briefing, public ::testing::WithParamInterface<std::string> {};

TEST_P(MissionAccepted, OpensAFreshGraphicsScreen) {
    ASSERT_FALSE(play(GetParam())) << "the briefing returns";
    ASSERT_EQ(con.screen().kind(), ScreenKind::Graphics);
    EXPECT_EQ(con.screen().palette()[2], kDefaultGreen) << "the title's red does not reach the game";
    EXPECT_EQ(con.screen().palette(), kDefaultPalette);
    for (int r = 1; r <= kGraphicsRows; ++r) EXPECT_EQ(test::trimmed(test::readRow(con.screen(), r)), "");
    EXPECT_FALSE(g.sprites.gunSprite.pixels.empty()) << "the sprite images are made";
}

// Anything but a lone N accepts, even "nej", "No" and Enter alone.
INSTANTIATE_TEST_SUITE_P(Answers, MissionAccepted, ::testing::Values("", "nej", "No", "j", "y", "Y", "x"), test::ByTyped{});

class MissionRefused : public Briefing, public ::testing::WithParamInterface<std::string> {};

TEST_P(MissionRefused, EndsWithTraitor) {
    const auto end = play(GetParam());
    ASSERT_TRUE(end.has_value());
    // Refusing ends the program in the ordinary way with status 0, not as an error stop.
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_EQ(end->status, 0);
    ASSERT_EQ(con.screen().kind(), ScreenKind::Text);
    EXPECT_EQ(test::trimmed(test::readRow(con.screen(), 1)), "Traitor!");
    // Nothing of the story may be left below the word.
    for (int r = 2; r <= kTextRows; ++r) EXPECT_EQ(test::trimmed(test::readRow(con.screen(), r)), "");
}

// Either case refuses, and blanks before the letter do not count.
INSTANTIATE_TEST_SUITE_P(Answers, MissionRefused, ::testing::Values("N", "n", "  n"), test::ByTyped{});

TEST_F(Briefing, AKeyDuringTheFadesEndsTheTitleAsSoonAsTheyAreDone) {
    const Micros start = platform.time() + kSpriteFrames;
    // One second is about 60 palette steps of 16,667 microseconds, still short of level 63.
    platform.pressAt(start + 1'000'000, "k");  // during the first fade-in
    ASSERT_FALSE(play("j"));
    EXPECT_FALSE(titleSeen) << "the title never waits: the key was there";
    EXPECT_EQ(fadeLevels(platform.shown).back(), 62) << "the fades ran to the end";
    // With no wait at the title there is no titleAt to measure by, so the whole way to the
    // question is counted, less the two holds: 315 steps.
    const Micros steps = questionAt - start - 2 * 5000 * kIterationCost;
    EXPECT_NEAR(static_cast<double>(steps) / kPaletteStepCost, 127 + 126 + 62, 0.3);
}

}  // namespace
}  // namespace vk
