// What the host is told about how the program reads the keyboard, through
// the whole program: a browser pauses a game in a hidden tab only while the
// program polls (a game in play), and offers a text field only while a line
// is typed. The title's wait, the pause and the quit question must never
// look like a game in play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

// Notes every change it is told.
class ReadingPlatform : public HeadlessPlatform {
public:
    void readingKeys(KeyReading how) override { told.push_back(how); }
    std::vector<KeyReading> told;
};

std::string names(const std::vector<KeyReading>& told) {
    std::string out;
    for (KeyReading r : told) {
        if (!out.empty()) out += " ";
        out += r == KeyReading::Polling ? "polling" : r == KeyReading::Key ? "key" : "line";
    }
    return out;
}

class KeyReadingTest : public ::testing::Test {
protected:
    KeyReadingTest() {
        g.hiscorePath = dir.path() / "vind.hi";
        test::writeFile(g.hiscorePath, " 0 \r\n\r\n");
    }
    test::TempDir dir;
    ReadingPlatform platform;
    Console con{platform};
    Game g{con};
};

TEST_F(KeyReadingTest, TheTitleTheBriefingAGameItsPauseAndTheQuitQuestion) {
    // The title's key, yes to the mission; in the game P, then Space, then
    // Esc and Y.
    platform.typeTextWhenIdle("k");
    platform.typeTextWhenIdle("\r");
    int passes = 0;
    g.afterPass = [&](Game&) {
        ++passes;
        if (passes == 50) {
            platform.press("p");
            platform.typeTextWhenIdle(" ");
        }
        if (passes == 100) {
            platform.press("\x1b");
            platform.typeTextWhenIdle("Y\r");
        }
    };
    const auto end = test::endOf([&] { runProgram(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(con.textScreenUtf8(), "Thank you for playing VINDKAMPEN.\n");
    // Nothing before the title's wait: its fades only run.
    EXPECT_EQ(names(platform.told), "key line polling key polling line")
        << "the title's wait, the mission question, the game, the pause, the game again, the quit question";
}

TEST_F(KeyReadingTest, TheGameOverQuestionIsALineAndAnotherGamePollsAgain) {
    platform.typeTextWhenIdle("k");
    platform.typeTextWhenIdle("\r");
    // No plane shot: "Do you want to play again?" alone, answered yes.
    platform.typeTextWhenIdle("y\r");
    // The first game straight to its last second, which takes 2000 passes;
    // well into the second one, Esc and Y.
    int passes = 0;
    g.afterPass = [&](Game&) {
        ++passes;
        if (passes == 10) con.setClock("00:00:59");
        if (passes == 4000) {
            platform.press("\x1b");
            platform.typeTextWhenIdle("Y\r");
        }
    };
    const auto end = test::endOf([&] { runProgram(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(con.textScreenUtf8(), "Thank you for playing VINDKAMPEN.\n");
    EXPECT_EQ(names(platform.told), "key line polling line polling line")
        << "the game over's question is a line, the next game polls";
}

}  // namespace
}  // namespace vk
