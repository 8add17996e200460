/*
 * Plays program runs one after another with random keys and answers, and checks the game's state,
 * its screen and the hiscore file as it goes. Each run gets a new headless platform, console and
 * game; the program then calls back into the soak, through afterPass while a game is played and
 * through onIdle when it waits for a key. A broken rule is thrown as a SoakFailure, caught at the
 * end of the run and put in the report, and the first failure ends the soak. Game starts are
 * counted from outside, by watching the hiscore file being opened.
 */
#include "support/soak.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>

#include "console/keys.h"
#include "console/line_editor.h"
#include "console/number_format.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/screen_reader.h"

namespace vk::test {

namespace {

const std::string kTraitor = "Traitor!";
const std::string kThanks = "Thank you for playing VINDKAMPEN.";
const std::string kFailed = "You have failed your mission and Sweden now belongs to Russia...";

// Turns passes into hours for the report: 7,200,000 passes make one hour.
constexpr int kPassesPerSoakSecond = 2000;

// Not a std::exception, so a handler for those lets it through to the one that knows it.
struct SoakFailure {
    std::string what;
};

// A file that is missing or cannot be opened reads as an empty string.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counts the program's openings of the hiscore file: one at every game
// start, and at no other time (a save writes a file of another name and
// renames it). The soak's own reads of the file are left out.
class GameStarts {
public:
    // The watch is on the directory, since a save replaces the file by a rename and a watch on the
    // file itself would stay with the old one. Non-blocking, so that take can empty the queue and
    // return.
    explicit GameStarts(const std::filesystem::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
    }
    ~GameStarts() {
        if (fd_ >= 0) ::close(fd_);
    }
    GameStarts(const GameStarts&) = delete;
    GameStarts& operator=(const GameStarts&) = delete;
    bool works() const { return fd_ >= 0; }

    // Openings of "vind.hi" since the last call.
    long take() {
        long n = 0;
        // Aligned for the event struct that the loop below lays over it.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return n;
            // Events vary in length: a header, then len bytes of padded name. A 16-byte header
            // with 16 bytes of name puts the next event at 32.
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && std::strcmp(e->name, "vind.hi") == 0) ++n;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    // The file as it is now, without counting this reading as a game start.
    std::string read(const std::filesystem::path& file) {
        // Openings made before this read are put aside first; the second take then throws away
        // just the soak's own.
        pending_ += take();
        std::string bytes = fileBytes(file);
        take();
        return bytes;
    }
    // Used at the end of a run, when what read put aside has to be counted too.
    long takeWithPending() {
        const long n = pending_ + take();
        pending_ = 0;
        return n;
    }

private:
    int fd_;
    long pending_ = 0;
};

// What the program waits for, read off the screen.
enum class Wait { Title, Mission, Quit, Name, PlayAgain, Pause, ErrorStop, Unknown };

Wait whatWaits(const Screen& screen) {
    const bool graphics = screen.kind() == ScreenKind::Graphics;
    // The two waits of a game, where they always stand, first: reading a
    // whole row of the graphics screen costs more.
    if (graphics && screen.cursorRow() == 19 && readRow(screen, 18, 27, 38) == "Press Space.") return Wait::Pause;
    if (graphics && screen.cursorRow() == 18 && readRow(screen, 18, 23, 51) == "Do you really wanna quit(Y/N)")
        return Wait::Quit;
    // From the cursor's row up to six rows above it, nearest first, so that an old question higher
    // up loses to the one being asked. With the cursor in row 10, rows 10 to 4 are read.
    for (int r = screen.cursorRow(); r >= 1 && r >= screen.cursorRow() - 6; --r) {
        const std::string row = readRow(screen, r);
        const auto has = [&](const char* text) { return row.find(text) != std::string::npos; };
        if (has("Hit any key to return to system")) return Wait::ErrorStop;
        if (has("Do you really wanna quit(Y/N)")) return Wait::Quit;
        if (has("Name(max 10 characters):")) return Wait::Name;
        if (has("Do you want to play again?")) return Wait::PlayAgain;
        if (has("Press Space.")) return Wait::Pause;
        if (has("uppdrag?")) return Wait::Mission;
        // The farewell on the text screen holds this word too, so it means the title in graphics
        // only.
        if (graphics && has("VINDKAMPEN")) return Wait::Title;
    }
    return Wait::Unknown;
}

// The panel's double-line frame, cell by cell, as every game start draws it.
struct FrameCell {
    int row, column;
};
// 136 cells: 34 in each of rows 1 and 20, two sides in rows 2 to 19, and 32 more for the divider
// in row 12. The order matters, as frame_ is matched to it by index.
std::vector<FrameCell> frameCells() {
    std::vector<FrameCell> cells;
    for (int c = 22; c <= 55; ++c) cells.push_back({1, c});
    for (int r = 2; r <= 19; ++r) {
        cells.push_back({r, 22});
        if (r == 12)
            for (int c = 23; c <= 54; ++c) cells.push_back({r, c});
        cells.push_back({r, 55});
    }
    for (int c = 22; c <= 55; ++c) cells.push_back({20, c});
    return cells;
}

using CellPixels = std::array<std::uint8_t, kCellWidth * kCellHeight>;
// One byte per pixel, copied eight at a time. Cell 2,22 starts at byte 16 * 640 + 168 = 10408.
CellPixels cellPixels(const Screen& screen, FrameCell cell) {
    CellPixels p;
    const std::uint8_t* base = screen.pixels().data();
    for (int y = 0; y < kCellHeight; ++y)
        std::memcpy(&p[y * kCellWidth], base + ((cell.row - 1) * kCellHeight + y) * kScreenWidth + (cell.column - 1) * kCellWidth,
                    kCellWidth);
    return p;
}

class Soak {
public:
    explicit Soak(const SoakOptions& options)
        : options_(options), rng_(options.seed), starts_(options.dir), cells_(frameCells()) {
        hiscoreFile_ = options.dir / "vind.hi";
        std::ofstream(hiscoreFile_, std::ios::binary) << formatHiscore(0, "");
        lastFile_ = fileBytes(hiscoreFile_);
        referenceFrame();
    }

