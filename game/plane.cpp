// The enemy plane: one cell every 750 passes, a new random direction every
// sixth step, pushed back into rows 2..15 and columns 2..20, and a bomb
// whenever it is over the gun and no bomb is falling.
#include "game/game.h"

namespace vk {

namespace {
struct Delta {
    int row, col;
};
// Direction codes 1..8: up-right, up-left, down-left, down-right, then two
// codes each for left and right, so half the directions are level.
constexpr Delta kDirections[9] = {{0, 0}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {0, -1}, {0, -1}, {0, 1}, {0, 1}};

const std::string kPlane(1, '\xCE');    // ╬
const std::string kNothing(1, '\0');    // an empty glyph: plain background

// One bounce rule that holds, applied; false when the plane is inside.
bool bounceOnce(GameState& s) {
    if (s.planeCol == 1) {
        s.planeCol = 2;
        s.planeDir = 4;
    } else if (s.planeRow < 2) {
        s.planeRow = static_cast<std::int16_t>(s.planeRow + 1);
        s.planeDir = 4;
    } else if (s.planeCol > 20) {
        s.planeCol = 20;
        s.planeDir = 5;
    } else if (s.planeRow > 15) {
        s.planeRow = 15;
        s.planeDir = 1;
    } else {
        return false;
    }
    s.dirTick = 0.0f;
    return true;
}
}  // namespace

void movePlane(Game& g) {
    GameState& s = g.s;
    g.con.locate(s.planeRow, s.planeCol);
    g.con.printLine(kNothing);
    const Delta d = kDirections[(s.planeDir >= 1 && s.planeDir <= 8) ? s.planeDir : 0];
    s.planeRow = static_cast<std::int16_t>(s.planeRow + d.row);
    s.planeCol = static_cast<std::int16_t>(s.planeCol + d.col);
}

void bounce(Game& g) {
    // Each rule moves the plane again in its new direction, and the rules
    // are tested afresh; from anywhere the plane can be this ends within
    // three moves. The bound only guards against a state that cannot arise.
    for (int moves = 0; moves < 8 && bounceOnce(g.s); ++moves) movePlane(g);
}

void planeStep(Game& g) {
    GameState& s = g.s;
    s.planeTick = 0.0f;
    s.dirTick += 1.0f;
    if (s.dirTick > 5.0f) {
        s.dirTick = 0.0f;
        s.planeDir = static_cast<std::int16_t>(g.con.randomDirection());
    }
    movePlane(g);
    bounce(g);
    g.con.setColour(2);
    if (s.shotCol == s.planeCol && s.planeRow == s.shotRow) planeHit(g);
    g.con.locate(s.planeRow, s.planeCol);
    g.con.printLine(kPlane);
}

void dropBomb(Game& g) {
    g.s.bombRow = static_cast<std::int16_t>(g.s.planeRow + 1);
    g.s.bombCol = g.s.planeCol;
}

}  // namespace vk
