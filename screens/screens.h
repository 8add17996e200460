// The opening and closing screens: the title and briefing, the pause and the
// quit question, the game-over screen and the hiscore file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

struct Game;

// The title, the story and the mission question; returns with a fresh
// graphics screen when the mission is accepted, ends the program otherwise.
void briefing(Game& g);
void showTitle(Game& g);

// P: hold the game until Space. Esc: ask before quitting. Both give the game
// clock back the reading it had when they began.
void pauseGame(Game& g);
void confirmQuit(Game& g);

// The clock reached one minute: the count, the hiscore, another game?
// Returns only when another game is wanted.
void gameOver(Game& g);
// The player leaves, after a confirmed quit or a declined game: the
// farewell line on the text screen, and the end of the program.
[[noreturn]] void farewell(Game& g);

// The hiscore file. Failures end the program through the error stop.
void loadHiscore(Game& g);
void saveHiscore(Game& g, const std::string& name);

// Reading the count from the file's bytes, apart from the file system.
struct HiscoreRead {
    std::int16_t count = 0;
    std::string error;  // empty, or the error stop's message
};
HiscoreRead parseHiscore(std::string_view bytes);
// The same, fed the file's bytes a piece at a time as they are read: it keeps
// nothing of them but where in the count line it stands, so a file of any
// length costs the same.
class HiscoreParser {
public:
    // Takes the next bytes; false once it needs no more (the name line has
    // begun, or the count does not fit).
    bool feed(std::string_view bytes);
    // What the bytes fed so far give, the file having ended there.
    HiscoreRead result() const;

private:
    enum class Stage : std::uint8_t { Blanks, Field, AfterField, AfterCr, NameLine, Done, Overflowed };
    bool fits() const;
    Stage stage_ = Stage::Blanks;
    bool negative_ = false;
    bool inNumber_ = true;  // the field's leading digits still run
    long magnitude_ = 0;
};
// The file's bytes for a count and a name.
std::string formatHiscore(std::int16_t count, std::string_view name);
// The name in bytes formatHiscore made: the name line after the count line.
std::string nameInHiscore(std::string_view bytes);

}  // namespace vk