    // Games are counted, not runs, and one run may hold several, so the total can pass
    // options_.games. Without inotify the failure is there before the loop and nothing is played.
    SoakReport run() {
        if (!starts_.works()) report_.failures.push_back("inotify is not available");
        while (report_.failures.empty() && report_.games < options_.games) oneRun();
        return report_;
    }

private:
    // ---- random choices --------------------------------------------------
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    // Both ends are included, and lo must not exceed hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return uniform() < p; }

    char printable() {
        // Letters, digits, punctuation (the comma and the double quote that
        // shape an answer among them) and code page 437's upper half.
        if (chance(0.1)) return static_cast<char>(between(128, 255));
        return static_cast<char>(between(32, 126));
    }

    // A key without a character: arrows, editing keys, function keys,
    // Shift+Tab, the Alt and Ctrl forms.
    std::string scanKey() {
        static const int codes[] = {keys::kUp, keys::kDown, keys::kHome, keys::kEnd, keys::kPageUp, keys::kPageDown,
                                    keys::kInsert, keys::kDelete, keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd,
                                    keys::kCtrlHome, keys::kShiftTab, keys::kF11, keys::kF12, keys::kLeft, keys::kRight};
        const int pick = between(0, 3);
        if (pick == 0) return keys::scan(between(keys::kF1, keys::kF1 + 9));
        if (pick == 1) return keys::scan(between(16, 50));  // Alt+letter
        // Picks 2 and 3 both come here, so the table supplies half of the keys.
        return keys::scan(codes[between(0, int(std::size(codes)) - 1)]);
    }

    // Ctrl+letters (Ctrl+C ends the program at a question: never sent),
    // Backspace and Tab.
    std::string controlKey() {
        int c;
        // Enter is drawn again as well: among the noise it would end the line before the intended
        // answer was typed.
        do c = between(1, 26);
        while (c == keys::kCtrlC || c == keys::kEnter);
        return keys::ch(c);
    }

