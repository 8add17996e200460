// The player's gun and its single shot, and the shooting-down of the plane.
#include "game/game.h"

namespace vk {

namespace {
const std::string kShot(1, '\x13');  // ‼
const std::string kBlank = " ";
constexpr int kShotSteps = 57;  // moveShot calls per shot step
}  // namespace

void fire(Game& g) {
    g.s.shotRow = 19;
    g.s.shotCol = g.s.gunCol;
}

void stepGun(Game& g, int delta) {
    g.con.xorSprite(g.sprites.gunSprite, gunX(g.s.gunCol), kGunY);
    g.s.gunCol = static_cast<std::int16_t>(g.s.gunCol + delta);
    g.s.gunMoved = 2.0f;
}

void settleGun(Game& g) {
    GameState& s = g.s;
    // The stepped column is tested before it is held inside the playfield,
    // so stepping against an edge onto a bomb still counts.
    if (s.bombRow == 20 && s.gunCol == s.bombCol) gunHit(g);
    if (s.bombRow == 20 && s.gunCol + 1 == s.bombCol) gunHit(g);
    if (s.gunCol == 1) s.gunCol = 2;
    if (s.gunCol == 21) s.gunCol = 20;
    g.con.xorSprite(g.sprites.gunSprite, gunX(s.gunCol), kGunY);
    s.gunMoved = 1.0f;
}

void moveShot(Game& g) {
    GameState& s = g.s;
    if (++s.shotTick < kShotSteps) return;
    s.shotTick = 0;
    g.con.locate(s.shotRow, s.shotCol);
    g.con.printLine(kBlank);
    --s.shotRow;
    if (s.shotRow < 2) {
        s.shotRow = 0;
        return;
    }
    g.con.locate(s.shotRow, s.shotCol);
    g.con.printLine(kShot);
    if (s.shotCol == s.planeCol && s.planeRow == s.shotRow) planeHit(g);
}

void planeHit(Game& g) {
    GameState& s = g.s;
    Console& con = g.con;
    if (s.shotRow > 0) {
        con.locate(s.shotRow, s.shotCol);
        con.printLine(kBlank);
    }
    con.locate(s.planeRow, s.planeCol);
    con.printLine(kBlank);
    showExplosion(g, gunX(s.planeCol), 16 * s.planeRow - 8);
    // The count stops at the largest the panel and the hiscore file can
    // hold rather than turning negative.
    if (s.planesShot < INT16_MAX) ++s.planesShot;
    s.shotRow = 0;
    s.planeRow = static_cast<std::int16_t>(con.randomCell());
    s.planeCol = static_cast<std::int16_t>(con.randomCell());
    con.setColour(2);
    con.locate(4, 39);
    con.printNumberLine(s.planesShot);
}

void explosionDelay(Game& g) { g.con.spend(Work::EmptyIteration, 5000); }

void showExplosion(Game& g, int x, int y) {
    for (const SpriteImage* frame : {&g.sprites.explosion1, &g.sprites.explosion2, &g.sprites.explosion3}) {
        g.con.xorSprite(*frame, x, y);
        explosionDelay(g);
        g.con.xorSprite(*frame, x, y);
    }
}

}  // namespace vk
