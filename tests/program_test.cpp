// The whole program on the headless machine, from its start to each of its
// ends, with the player's answers typed whenever it waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    Program() { g.hiscorePath = dir.path() / "vind.hi"; }

    // Runs the program. Each time it waits for the player, the screen is
    // remembered and the next answer is typed (the first one is the key
    // that ends the title).
    std::optional<ProgramEnd> run(std::vector<std::string> answers) {
        platform.onIdle = [this, answers] {
            waits.push_back(rows());
            if (next >= answers.size()) return;
            if (beforeAnswer) beforeAnswer(next);
            platform.typeTextWhenIdle(answers[next++]);
        };
        return test::endOf([&] { runProgram(g); });
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 1; r <= con.screen().lastRow(); ++r) out.push_back(test::trimmed(test::readRow(con.screen(), r)));
        return out;
    }
    std::string row(int r, int first = 1, int last = kColumns) const {
        return test::trimmed(test::readRow(con.screen(), r, first, last));
    }

    test::TempDir dir;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
    std::size_t next = 0;
    std::function<void(std::size_t)> beforeAnswer;
    std::vector<std::vector<std::string>> waits;
};

const std::string kFarewell = "Thank you for playing VINDKAMPEN.";

TEST_F(Program, RefusingTheMissionEndsWithoutReadingTheHiscore) {
    // There is no hiscore file: reading it would stop the program.
    const auto end = run({"k", "n\r"});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(con.screen().kind(), ScreenKind::Text);
    EXPECT_EQ(con.textScreenUtf8(), "Traitor!\n");
}

TEST_F(Program, QuittingWithYSaysFarewellAndLeavesTheHiscore) {
    test::writeFile(g.hiscorePath, " 4 \r\nEva\r\n");
    int passes = 0;
    g.afterPass = [&](Game&) {
        if (++passes == 100) platform.press("\x1b");
    };
    const auto end = run({"k", "\r", "Y\r"});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_EQ(end->status, 0);
    EXPECT_EQ(con.textScreenUtf8(), kFarewell + "\n");
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[2][17].substr(22, 29), "Do you really wanna quit(Y/N)") << "asked in the panel, row 18";
    EXPECT_EQ(test::trimmed(waits[2][5].substr(38, 7)), " 4") << "the panel showed the file's hiscore";
    EXPECT_EQ(test::readFile(g.hiscorePath), " 4 \r\nEva\r\n");
}

TEST_F(Program, ABeatenHiscoreIsSavedShownInTheNextGameAndTheCountGoesOn) {
    test::writeFile(g.hiscorePath, " 0 \r\nNobody\r\n");
    // At the start of each game the plane is put in row 15 above the gun's
    // column and a shot is fired at it: one plane shot down in each game.
    // The gun stands still all game under the plane's bombs; its armour is
    // kept full so that they cannot end the mission.
    bool newGame = true;
    std::vector<std::string> panelHiscore, panelCount;
    g.afterPass = [&](Game& game) {
        game.s.armour = 100;
        if (!newGame) return;
        newGame = false;
        panelHiscore.push_back(row(6, 39, 45));
        panelCount.push_back(row(4, 39, 45));
        game.s.planeRow = 15;
        game.s.planeCol = game.s.gunCol;
        game.s.planeTick = 0.0f;
        platform.press(" ");
    };
    // The answer "y" (the fourth) starts a new game.
    beforeAnswer = [&](std::size_t i) { newGame = newGame || i == 3; };
    const auto end = run({"k", "\r", "Ace\r", "y\r", "Ace again\r", "n\r"});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::Normal);
    EXPECT_EQ(con.textScreenUtf8(), kFarewell + "\n");
    ASSERT_EQ(waits.size(), 6u);
    // The first game over: one plane, the hiscore of 0 beaten.
    EXPECT_EQ(waits[2][0], "You shot down 1 planes.");
    EXPECT_EQ(waits[2][2], "Congratulations, you have beaten the hiscore!");
    EXPECT_EQ(waits[2][3].substr(0, 24), "Name(max 10 characters):");
    // The second game's panel: the new hiscore, and the count from before.
    ASSERT_EQ(panelHiscore.size(), 2u);
    EXPECT_EQ(panelHiscore[0], " 0");
    EXPECT_EQ(panelHiscore[1], " 1");
    EXPECT_EQ(panelCount[1], " 1");
    // The second game over counts both games' planes.
    EXPECT_EQ(waits[4][0], "You shot down 2 planes.");
    EXPECT_EQ(waits[4][2], "Congratulations, you have beaten the hiscore!");
    EXPECT_EQ(test::readFile(g.hiscorePath), " 2 \r\nAce again\r\n");
}

TEST_F(Program, AMissingHiscoreFileStopsRightAfterTheBriefing) {
    const auto end = run({"k", "\r", "x"});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, EndKind::ErrorStop);
    EXPECT_EQ(end->message, "File not found");
    EXPECT_EQ(con.screen().kind(), ScreenKind::Graphics);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "File not found");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), "Hit any key to return to system");
    EXPECT_EQ(row(6), "") << "no play screen was drawn";
    EXPECT_FALSE(fs::exists(g.hiscorePath));
}

}  // namespace
}  // namespace vk