    // r is a percentage cut into bands: 30 for the arrows, 15 for Space, 22 for characters, 15 for
    // scan keys, 10 for control keys, 3 for Enter, then 2, 2 and 1 for pause, quit and restart. A
    // key the profile forbids becomes a Space: 98.4 sends Esc, or a Space when quit is off.
    std::string stormKey() {
        const double r = uniform() * 100.0;
        if (r < 30) return chance(0.5) ? keys::scan(keys::kLeft) : keys::scan(keys::kRight);
        if (r < 45) return " ";
        if (r < 67) {
            // P and R are left to their own bands below; drawn here they would get past the
            // profile.
            char c;
            do c = printable();
            while (c == 'P' || c == 'p' || c == 'R' || c == 'r');
            return std::string(1, c);
        }
        if (r < 82) return scanKey();
        if (r < 92) return controlKey();
        if (r < 95) return keys::ch(keys::kEnter);
        if (r < 97) return profile_.pause ? (chance(0.5) ? "P" : "p") : " ";
        if (r < 99) return profile_.quit ? keys::ch(keys::kEsc) : " ";
        return profile_.restart ? (chance(0.5) ? "R" : "r") : " ";
    }

    // Editing noise typed before an answer; Esc then empties the line.
    std::vector<std::string> noise(bool tabs) {
        std::vector<std::string> keys;
        if (chance(0.5)) return keys;
        for (int n = between(1, 20); n > 0; --n) {
            const int pick = between(0, 3);
            std::string k = pick == 0 ? scanKey() : pick == 1 ? controlKey() : std::string(1, printable());
            // Tab can come out of controlKey as Ctrl+I; it is swapped for Backspace rather than
            // dropped, so the number of keys stays as drawn.
            if (!tabs && k == keys::ch(keys::kTab)) k = keys::ch(keys::kBackspace);
            keys.push_back(k);
        }
        return keys;
    }

    // An unwanted comma or quote is drawn again, not left out, so the text has the full length
    // asked for.
    std::string text(int length, bool wellFormed) {
        std::string t;
        while (static_cast<int>(t.size()) < length) {
            const char c = printable();
            if (wellFormed && (c == ',' || c == '"')) continue;
            t.push_back(c);
        }
        return t;
    }

    // One answer in five is empty, three in ten have 1 to 3 characters, 35 in a hundred have 4 to
    // 40, and the rest 41 to longest. That last draw needs longest to be at least 41.
    std::string anyAnswerText(bool mayBeMalformed, int longest) {
        const double r = uniform();
        int length = r < 0.2 ? 0 : r < 0.5 ? between(1, 3) : r < 0.85 ? between(4, 40) : between(41, longest);
        return text(std::min(length, longest), !mayBeMalformed);
    }

    // ---- one program run ------------------------------------------------
    struct Profile {
        double rate = 0;  // storm keys per pass
        bool pause = true, quit = true, restart = true;
        bool dodge = false;
    };

    void newProfile() {
        static const double rates[] = {0.0, 1e-4, 1e-3, 1e-2, 0.1, 0.5, 1.0};
        // At 1e-4 a storm key comes about once in 10,000 passes, at 1.0 after each pass; at 0
        // there is no storm and just the dodging player may press keys.
        profile_.rate = rates[between(0, int(std::size(rates)) - 1)];
        profile_.pause = chance(0.8);
        profile_.quit = chance(0.7);
        profile_.restart = chance(0.3);
        profile_.dodge = chance(0.7);
    }

    // Ends the run by throwing, so it may be called only where oneRun or checkEnd can catch it.
    // The seed and the counts in front of the text tell where in the random sequence it happened.
    [[noreturn]] void fail(const std::string& what) {
        std::ostringstream where;
        where << "seed " << options_.seed << ", run " << report_.runs << ", game " << report_.games << ", pass "
              << report_.passes << ": " << what;
        throw SoakFailure{where.str()};
    }

    // The message comes as a function so that its text is put together on a failure alone; these
    // checks run several times in every pass.
    void expect(bool ok, const std::function<std::string()>& what) {
        if (!ok) fail(what());
    }

