// The program carries no image files: each sprite is drawn on the blank
// graphics screen in its colours, shown there for one display frame,
// captured, and the screen cleared again.
#include <span>
#include <string_view>

#include "assets/assets.h"
#include "assets/sprite_grids.h"
#include "game/game.h"

namespace vk {

namespace {

int attributeOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Draws the grid's pixels of one attribute as horizontal runs in the
// current colour, with the grid's top-left corner at (left, top).
void drawRuns(Console& con, std::span<const char* const> grid, int attribute, int left, int top) {
    for (std::size_t j = 0; j < grid.size(); ++j) {
        const std::string_view row = grid[j];
        for (std::size_t i = 0; i < row.size();) {
            if (attributeOf(row[i]) != attribute) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end + 1 < row.size() && attributeOf(row[end + 1]) == attribute) ++end;
            const int y = top + int(j);
            con.drawLine(left + int(i), y, left + int(end), y, con.screen().colour());
            i = end + 1;
        }
    }
}

SpriteImage drawAndCapture(Console& con, std::span<const char* const> grid, std::initializer_list<int> colours,
                           int x1, int y1, int x2, int y2) {
    for (int colour : colours) {
        con.setColour(colour);
        drawRuns(con, grid, colour, x1, y1);
    }
    // The image stands alone on the blank screen for a moment before it is
    // taken away.
    con.spend(Work::SpriteShown);
    SpriteImage image = con.captureSprite(x1, y1, x2, y2);
    con.clearScreen();
    return image;
}

}  // namespace

void makeSprites(Game& g) {
    Console& con = g.con;
    g.sprites.explosion1 = drawAndCapture(con, kExplosion1Grid, {4}, 55, 51, 70, 68);
    g.sprites.explosion2 = drawAndCapture(con, kExplosion2Grid, {4}, 50, 59, 72, 82);
    g.sprites.explosion3 = drawAndCapture(con, kExplosion3Grid, {4}, 50, 50, 74, 80);
    // The gun's colour groups in the order they are drawn: the grey body,
    // its dark shading, the blue details, the shading again, the light blue,
    // and colour 9 set once more, so it is the one left current.
    g.sprites.gunSprite = drawAndCapture(con, kGunGrid, {7, 8, 1, 8, 9, 9}, 1, 1, 20, 20);
}

}  // namespace vk
