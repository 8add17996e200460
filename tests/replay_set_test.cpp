// The suite's replay set (tests/replays/): whole runs recorded on the
// headless machine, one game each, with a fixed time of day and scripted
// keys. Each is played back and what the player would see at every
// checkpoint (the panel's clock, count, hiscore and armour bar, the plane's
// cell, where the gun stands, the panel's message row) is compared with the golden text beside
// it, read against the game. A replay that drifts shows here as the first
// checkpoint whose panel differs.
//
// VK_REGEN_REPLAYS=1 records the set afresh and writes both files of each
// (scripts/regen-replays). A regenerated replay is a change of behaviour:
// read the golden diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "replay/format.h"
#include "replay/playback.h"
#include "replay/recorder.h"
#include "replay/verify.h"
#include "support/replay_set.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using replay::Replay;
using replay::Verdict;

std::string readFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where the game stands, as the player sees it on the play screen.
std::string panelLine(Game& g) {
    const Screen& screen = g.con.screen();
    if (screen.kind() != ScreenKind::Graphics) return "(text screen) " + test::trimmed(test::readRow(screen, 1));
    std::string plane = "none";
    for (int row = 1; row <= 21 && plane == "none"; ++row) {
        const std::string cells = test::readRow(screen, row, 1, 21);
        const std::size_t col = cells.find('\xCE');  // the plane, '╬'
        if (col != std::string::npos) plane = std::to_string(row) + "," + std::to_string(col + 1);
    }
    // The armour bar: its fill runs from x = 310 to 310 + armour at y 150.
    int width = 0;
    int colour = 0;
    for (int x = 310; x <= 410; ++x)
        if (const int a = screen.pixel(x, 150)) {
            ++width;
            colour = a;
        }
    // The gun: its top four pixel rows lie in row 21 (y 320..323), its
    // left edge at gunCol * 8 - 8.
    int gunX = -1;
    for (int x = 0; x < 21 * 8 && gunX < 0; ++x)
        if (screen.pixel(x, 321)) gunX = x;
    std::ostringstream line;
    line << test::readRow(screen, 2, 40, 47) << " | shot" << test::trimmed(test::readRow(screen, 4, 39, 46))
         << " | hiscore" << test::trimmed(test::readRow(screen, 6, 39, 46)) << " | armour " << width - 1
         << " colour " << colour << " | plane " << plane << " | gun x " << gunX << " | row 18 \""
         << test::trimmed(test::readRow(screen, 18, 23, 54)) << "\"";
    return line.str();
}

struct Played {
    std::vector<std::string> lines;  // one a checkpoint, then the end
    Verdict verdict;
};

// Shows nothing; notes the game-over screen's first line when one is shown,
// and each new text of the panel's message row (the pause, the quit
// question) with the clock beside it. The line editor's cursor mark reads
// as '?', a cell that is no glyph.
class Watch : public HeadlessPlatform {
public:
    std::string line;
    std::vector<std::string> messages;
    void present(const Picture& p) override {
        if (p.width != kScreenWidth) return;
        if (test::readRow(p.pixels, 1, 1, 13) == "You shot down") line = test::trimmed(test::readRow(p.pixels, 1));
        if (p.kind != ScreenKind::Graphics || test::readRow(p.pixels, 2, 34, 38) != "Time:") return;
        const std::string row18 = test::trimmed(test::readRow(p.pixels, 18, 23, 54));
        if (row18 == last_) return;
        last_ = row18;
        messages.push_back("shown at " + test::readRow(p.pixels, 2, 40, 47) + ": row 18 \"" + row18 + "\"");
    }

private:
    std::string last_;
};

