// The play screen: the playfield (columns 1..21, no frame of its own) and the
// panel right of it, a double-line frame with the clock, the counts, the
// armour bar and the keys.
#include "assets/assets.h"
#include "game/game.h"

namespace vk {

namespace {
const std::string kHorizontal(1, '\xCD');  // ═
const std::string kVertical(1, '\xBA');    // ║

void putChar(Console& con, int row, int column, const std::string& ch) {
    con.locate(row, column);
    con.printLine(ch);
}
}  // namespace

void startGame(Game& g) {
    GameState& s = g.s;
    Console& con = g.con;
    s.armour = 100;
    s.planeRow = static_cast<std::int16_t>(con.randomCell());
    s.planeCol = static_cast<std::int16_t>(con.randomCell());
    s.shotCol = 10;
    s.gunCol = 10;
    con.clearScreen();
    con.setColour(2);
    for (int c = 23; c <= 54; ++c) {
        putChar(con, 1, c, kHorizontal);
        putChar(con, 20, c, kHorizontal);
    }
    for (int r = 2; r <= 19; ++r) {
        putChar(con, r, 22, kVertical);
        putChar(con, r, 55, kVertical);
    }
    putChar(con, 1, 22, "\xC9");   // ╔
    putChar(con, 1, 55, "\xBB");   // ╗
    putChar(con, 20, 22, "\xC8");  // ╚
    putChar(con, 20, 55, "\xBC");  // ╝
    for (int c = 23; c <= 54; ++c) putChar(con, 12, c, kHorizontal);
    putChar(con, 12, 22, "\xCC");  // ╠
    putChar(con, 12, 55, "\xB9");  // ╣
    con.setColour(15);
    con.drawBox(309, 142, s.armour + 311, 162, 15);
    con.fillBox(kBarLeft, kBarTop, s.armour + kBarLeft, kBarBottom, 2);
    putChar(con, 2, 34, "Time:");
    putChar(con, 4, 28, "Planes shot:");
    putChar(con, 6, 31, "Hiscore:");
    putChar(con, 10, 32, "Armour:");
    con.setColour(2);
    con.locate(6, 39);
    con.printNumberLine(s.hiscore);
    // Row 8 between the hiscore and the armour has no label and nothing ever
    // gives it a value, so the panel leaves it empty.
    putChar(con, 13, 25, "<P>ause   <Esc> Quit");
    putChar(con, 15, 25, "<R>estart");
    con.locate(4, 39);
    con.printNumberLine(s.planesShot);
    con.setClock("00:00:00");
}

}  // namespace vk
