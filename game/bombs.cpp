// The bomb's fall, its strike on the gun, the armour bar, and the lost
// mission.
#include "assets/assets.h"
#include "game/game.h"

namespace vk {

namespace {
const std::string kBomb = "o";
const std::string kBlank = " ";
constexpr int kBombSteps = 130;  // moveBomb calls per bomb step

// Green while the armour is high, yellow at 40, red below.
int barColour(int armour) { return armour > 40 ? 2 : armour == 40 ? 14 : 4; }
}  // namespace

void moveBomb(Game& g) {
    GameState& s = g.s;
    if (++s.bombTick < kBombSteps) return;
    s.bombTick = 0;
    g.con.locate(s.bombRow, s.bombCol);
    g.con.printLine(kBlank);
    ++s.bombRow;
    if (s.bombRow == 21) {
        s.bombRow = 0;
        return;
    }
    g.con.locate(s.bombRow, s.bombCol);
    g.con.printLine(kBomb);
    // Only the row just above the gun counts: a bomb that passes it beside
    // the gun falls past.
    if (s.bombRow == 19 && s.gunCol == s.bombCol) gunHit(g);
    if (s.bombRow == 19 && s.gunCol + 1 == s.bombCol) gunHit(g);
}

void gunHit(Game& g) {
    GameState& s = g.s;
    Console& con = g.con;
    con.locate(s.bombRow, s.bombCol);
    con.printLine(kBlank);
    showExplosion(g, gunX(s.gunCol), kGunY);
    s.bombRow = 0;
    s.armour = static_cast<std::int16_t>(s.armour - 20);
    con.fillBox(kBarLeft, kBarTop, kBarLeft + 100, kBarBottom, 0);
    con.fillBox(kBarLeft, kBarTop, kBarLeft + s.armour, kBarBottom, barColour(s.armour));
    if (s.armour == 0) missionFailed(g);
}

void missionFailed(Game& g) {
    g.con.enterTextMode();
    g.con.printLine("You have failed your mission and Sweden now belongs to Russia...");
    endProgram();
}

}  // namespace vk