// Plays the replay headless and notes the panel at each of its checkpoints.
Played play(const std::string& bytes) {
    Played out;
    replay::Decoded d = replay::decode(bytes);
    if (!d.replay) {
        out.lines.push_back("not a replay: " + d.error.message);
        return out;
    }
    replay::Playback playback(*d.replay);
    Console console(playback);
    Game game(console);
    Watch watch;
    playback.display = &watch;
    long passes = 0;
    const std::uint32_t every = d.replay->checkpointPasses;
    game.afterPass = [&](Game& g) {
        if (++passes % every == 0) out.lines.push_back(panelLine(g));
    };
    playback.attach(game);
    runToTheEnd(game);
    for (const std::string& m : watch.messages) out.lines.push_back(m);
    out.lines.push_back("game over \"" + watch.line + "\"");
    out.lines.push_back("count " + std::to_string(game.s.planesShot) + ", name saved \"" + utf8FromCp437(playback.nameSaved()) +
                        "\", last words \"" + test::trimmed(test::readRow(console.screen(), 1)) + "\"");
    out.verdict = replay::verify(bytes);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

class ReplaySet : public ::testing::TestWithParam<test::ReplayScenario> {};

TEST_P(ReplaySet, PlaysHeadlessAsRecordedCheckpointForCheckpoint) {
    const test::ReplayScenario& sc = GetParam();
    const std::filesystem::path dir = VK_REPLAY_DIR;
    const std::filesystem::path file = dir / (std::string(sc.name) + ".vkr");
    const std::filesystem::path golden = dir / (std::string(sc.name) + ".txt");
    if (std::getenv("VK_REGEN_REPLAYS")) {
        const test::RecordedGame rec = test::recordScenario(sc);
        ASSERT_TRUE(rec.replay) << "no replay of the run; it ended with:\n" << rec.lastWords;
        const std::string bytes = replay::encode(*rec.replay);
        std::ofstream(file, std::ios::binary) << bytes;
        std::ofstream(golden, std::ios::binary) << joined(play(bytes).lines);
        std::printf("wrote %s (%zu bytes)\n", file.c_str(), bytes.size());
    }
    const std::string bytes = readFileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file << " is missing (scripts/regen-replays records it)";
    const Played p = play(bytes);
    const std::string want = readFileBytes(golden);
    // The first line that differs is the first checkpoint where the player
    // would see another game than the recorded one.
    std::istringstream in(want);
    std::string line;
    std::size_t i = 0;
    for (; std::getline(in, line); ++i) {
        ASSERT_LT(i, p.lines.size()) << "the game ended early: it played " << p.lines.size()
                                     << " lines of the golden's; the next expected was\n" << line;
        ASSERT_EQ(p.lines[i], line) << "checkpoint " << i + 1 << " of " << sc.name
                                    << ": the screen differs from the recorded game";
    }
    EXPECT_EQ(i, p.lines.size()) << "the game went on past the golden: " << p.lines.back();

    const Verdict& v = p.verdict;
    EXPECT_EQ(v.status, Verdict::Status::Matched) << v.message;
    EXPECT_EQ(v.count, sc.count) << "the count the game shot";
    EXPECT_EQ(v.claimedCount, sc.count) << "the count the header claims";
    EXPECT_EQ(v.name, sc.nameInHeader);
    EXPECT_EQ(v.nameSaved, sc.nameInHeader);
    EXPECT_EQ(v.games, 1u);
    // The game-over screen's count, as the player read it (a lost mission
    // has none: the program ends on the mission's last line).
    const std::string gameOver = p.lines[p.lines.size() - 2];
    if (sc.pilot == test::Pilot::Lost)
        EXPECT_EQ(gameOver, "game over \"\"");
    else
        EXPECT_EQ(gameOver, "game over \"You shot down " + std::to_string(sc.count) + " planes.\"");
    if (sc.pilot == test::Pilot::PauseAndQuit) {
        // The pause and the question, in the panel's row 18, and gone again.
        const std::string all = joined(p.lines);
        EXPECT_NE(all.find(": row 18 \"    Press Space.\""), std::string::npos) << all;
        EXPECT_NE(all.find(": row 18 \"Do you really wanna quit(Y/N)n"), std::string::npos) << all;
    }
    EXPECT_NE(p.lines.back().find(sc.lastWords), std::string::npos)
        << "the run ends with \"" << sc.lastWords << "\"; it ended with\n" << p.lines.back();
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplaySet, ::testing::ValuesIn(test::replayScenarios()),
                         [](const ::testing::TestParamInfo<test::ReplayScenario>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vk