    void oneRun() {
        ++report_.runs;
        // Counts start from 0 in every run: a low hiscore now and then lets
        // runs beat it and save.
        if (chance(0.5)) {
            // The stored name may have up to 20 characters, commas and quotes among them, more
            // than the question for a name offers.
            std::ofstream(hiscoreFile_, std::ios::binary | std::ios::trunc)
                << formatHiscore(static_cast<std::int16_t>(between(-1, 1)), text(between(0, 20), false));
        }
        // Inside braces the four draws are made from left to right, so a seed gives the same time
        // of day each time.
        HeadlessPlatform platform(TimeOfDay{between(0, 23), between(0, 59), between(0, 59), between(0, 99)});
        Console con(platform);
        Game game(con);
        game.hiscorePath = hiscoreFile_;
        platform_ = &platform;
        con_ = &con;
        game_ = &game;
        passesThisRun_ = 0;
        lastArmour_ = 0;
        lastPlanesShot_ = 0;
        // Keeps the first question of this run from being taken for a repeat of the last run's.
        lastWait_ = Wait::Unknown;
        lastMalformed_ = false;
        unknownWaits_ = 0;
        latestTimedKey_ = 0;
        newProfile();
        game.afterPass = [this](Game&) { afterPass(); };
        platform.onIdle = [this] { onIdle(); };

        std::optional<ProgramEnd> end;
        try {
            runProgram(game);
        } catch (const ProgramEnd& e) {
            end = e;
        } catch (const SoakFailure& f) {
            report_.failures.push_back(f.what);
        } catch (const std::exception& e) {
            report_.failures.push_back(std::string("exception: ") + e.what());
        }
        // Adds the openings that no pass has counted yet, also those put aside by read.
        report_.games += starts_.takeWithPending();
        report_.virtualTime += platform.time();
        // A run broken off by a failure has no ProgramEnd and is not judged further.
        if (end) checkEnd(*end);
        platform.onIdle = nullptr;
    }

    // Called outside oneRun's try block, so it catches its own failures.
    void checkEnd(const ProgramEnd& end) {
        try {
            expect(end.kind != EndKind::Stopped, [] { return std::string("the program was stopped: it waited with nothing to answer"); });
            expect(end.kind != EndKind::ErrorStop, [&] { return "error stop: " + end.message; });
            expect(end.status == 0, [&] { return "exit status " + std::to_string(end.status); });
            expect(con_->screen().kind() == ScreenKind::Text, [] { return std::string("ended on the graphics screen"); });
            std::string words = con_->textScreenUtf8();
            while (!words.empty() && words.back() == '\n') words.pop_back();
            // The last line that is not empty: "A\nB\n\n" has been cut to "A\nB" and gives "B".
            // With no line break left the whole text is taken.
            const std::string last = words.substr(words.rfind('\n') == std::string::npos ? 0 : words.rfind('\n') + 1);
            expect(last == kTraitor || last == kThanks || last == kFailed, [&] { return "last words: " + last; });
            // Refusing the mission must come before any game, so no pass may have been played in
            // this run.
            if (last == kTraitor) expect(passesThisRun_ == 0, [] { return std::string("a traitor after a game"); });
            if (last == kFailed)
                expect(lastArmour_ == 20, [&] { return "mission failed with armour " + std::to_string(lastArmour_); });
            ++report_.ends[last];
            const HiscoreRead file = parseHiscore(starts_.read(hiscoreFile_));
            expect(file.error.empty(), [&] { return "the hiscore file reads as " + file.error; });
        } catch (const SoakFailure& f) {
            report_.failures.push_back(f.what);
        }
    }

