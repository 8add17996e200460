// The game: GameState, the program start, the game start and the main loop,
// the enemy plane, the gun and its shots, the bombs and the armour. Every
// routine works on one Game, which holds the console, the state and the four
// sprite images.
#pragma once

#include <filesystem>
#include <functional>

#include "assets/assets.h"
#include "console/console.h"
#include "game/state.h"
#include "screens/hiscore_store.h"

namespace vk {

struct Game {
    explicit Game(Console& c) : con(c) {}
    Console& con;
    GameState s;
    Sprites sprites;
    // Where the hiscore file lies: "vind.hi" in the current directory.
    std::filesystem::path hiscorePath = "vind.hi";
    // Where the hiscore file's bytes come from and go to instead of that
    // file, when set: a replay's record of them.
    HiscoreStore* hiscoreStore = nullptr;
    // Called after every main-loop pass; tests, the soak and benchmarks
    // watch the game through it.
    std::function<void(Game&)> afterPass;
};

// The whole program: seed, briefing, then games until one of the ends.
// Never returns; every end is a ProgramEnd.
[[noreturn]] void runProgram(Game& g);
// The program run to its end, and which end it was: what the program's entry
// does on every host. A failure no end foresaw (a library's exception) ends
// it as an error stop with its message.
ProgramEnd runToTheEnd(Game& g);
// The game start followed by the main loop; never returns.
[[noreturn]] void playGames(Game& g);
// The game start: hiscore, play screen, direction, the gun drawn.
void gameStart(Game& g);
// One main-loop pass. Returns false when the pass leads to a game start
// (the clock reached one minute and another game was wanted, or R).
bool mainLoopPass(Game& g);

// The enemy plane.
void planeStep(Game& g);  // every 750 passes: move, bounce, hit test, draw
void movePlane(Game& g);  // one cell in the plane's direction, blanking the old cell
void bounce(Game& g);     // the rules that keep the plane in rows 2..15, columns 2..20
void dropBomb(Game& g);

// The gun and its shots.
void fire(Game& g);
void stepGun(Game& g, int delta);
void settleGun(Game& g);
void moveShot(Game& g);
void planeHit(Game& g);
void showExplosion(Game& g, int x, int y);
void explosionDelay(Game& g);

// The bombs and the armour.
void moveBomb(Game& g);
void gunHit(Game& g);
[[noreturn]] void missionFailed(Game& g);

// Where the gun is drawn for a column.
constexpr int gunX(int gunCol) { return gunCol * 8 - 8; }
constexpr int kGunY = 312;

}  // namespace vk
