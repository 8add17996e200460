// Whole runs of the program, start to end, on the headless machine with a
// fixed time of day and scripted keys, each written down picture by picture
// (support/trace_recorder.h) and compared whole with its trace in
// tests/traces/. A trace is the reference of what the player is shown; a
// difference is a change in what the player sees, reported as the first
// picture and cell that differ.
//
// scripts/regen-traces writes the traces afresh (VK_REGEN_TRACES=1). A
// regenerated trace is a change of behaviour: read its diff before it is
// committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "support/program_end.h"
#include "support/temp_dir.h"
#include "support/trace_recorder.h"

namespace vk {
namespace {

namespace fs = std::filesystem;

const std::string kLeft = keys::scan(keys::kLeft);
const std::string kRight = keys::scan(keys::kRight);
const std::string kEsc = keys::ch(keys::kEsc);

std::vector<std::string> chars(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text) out.push_back(std::string(1, c));
    return out;
}

// What the player does whenever the program waits for a key (the title's
// wait, a question, the pause): after `after` of waiting, these keys, one
// each time the program looks. `newGame`: the answer leads to a game start.
struct Answer {
    Micros after;
    std::vector<std::string> keys;
    bool newGame = false;
};

// A key pressed during a game: after pass `pass` of game `game` (from 1).
struct GameKey {
    int game;
    long pass;
    std::string key;
    bool newGame = false;
};

// How the player plays between the scripted keys. Each pilot looks at the
// game as the screen shows it and presses at most one key every 40 passes.
enum class Pilot {
    Still,    // touches nothing
    Hunter,   // goes under the plane and fires at it
    // Hunts for the first 40000 passes of a game; then goes under the cell
    // of the plane's next step and fires only when the shot will stand in
    // that cell as the plane steps into it.
    HunterThenLeader,
    Catcher,  // goes under the falling bomb, or under the plane
};

struct TraceRun {
    const char* name;
    TimeOfDay timeOfDay;
    const char* hiscoreFile;  // nullptr: there is none
    std::vector<std::pair<Micros, std::string>> early;  // keys at moments of the run (the title)
    std::vector<Answer> answers;
    std::vector<GameKey> gameKeys;
    Pilot pilot = Pilot::Still;
    // Game 2: R as soon as a bomb falls in row 10 or lower, after 2 s.
    bool restartWithABombFalling = false;
    // What the run must show, so that a change of the script cannot quietly
    // lose it: planes shot by a moving shot, by the plane's own step, hits
    // on the gun.
    int shotHits = 0, stepHits = 0, gunHits = 0;
};

std::string bytesText(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\')
            out.push_back(char(c));
        else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

// The column under the plane's next step when a shot fired now would be in
// the plane's next cell as the plane steps there; 0 when no such shot fits
// (a new direction or a bounce due, or the timing wrong).
int leadColumn(const GameState& s) {
    static constexpr int kRowChange[9] = {0, -1, -1, 1, 1, 0, 0, 0, 0};
    static constexpr int kColChange[9] = {0, 1, -1, -1, 1, -1, -1, 1, 1};
    if (s.dirTick + 1.0f > 5.0f || s.planeDir < 1 || s.planeDir > 8) return 0;
    const int row = s.planeRow + kRowChange[s.planeDir], col = s.planeCol + kColChange[s.planeDir];
    if (row < 2 || row > 15 || col < 2 || col > 20) return 0;
    // A Space pressed now is read by the next pass, f; the shot's first
    // step comes when its count reaches 57, then one every 57 passes. The
    // plane steps at the start of pass p, before the shot moves.
    const long f = 1, first = f + 56 - s.shotTick, p = 750 - static_cast<long>(s.planeTick);
    const long steps = p <= first ? 0 : 1 + (p - 1 - first) / 57;
    return steps >= 1 && 19 - steps == row ? col : 0;
}

struct Outcome {
    std::vector<std::string> trace;
    int shotHits = 0, stepHits = 0, gunHits = 0;
};

Outcome play(const TraceRun& run) {
    test::TempDir dir;
    HeadlessPlatform machine(run.timeOfDay);
    test::TraceRecorder recorder(machine);
    Console con(recorder);
    Game g(con);
    g.hiscorePath = dir.path() / "vind.hi";
    if (run.hiscoreFile) test::writeFile(g.hiscorePath, run.hiscoreFile);
    for (const auto& [at, key] : run.early) machine.pressAt(at, key);

    Outcome out;
    std::size_t nextAnswer = 0;
    Micros waitingSince = -1;
    bool gameStarts = false;
    int game = 1;
    long passInGame = 0;
    long lastKeyPass = -1000;
    bool restarted = false;

    machine.onIdle = [&] {
        if (nextAnswer >= run.answers.size()) return;
        const Answer& a = run.answers[nextAnswer];
        if (waitingSince < 0) waitingSince = machine.time();
        if (machine.time() - waitingSince < a.after) return;
        waitingSince = -1;
        for (const std::string& k : a.keys) machine.typeWhenIdle(k);
        gameStarts = gameStarts || a.newGame;
        ++nextAnswer;
    };

    std::int16_t lastCount = 0, lastArmour = 100;
    g.afterPass = [&](Game& game_) {
        const GameState& s = game_.s;
        ++recorder.pass;
        if (gameStarts) {
            gameStarts = false;
            ++game;
            passInGame = 0;
            lastArmour = s.armour;
            recorder.note("game " + std::to_string(game) + " begins");
        }
        ++passInGame;
        // A program that no longer ends where its script leads is stopped
        // rather than left to run: its trace then shows where it went astray.
        if (recorder.pass > 1'000'000) machine.requestStop(StopRequest::WindowClosed);
        waitingSince = -1;
        if (s.planesShot != lastCount) {
            (s.planeTick == 0.0f ? out.stepHits : out.shotHits) += s.planesShot - lastCount;
            lastCount = s.planesShot;
        }
        if (s.armour < lastArmour) ++out.gunHits;
        lastArmour = s.armour;

        auto press = [&](const std::string& key, bool newGame) {
            machine.press(key);
            lastKeyPass = recorder.pass;
            gameStarts = gameStarts || newGame;
        };
        for (const GameKey& k : run.gameKeys)
            if (k.game == game && k.pass == passInGame) {
                press(k.key, k.newGame);
                return;
            }
        if (run.restartWithABombFalling && game == 2 && !restarted && passInGame > 4'000 && s.bombRow >= 10) {
            restarted = true;
            press("R", true);
            return;
        }
        if (run.pilot == Pilot::Still || recorder.pass - lastKeyPass < 40) return;
        // The move the pilot wants: -1, +1, 0 to hold, 2 to fire.
        int move = 0;
        if (run.pilot == Pilot::HunterThenLeader && passInGame > 40'000) {
            static constexpr int kColChange[9] = {0, 1, -1, -1, 1, -1, -1, 1, 1};
            const int next = s.planeCol + kColChange[(s.planeDir >= 1 && s.planeDir <= 8) ? s.planeDir : 0];
            move = s.shotRow == 0 && leadColumn(s) == s.gunCol ? 2 : (next > s.gunCol) - (next < s.gunCol);
        } else {
            int target = s.planeCol;
            if (run.pilot == Pilot::Catcher && s.bombRow > 0) target = s.bombCol;
            move = (target > s.gunCol) - (target < s.gunCol);
            if (move == 0 && run.pilot != Pilot::Catcher && s.shotRow == 0) move = 2;
        }
        // A hunter keeps out from under a bomb that is low.
        if (run.pilot != Pilot::Catcher && s.bombRow >= 15) {
            auto under = [&](int col) { return s.bombCol == col || s.bombCol == col + 1; };
            if (under(s.gunCol))
                move = s.bombCol == s.gunCol && s.gunCol < 20 ? +1 : -1;
            else if ((move == -1 || move == 1) && under(s.gunCol + move))
                move = 0;
        }
        if (move == -1 && s.gunCol > 2) press(kLeft, false);
        if (move == 1 && s.gunCol < 20) press(kRight, false);
        if (move == 2) press(" ", false);
    };

    const ProgramEnd end = runToTheEnd(g);
    // As the program's entry does: the last picture is shown.
    con.present();
    recorder.note(std::string("the program ends: ") +
                  (end.kind == EndKind::Normal ? "normally" : end.kind == EndKind::ErrorStop ? "error stop" : "stopped") +
                  ", status " + std::to_string(end.status) + (end.message.empty() ? "" : ", " + end.message));
    std::istringstream words(con.textScreenUtf8());
    for (std::string line; std::getline(words, line);) recorder.note("last words: " + line);
    recorder.note("hiscore file: " + bytesText(test::readFile(g.hiscorePath)));
    out.trace = recorder.lines();
    return out;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// 1 s in virtual time.
constexpr Micros kSecond = 1'000'000;

const TraceRun kRuns[] = {
    // The title left to run its course, the story, and a refused mission:
    // "Traitor!", no hiscore file read.
    {
        .name = "refused",
        .timeOfDay = {8, 15, 30, 25},
        .hiscoreFile = nullptr,
        .early = {},
        .answers = {{kSecond, {"k"}}, {kSecond, chars("n\r")}},
        .gameKeys = {},
    },
    // Keys during the fades (the first ends the title's wait, the second is
    // the first letter typed at the mission question), a whole minute of
    // hunting the plane with a pause (other keys lost in it, Space ends it
    // without firing) and a quit question answered no, the game over with
    // the hiscore beaten and a name typed, another game restarted with R
    // while a bomb falls, and a third game quit.
    {
        .name = "minute",
        .timeOfDay = {12, 0, 0, 0},
        .hiscoreFile = " 0 \r\nNobody\r\n",
        .early = {{708'000, "a"}, {5'008'000, "b"}},
        .answers = {{kSecond / 2, chars("\r")},
                    {3 * kSecond, {"x", kLeft, "P", " "}},
                    {kSecond, chars("no\r")},
                    {kSecond, chars("Eva\r")},
                    {kSecond, chars("y\r"), true},
                    {kSecond, chars("Y\r")}},
        .gameKeys = {{1, 30'000, "P"}, {1, 60'000, kEsc}, {3, 3'000, kEsc}},
        .pilot = Pilot::HunterThenLeader,
        .restartWithABombFalling = true,
        .shotHits = 1,
        .stepHits = 1,
    },
    // The gun put under every bomb until the fifth hit loses the mission.
    {
        .name = "lost",
        .timeOfDay = {21, 47, 13, 61},
        .hiscoreFile = " 3 \r\nEva\r\n",
        .early = {},
        .answers = {{kSecond, {"k"}}, {kSecond / 2, chars("\r")}},
        .gameKeys = {},
        .pilot = Pilot::Catcher,
        // The fifth hit ends the program within its pass.
        .gunHits = 4,
    },
};

void PrintTo(const TraceRun& run, std::ostream* os) { *os << run.name; }

class Traces : public ::testing::TestWithParam<TraceRun> {};

TEST_P(Traces, TheRunShowsWhatItsTraceSays) {
    const TraceRun& run = GetParam();
    const Outcome out = play(run);
    EXPECT_GE(out.shotHits, run.shotHits) << "planes shot down by a moving shot";
    EXPECT_GE(out.stepHits, run.stepHits) << "planes shot down by their own step into the shot";
    EXPECT_GE(out.gunHits, run.gunHits) << "bomb hits on the gun";

    const fs::path file = fs::path(VK_TRACE_DIR) / (std::string(run.name) + ".trace");
    if (const char* regen = std::getenv("VK_REGEN_TRACES"); regen && *regen) {
        std::ofstream outFile(file, std::ios::binary);
        for (const std::string& l : out.trace) outFile << l << "\n";
        ASSERT_TRUE(outFile.good()) << "cannot write " << file;
        std::printf("wrote %s (%zu lines)\n", file.c_str(), out.trace.size());
        return;
    }
    ASSERT_TRUE(fs::exists(file)) << file << " is missing; scripts/regen-traces writes it";
    const std::string diff = test::firstDifference(readLines(file), out.trace);
    if (diff.empty()) return;
    // What the run showed, for a diff of the whole.
    const fs::path shown = fs::path(VK_TRACE_OUT) / (std::string(run.name) + ".trace");
    fs::create_directories(shown.parent_path());
    std::ofstream outFile(shown, std::ios::binary);
    for (const std::string& l : out.trace) outFile << l << "\n";
    ADD_FAILURE() << "the run \"" << run.name << "\" shows something else than " << file << "\n"
                  << diff << "the whole of what it showed: " << shown << "\n"
                  << "(if the change is meant, scripts/regen-traces writes the trace afresh; read its diff)";
}

INSTANTIATE_TEST_SUITE_P(Runs, Traces, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<TraceRun>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vk