    // ---- the game's invariants, after every pass ---------------------------
    void afterPass() {
        const GameState& s = game_->s;
        ++report_.passes;
        ++passesThisRun_;
        // The event queue is read only while the game clock shows zero, which spares a system call
        // in the other passes. Once the start has been taken, later passes in the same second find
        // nothing and do not call newGame again.
        if (con_->readClock() == "00:00:00") {
            const long started = starts_.take();
            if (started > 0) newGame();
            report_.games += started;
        }
        // Columns 2 to 20 are the playing field; the panel's frame starts at 22.
        expect(s.planeRow >= 2 && s.planeRow <= 16 && s.planeCol >= 2 && s.planeCol <= 20,
               [&] { return "plane at " + std::to_string(s.planeRow) + "," + std::to_string(s.planeCol); });
        expect(s.gunCol >= 2 && s.gunCol <= 20, [&] { return "gun in column " + std::to_string(s.gunCol); });
        expect(s.gunMoved == 0.0f || s.gunMoved == 1.0f, [] { return std::string("a gun step left unsettled"); });
        expect(s.armour == 100 || s.armour == 80 || s.armour == 60 || s.armour == 40 || s.armour == 20,
               [&] { return "armour " + std::to_string(s.armour); });
        // Row 0 means that no bomb is falling, and its column is then not checked. The shot below
        // follows the same rule.
        expect(s.bombRow == 0 || (s.bombRow >= 3 && s.bombRow <= 20 && s.bombCol >= 2 && s.bombCol <= 20),
               [&] { return "bomb at " + std::to_string(s.bombRow) + "," + std::to_string(s.bombCol); });
        expect(s.shotRow == 0 || (s.shotRow >= 2 && s.shotRow <= 19 && s.shotCol >= 2 && s.shotCol <= 20),
               [&] { return "shot at " + std::to_string(s.shotRow) + "," + std::to_string(s.shotCol); });
        // The count carries on from game to game within a run; oneRun sets the mark back to 0.
        expect(s.planesShot >= lastPlanesShot_, [] { return std::string("the count went down"); });
        expect(con_->spritesOffScreen() == 0, [] { return std::string("a sprite was drawn off the screen"); });
        expect(con_->screen().kind() == ScreenKind::Graphics, [] { return std::string("a pass on the text screen"); });
        // A quit question answered by keys from the storm left no trace here
        // but the key that asked it.
        if (s.key == keys::ch(keys::kEsc)) frameMayBeOverwritten_ = true;
        checkFrame();
        lastArmour_ = s.armour;
        lastPlanesShot_ = s.planesShot;
        // A pass lies between this and the next question, so that one is new even if it has the
        // same text.
        lastWait_ = Wait::Unknown;

        // A player of sorts among the storm: steps away from a bomb about to
        // land on the gun and fires when the plane is straight above.
        if (profile_.dodge && report_.passes % 16 == 0) {
            // With the gun in column 12, a bomb in column 12 or 13 counts from row 12 down, and
            // the step goes left, towards the middle.
            const bool threatened = s.bombRow >= 12 && (s.bombCol == s.gunCol || s.bombCol == s.gunCol + 1);
            if (threatened) {
                platform_->press(keys::scan(s.gunCol > 10 ? keys::kLeft : keys::kRight));
                ++report_.keys;
            } else if (s.shotRow == 0 && s.planeCol == s.gunCol) {
                platform_->press(" ");
                ++report_.keys;
            }
        }
        if (profile_.rate > 0 && chance(profile_.rate)) {
            const std::string key = stormKey();
            if (chance(0.2)) {
                // Up to 20 ms ahead, so the key may arrive in a later pass or in the middle of a
                // question. The latest such time is kept for maybeWaitLong.
                const Micros at = platform_->time() + between(0, 20'000);
                latestTimedKey_ = std::max(latestTimedKey_, at);
                platform_->pressAt(at, key);
            } else {
                platform_->press(key);
            }
            ++report_.keys;
        }
    }

    // Runs at the first pass that sees a new start. The start has redrawn the frame, so all of it
    // is checked again, and the file is read anew because oneRun may have rewritten it since the
    // last check.
    void newGame() {
        frameMayBeOverwritten_ = false;
        newProfile();
        lastFile_ = starts_.read(hiscoreFile_);
        const HiscoreRead file = parseHiscore(lastFile_);
        expect(game_->s.hiscore == file.count, [&] {
            return "the game loaded hiscore " + std::to_string(game_->s.hiscore) + ", the file holds " +
                   std::to_string(file.count);
        });
    }

    // Takes the frame from a game of its own, just started and with no key pressed, as the pattern
    // for checkFrame; frame_[i] belongs to cells_[i].
    void referenceFrame() {
        HeadlessPlatform platform;
        Console con(platform);
        Game game(con);
        con.openGraphicsScreen();
        startGame(game);
        for (const FrameCell& cell : cells_) frame_.push_back(cellPixels(con.screen(), cell));
    }

    // The frame stays whole, except where a long or malformed answer to the
    // quit question reached it: from row 18, column 55 on.
    void checkFrame() {
        const Screen& screen = con_->screen();
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const FrameCell cell = cells_[i];
            // Leaves out 37 of the 136 cells: the right side in row 18, both sides in row 19 and
            // the whole of row 20. The other 99 are checked in any case.
            const bool reachable = cell.row > 18 || (cell.row == 18 && cell.column >= 55);
            if (frameMayBeOverwritten_ && reachable) continue;
            if (cellPixels(screen, cell) != frame_[i])
                fail("the panel frame was overwritten at " + std::to_string(cell.row) + "," + std::to_string(cell.column));
        }
    }

