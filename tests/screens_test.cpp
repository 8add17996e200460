/*
 * Plays the game-over, pause and quit screens from scripted keys and checks what they leave
 * behind. Each test first queues keys on the headless platform, by moment or for when the program
 * waits, because the screen function then runs until it has its answer. test::endOf calls that
 * function and gives back how the program ended, or nothing when the function simply returned.
 * Afterwards the test reads the screen rows, the hiscore file and the clock. What a screen shows
 * only while it waits is caught by the platform's onIdle hook.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

namespace fs = std::filesystem;
constexpr Micros kMinute = 60'000'000;
// Built from a list of characters, since the first one is NUL: a plain literal would be taken as a
// C string and end up empty.
const std::string kLeft{'\0', 'K'};
const std::string kRight{'\0', 'M'};
const std::string kFarewell = "Thank you for playing VINDKAMPEN.";

// A game's screens on the headless machine, the graphics screen open and
// the hiscore file in a directory of its own.
class Screens : public ::testing::Test {
protected:
    // The members are already built when this body runs. The hiscore path is set before any test
    // can load or save, so the file stays inside the test's own directory.
    Screens() {
        g.hiscorePath = dir.path() / "vind.hi";
        con.openGraphicsScreen();
        con.setColour(2);
    }
    std::string row(int r, int first = 1, int last = kColumns) const {
        return test::trimmed(test::readRow(con.screen(), r, first, last));
    }
    // Each character of the text as a key, all arriving at one moment.
    void typeAt(Micros moment, const std::string& text) {
        for (char c : text) platform.pressAt(moment, std::string(1, c));
    }
    // The checks for a normal end: text screen, colour 7, the farewell in row 1 and nothing below
    // it. The two ASSERTs guard what follows them, but a failing one leaves only this helper; the
    // calling test goes on.
    void expectFarewell(const std::optional<ProgramEnd>& end) {
        ASSERT_TRUE(end.has_value()) << "the program ends";
        EXPECT_EQ(end->kind, EndKind::Normal);
        EXPECT_EQ(end->status, 0);
        ASSERT_EQ(con.screen().kind(), ScreenKind::Text);
        EXPECT_EQ(row(1), kFarewell);
        EXPECT_EQ(test::cellColour(con.screen(), 1, 1), 7);
        for (int r = 2; r <= kTextRows; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    }

    // The order of these four matters: con is built on platform and g on con, and they are
    // destroyed in reverse, so the directory outlives the game that writes into it.
    test::TempDir dir;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
};

// ---- Game over ----

class GameOverWithName : public Screens, public ::testing::WithParamInterface<std::string> {};

TEST_P(GameOverWithName, SavesTheNameWholeOnABeatenHiscore) {
    const std::string name = GetParam();
    // The old name is longer than the new ones, so a save that overwrote the file without
    // shortening it would leave a tail of the old name behind.
    test::writeFile(g.hiscorePath, " 7 \r\nA longer name than any new one\r\n");
    g.s.hiscore = 7;
    g.s.planesShot = 8;
    // Two lines of input: the name, then the answer. With the empty name this is a bare Enter
    // followed by y, and the saved name line is empty.
    platform.typeTextWhenIdle(name + "\r" + "y\r");
    EXPECT_FALSE(test::endOf([&] { gameOver(g); })) << "y asks for another game";
    EXPECT_EQ(test::readFile(g.hiscorePath), " 8 \r\n" + name + "\r\n");
    EXPECT_EQ(row(1), "You shot down 8 planes.");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Congratulations, you have beaten the hiscore!");
    // The prompt speaks of 10 characters, but nothing is cut: the 25-character name stands whole
    // here and in the file. The prompt takes 24 columns, so the two end at column 49.
    EXPECT_EQ(row(4), "Name(max 10 characters):" + name);
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "Do you want to play again?y");
    EXPECT_EQ(test::cellColour(con.screen(), 1, 1), 2);
    EXPECT_EQ(g.s.planesShot, 8) << "the count goes on";
    // What was saved is what the next game start reads.
    loadHiscore(g);
    EXPECT_EQ(g.s.hiscore, 8);
}

INSTANTIATE_TEST_SUITE_P(, GameOverWithName, ::testing::Values("Bob", "Twenty-five characters ok", ""),
                         test::ByTyped{});

// A hiscore is beaten only by a higher count. With equal counts the name is not asked for, so the
// script holds nothing but the answer.
TEST_F(Screens, GameOverWithEqualCountsAsksNoNameAndLeavesTheFile) {
    // 0 and 0: there is no file at all, and none is made.
    g.s.hiscore = 0;
    g.s.planesShot = 0;
    platform.typeTextWhenIdle("Y\r");
    EXPECT_FALSE(test::endOf([&] { gameOver(g); }));
    EXPECT_FALSE(fs::exists(g.hiscorePath));
    EXPECT_EQ(row(1), "You shot down 0 planes.");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "");
    // The question comes in row 4 here, not in row 6, as the congratulation and the name line are
    // left out. A capital Y counts as yes.
    EXPECT_EQ(row(4), "Do you want to play again?Y");

    // 5 and 5 with a file: its bytes stay as they were.
    test::writeFile(g.hiscorePath, " 5 \r\nEva\r\n");
    g.s.hiscore = 5;
    g.s.planesShot = 5;
    platform.typeTextWhenIdle("y\r");
    EXPECT_FALSE(test::endOf([&] { gameOver(g); }));
    EXPECT_EQ(test::readFile(g.hiscorePath), " 5 \r\nEva\r\n");
    EXPECT_EQ(row(3), "");
}

// A hiscore of -1 is beaten even by a game without a single plane shot down, since 0 is greater
// than -1.
TEST_F(Screens, GameOverNothingBeatsMinusOne) {
    test::writeFile(g.hiscorePath, "-1 \r\nNobody\r\n");
    g.s.hiscore = -1;
    g.s.planesShot = 0;
    platform.typeTextWhenIdle("Zero\ry\r");
    EXPECT_FALSE(test::endOf([&] { gameOver(g); }));
    EXPECT_EQ(row(3), "Congratulations, you have beaten the hiscore!");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 0 \r\nZero\r\n");
}

class GameOverDeclined : public Screens, public ::testing::WithParamInterface<std::string> {};

TEST_P(GameOverDeclined, EndsWithTheFarewell) {
    // No counts are set, so this relies on a new Game not beating its own hiscore: the one line
    // typed must meet the question and not the name prompt.
    platform.typeTextWhenIdle(GetParam() + "\r");
    expectFarewell(test::endOf([&] { gameOver(g); }));
}

// Only a single y or Y means another game. Longer answers that begin with it, such as yes or Yy,
// end the program like the empty one does.
INSTANTIATE_TEST_SUITE_P(Answers, GameOverDeclined, ::testing::Values("yes", "n", "", "N", "Yy", "ye"), test::ByTyped{});

TEST_F(Screens, GameOverWithAWriteProtectedFileEndsInTheErrorStop) {
    test::writeFile(g.hiscorePath, " 1 \r\nOld\r\n");
    // This replaces all the file's permissions, leaving the owner with reading only, so the save
    // fails after the name has been typed.
    fs::permissions(g.hiscorePath, fs::perms::owner_read);
    g.s.hiscore = 1;
    g.s.planesShot = 2;
    platform.typeTextWhenIdle("New\r");
    platform.typeWhenIdle("x");  // the key the error stop waits for
    const auto end = test::endOf([&] { gameOver(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::ErrorStop);
    EXPECT_EQ(end->message, "Permission denied");
    // The name prompt is in row 4, the message two rows below it and the key hint two rows below
    // that.
    EXPECT_EQ(row(6), "Permission denied") << "on the game-over screen, below the name";
    EXPECT_EQ(row(8), "Hit any key to return to system");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 1 \r\nOld\r\n");
}

// ---- Pause ----

TEST_F(Screens, PauseHoldsUntilSpaceAndGivesTheClockBack) {
    con.setClock("00:00:45");
    con.setColour(5);
    const Micros start = platform.time();
    for (const char* k : {"P", "p", "\x1b", "r", "\r", "x"}) platform.press(k);
    platform.press(kLeft);
    platform.press(kRight);
    platform.pressAt(start + kMinute, " ");
    // Queued for the same moment as the Space, so the order of the two calls decides which one the
    // pause sees first.
    platform.pressAt(start + kMinute, "k");  // after the Space: for the game
    std::string shown;
    int colour = -1;
    // The text is gone once pauseGame returns, so it has to be read while the pause waits. Each
    // idle call overwrites the last reading; columns 27 to 38 hold exactly its 12 characters.
    platform.onIdle = [&] {
        shown = row(18, 27, 38);
        colour = test::cellColour(con.screen(), 18, 27);
    };
    pauseGame(g);
    EXPECT_GE(platform.time(), start + kMinute);
    EXPECT_EQ(shown, "Press Space.");
    EXPECT_EQ(colour, 5);
    EXPECT_EQ(row(18), "") << "the text is erased";
    // A minute has passed on the platform; a clock that ran on would show 00:01:45.
    EXPECT_EQ(con.readClock(), "00:00:45");
    EXPECT_EQ(con.pollKey(), "k") << "the keys before Space are lost, the Space is taken";
}

// ---- The quit question ----

struct QuitCase {
    std::string answer;
    // The question fills columns 23 to 51 and the answer starts at 52, while the blanks end at 54.
    // So "nope" leaves its e at 55, and "not now" leaves " now" from there. Empty means the answer
    // did not reach the frame.
    std::string fromColumn55;  // what stays of the answer right of the blanks
};

std::ostream& operator<<(std::ostream& os, const QuitCase& c) { return os << '"' << c.answer << '"'; }

class QuitDeclined : public Screens, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDeclined, ErasesTheQuestionAndGivesTheClockBack) {
    const QuitCase& c = GetParam();
    // The panel's frame around row 18.
    con.locate(18, 22);
    con.printInline("\xBA");
    con.locate(18, 55);
    con.printInline("\xBA");
    con.setColour(5);
    con.setClock("00:00:30");
    const Micros start = platform.time();
    // The answer comes a minute after the question, so without the clock being set back it would
    // read 00:01:30 at the end.
    typeAt(start + kMinute, c.answer + "\r");
    std::string asked;
    // Up to column 51: the cursor mark stands at 52 while the line is typed.
    platform.onIdle = [&] { asked = row(18, 23, 51); };
    EXPECT_FALSE(test::endOf([&] { confirmQuit(g); }));
    EXPECT_EQ(asked, "Do you really wanna quit(Y/N)");
    EXPECT_EQ(test::readRow(con.screen(), 18, 22, 22), "\xBA");
    EXPECT_EQ(row(18, 23, 54), "");
    // An answer of four characters or more has written over the frame at column 55, and the
    // erasing does not restore it.
    EXPECT_EQ(row(18, 55), c.fromColumn55.empty() ? "\xBA" : c.fromColumn55);
    EXPECT_EQ(con.readClock(), "00:00:30");
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitDeclined,
                         ::testing::Values(QuitCase{"n", ""}, QuitCase{"N", ""}, QuitCase{"", ""},
                                           QuitCase{"yes", ""}, QuitCase{"nope", "e"},
                                           QuitCase{"not now", " now"}),
                         [](const ::testing::TestParamInfo<QuitCase>& row) { return test::typedName(row.param.answer); });

class QuitConfirmed : public Screens, public ::testing::WithParamInterface<std::string> {};

TEST_P(QuitConfirmed, SaysFarewellAndSavesNothing) {
    // Three planes against a hiscore of 0 would be worth saving at game over; quitting must still
    // make no file.
    g.s.hiscore = 0;
    g.s.planesShot = 3;
    platform.typeTextWhenIdle(GetParam() + "\r");
    expectFarewell(test::endOf([&] { confirmQuit(g); }));
    EXPECT_FALSE(fs::exists(g.hiscorePath));
}

// Blanks around the letter do not matter to this question.
INSTANTIATE_TEST_SUITE_P(Answers, QuitConfirmed, ::testing::Values("y", "Y", "  y  "), test::ByTyped{});

}  // namespace
}  // namespace vk
