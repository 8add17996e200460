// The program start, the game start and the main loop. A pass is the unit
// of all game time: the plane, the bomb and the shot each step after a
// count of passes.
#include <exception>

#include "console/keys.h"
#include "game/game.h"
#include "screens/screens.h"

namespace vk {

namespace {
constexpr float kPassesPerPlaneStep = 750.0f;
const std::string kLeftArrow = keys::scan(keys::kLeft);
const std::string kRightArrow = keys::scan(keys::kRight);
const std::string kEsc = keys::ch(keys::kEsc);
const std::string kGameEnd = "00:01:00";
}  // namespace

void runProgram(Game& g) {
    g.con.seedRandom();
    briefing(g);
    playGames(g);
}

ProgramEnd runToTheEnd(Game& g) {
    try {
        runProgram(g);
    } catch (const ProgramEnd& end) {
        return end;
    } catch (const std::exception& e) {
        return ProgramEnd{EndKind::ErrorStop, 1, e.what()};
    }
}

void playGames(Game& g) {
    for (;;) {
        gameStart(g);
        while (mainLoopPass(g)) {
        }
    }
}

void gameStart(Game& g) {
    loadHiscore(g);
    startGame(g);
    g.s.planeDir = static_cast<std::int16_t>(g.con.randomDirection());
    g.con.xorSprite(g.sprites.gunSprite, gunX(g.s.gunCol), kGunY);
}

bool mainLoopPass(Game& g) {
    GameState& s = g.s;
    Console& con = g.con;
    con.spend(Work::Pass);

    s.planeTick += 1.0f;
    if (s.planeTick >= kPassesPerPlaneStep) planeStep(g);

    con.setColour(2);
    con.locate(2, 40);
    con.printLine(con.readClock());
    // A reading equal to one minute ends the game. The clock runs on the
    // work the game does, and the longest pass (a plane shot down) holds it a
    // quarter of a second, so no reading steps past that one unseen; should
    // one ever, a later reading ends the game too, instead of letting it run
    // until the clock comes round a day later.
    const std::string reading = con.readClock();
    if (reading >= kGameEnd) {
        gameOver(g);
        return false;
    }

    con.setColour(5);
    if (s.gunCol == s.planeCol && s.bombRow == 0) dropBomb(g);
    if (s.gunCol + 1 == s.planeCol && s.bombRow == 0) dropBomb(g);

    s.key = con.pollKey();
    if (s.key == "R" || s.key == "r") return false;

    if (s.key == "P" || s.key == "p")
        pauseGame(g);
    else if (s.key == " ") {
        if (s.shotRow == 0) fire(g);
    } else if (s.key == kEsc)
        confirmQuit(g);
    else if (s.key == kLeftArrow)
        stepGun(g, -1);
    else if (s.key == kRightArrow)
        stepGun(g, +1);

    if (s.gunMoved == 2.0f) settleGun(g);
    if (s.bombRow > 0) moveBomb(g);
    if (s.shotRow > 0) moveShot(g);

    if (g.afterPass) g.afterPass(g);
    return true;
}

}  // namespace vk