    // ---- questions --------------------------------------------------------
    void type(const std::vector<std::string>& keys) {
        for (const std::string& k : keys) platform_->typeWhenIdle(k);
        report_.keys += static_cast<long>(keys.size());
    }

    // Noise, Esc, the line, Enter: the line the editor ends with is exactly
    // `line` cut to the longest a line can be.
    void answer(const std::string& line, bool tabs = true) {
        std::vector<std::string> keys = noise(tabs);
        keys.push_back(keys::ch(keys::kEsc));
        for (char c : line) keys.push_back(std::string(1, c));
        keys.push_back(keys::ch(keys::kEnter));
        type(keys);
        ++report_.answers;
        // Foretells whether the program will ask again by running the same parser on the line as
        // cut; what lies beyond kMaxLineLength does not count.
        lastMalformed_ = !parseAnswer(line.substr(0, kMaxLineLength)).has_value();
        if (lastMalformed_) ++report_.redos;
    }

    // A long wait at the pause or the quit question: the game clock runs on
    // underneath, past midnight, and is given back its reading afterwards.
    void maybeWaitLong() {
        // While a timed key is still to come, the clock is not moved past it.
        if (!chance(0.05) || platform_->time() < latestTimedKey_) return;
        // 1 to 26 hours in microseconds; anything from 24 up crosses midnight whatever the time of
        // day.
        platform_->advance(Micros(between(1, 26)) * 3'600'000'000);
        ++report_.longWaits;
    }

    void onIdle() {
        ++report_.waits;
        const Wait wait = whatWaits(con_->screen());
        // The same question with no pass in between, after an answer that could not be parsed.
        // Worked out before the switch, because answer overwrites lastMalformed_.
        const bool again = wait == lastWait_ && lastMalformed_;
        const GameState& s = game_->s;
        switch (wait) {
            case Wait::Title:
            case Wait::ErrorStop:
                type({chance(0.5) ? " " : std::string(1, printable())});
                lastMalformed_ = false;
                break;
            case Wait::Mission:
                // Three in a hundred refuse the mission outright, which ends the run; more would
                // leave few games to play.
                answer(chance(0.03) ? (chance(0.5) ? "n" : "N") : anyAnswerText(true, 300));
                break;
            case Wait::Pause: {
                if (!again) maybeWaitLong();
                std::vector<std::string> keys = noise(true);
                keys.push_back(" ");
                type(keys);
                lastMalformed_ = false;
                break;
            }
            case Wait::Quit: {
                if (!again) maybeWaitLong();
                std::string line;
                // A first try has at most 50 characters and may be malformed. A second may have
                // 255 but no comma or double quote, so that the question comes to an end.
                if (chance(0.03))
                    line = chance(0.5) ? "y" : "Y";
                else
                    line = anyAnswerText(!again, again ? 255 : 50);
                // Storm keys typed before this answer, noise, an answer of
                // four or more characters and a second try write past the
                // panel's interior, over the frame's lower right part.
                frameMayBeOverwritten_ = true;
                answer(line, false);
                break;
            }
            case Wait::Name: {
                const std::string line = anyAnswerText(true, 300);
                answer(line);
                // Just an accepted name is kept, along with the count it was typed for, so that
                // checkHiscoreFile can tell whether the two belong together.
                if (!lastMalformed_) {
                    name_ = parseAnswer(line.substr(0, kMaxLineLength));
                    namedCount_ = s.planesShot;
                }
                break;
            }
            case Wait::PlayAgain:
                // Checked the first time the question is put: the check clears name_ and counts
                // the save, so a repeat would count it twice.
                if (!again) checkHiscoreFile();
                answer(chance(0.9) ? (chance(0.5) ? "y" : "Y") : anyAnswerText(true, 300));
                break;
            case Wait::Unknown:
                // A Space or Enter may lead out of an unknown wait; 1000 in a row, with no known
                // one between, count as being stuck.
                expect(++unknownWaits_ < 1000, [] { return std::string("the program waits for something unknown"); });
                type({chance(0.5) ? " " : keys::ch(keys::kEnter)});
                lastMalformed_ = false;
                break;
        }
        if (wait != Wait::Unknown) unknownWaits_ = 0;
        lastWait_ = wait;
    }

    // At the play-again question: a beaten hiscore is in the file, with the
    // name typed for it; otherwise the file is as it was.
    void checkHiscoreFile() {
        const GameState& s = game_->s;
        const std::string bytes = starts_.read(hiscoreFile_);
        // Relies on s.hiscore still being the value loaded at the start of the game, even after a
        // save.
        if (s.hiscore < s.planesShot) {
            ++report_.saves;
            const std::string head = formatNumber(s.planesShot) + "\r\n";
            // The size keeps the line end after the count from passing for the one after the name.
            // With the count written as " 3 " the head has 5 bytes, and the shortest file
            // accepted, with an empty name, has 7.
            expect(bytes.rfind(head, 0) == 0 && bytes.size() >= head.size() + 2 && bytes.ends_with("\r\n"),
                   [&] { return "the hiscore file after a save: " + bytes; });
            // Without an accepted name for this very count, only the form of the file is checked.
            if (name_ && namedCount_ == s.planesShot)
                expect(bytes == formatHiscore(s.planesShot, *name_), [&] { return "the saved hiscore: " + bytes; });
        } else {
            expect(bytes == lastFile_, [&] { return "the hiscore file changed without a new hiscore: " + bytes; });
        }
        name_.reset();
        lastFile_ = bytes;
    }

    SoakOptions options_;
    // The single source of random choices: one draw more or less changes everything after it for a
    // given seed.
    std::mt19937 rng_;
    GameStarts starts_;
    std::vector<FrameCell> cells_;
    std::vector<CellPixels> frame_;
    std::filesystem::path hiscoreFile_;
    // The bytes that must still be there at the play-again question when the hiscore was not
    // beaten.
    std::string lastFile_;
    SoakReport report_;

    // These three point at locals of oneRun and hold only until it returns; they are set before
    // the callbacks that use them.
    HeadlessPlatform* platform_ = nullptr;
    Console* con_ = nullptr;
    Game* game_ = nullptr;
    Profile profile_;
    long passesThisRun_ = 0;
    int lastArmour_ = 0;
    int lastPlanesShot_ = 0;
    Wait lastWait_ = Wait::Unknown;
    bool lastMalformed_ = false;
    long unknownWaits_ = 0;
    Micros latestTimedKey_ = 0;
    bool frameMayBeOverwritten_ = false;
    std::optional<std::string> name_;
    int namedCount_ = 0;
};

}  // namespace

SoakReport soak(const SoakOptions& options) { return Soak(options).run(); }

// Gives two durations: the game clock, which includes the waits of hours, and the passes alone.
// 14,400,000 passes print as 2 hours.
std::ostream& operator<<(std::ostream& out, const SoakReport& r) {
    out << r.runs << " program runs, " << r.games << " games, " << r.passes << " passes, " << r.keys << " keys, "
        << r.waits << " waits for a key, " << r.answers << " answers (" << r.redos << " asked again), " << r.saves
        << " hiscores saved, " << r.longWaits << " waits of hours; " << static_cast<double>(r.virtualTime) / 3.6e9
        << " hours of game clock (" << static_cast<double>(r.passes) / kPassesPerSoakSecond / 3600.0 << " hours of passes)\n";
    for (const auto& [words, n] : r.ends) out << "  " << n << " x " << words << "\n";
    for (const std::string& f : r.failures) out << "  FAILED: " << f << "\n";
    return out;
}

}  // namespace vk::test
