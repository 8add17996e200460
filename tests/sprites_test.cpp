/*
 * Checks the sprite images held in g.sprites, first against their character grids and then against
 * separately written bounds and attribute sets, so that a slip in a grid does not pass unnoticed
 * just because the image agrees with it. The remaining tests look at single gun pixels, at the
 * screen as the fixture leaves it, and at what exclusive-or drawing does when two sprites overlap.
 * All of them take the game g and the console con from GameFixture.
 */
#include <algorithm>
#include <set>
#include <string_view>

#include "assets/sprite_grids.h"
#include "support/game_fixture.h"

namespace vk::test {
namespace {

using SpritesTest = GameFixture;

// The image is a pointer to member, so a row names which sprite to take and the test applies it to
// the fixture's own g.sprites. The row count travels along because the grid is held as a bare
// pointer.
struct SpriteCase {
    const char* name;
    const SpriteImage Sprites::*image;
    int width, height;
    const char* const* grid;
    std::size_t gridRows;
};

TEST_F(SpritesTest, EachImageIsItsGridPixelForPixel) {
    const SpriteCase cases[] = {
        {"explosion1", &Sprites::explosion1, 16, 18, kExplosion1Grid, std::size(kExplosion1Grid)},
        {"explosion2", &Sprites::explosion2, 23, 24, kExplosion2Grid, std::size(kExplosion2Grid)},
        {"explosion3", &Sprites::explosion3, 25, 31, kExplosion3Grid, std::size(kExplosion3Grid)},
        {"gunSprite", &Sprites::gunSprite, 20, 20, kGunGrid, std::size(kGunGrid)},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteImage& image = g.sprites.*c.image;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (int j = 0; j < image.height; ++j)
            for (int i = 0; i < image.width; ++i) {
                // A grid may be smaller than its image: rows past its end and columns past a row's
                // text count as '.'. The row test comes first, since c.grid[j] may not be read
                // beyond gridRows.
                const char cell = std::size_t(j) < c.gridRows && i < int(std::string_view(c.grid[j]).size())
                                      ? c.grid[j][i]
                                      : '.';
                // One character is one attribute: '.' is 0, a digit its own value, and letters go
                // on from 10, so 'c' gives 12.
                const int want = cell == '.' ? 0 : (cell <= '9' ? cell - '0' : cell - 'a' + 10);
                ASSERT_EQ(image.at(i, j), want) << "pixel (" << i << ", " << j << ")";
            }
    }
}

// Where each image's non-zero pixels lie and which attributes it uses, as
// the images are described apart from their grids.
TEST_F(SpritesTest, NonZeroPixelsLieWhereEachImageHasThem) {
    struct Case {
        const char* name;
        const SpriteImage Sprites::*image;
        int firstCol, lastCol, firstRow, lastRow;
        std::set<int> attributes;
    } const cases[] = {
        {"explosion1", &Sprites::explosion1, 0, 15, 1, 17, {0, 4}},
        {"explosion2", &Sprites::explosion2, 1, 22, 0, 23, {0, 4}},
        {"explosion3", &Sprites::explosion3, 1, 24, 1, 19, {0, 4}},
        {"gunSprite", &Sprites::gunSprite, 0, 11, 0, 11, {0, 1, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteImage& image = g.sprites.*c.image;
        // The bounds start inside out, so the first non-zero pixel sets all four; an image with
        // none would keep lastCol at -1 and fail.
        int firstCol = image.width, lastCol = -1, firstRow = image.height, lastRow = -1;
        std::set<int> used;
        for (int j = 0; j < image.height; ++j)
            for (int i = 0; i < image.width; ++i) {
                // Recorded before zero pixels are skipped, which is why the expected sets contain
                // 0.
                used.insert(image.at(i, j));
                if (!image.at(i, j)) continue;
                firstCol = std::min(firstCol, i);
                lastCol = std::max(lastCol, i);
                firstRow = std::min(firstRow, j);
                lastRow = std::max(lastRow, j);
            }
        EXPECT_EQ(firstCol, c.firstCol);
        EXPECT_EQ(lastCol, c.lastCol);
        EXPECT_EQ(firstRow, c.firstRow);
        EXPECT_EQ(lastRow, c.lastRow);
        EXPECT_EQ(used, c.attributes);
    }
}

TEST_F(SpritesTest, GunPixelsThatShowItsShape) {
    const SpriteImage& gun = g.sprites.gunSprite;
    EXPECT_EQ(gun.at(4, 0), 7);   // the barrel's light side
    EXPECT_EQ(gun.at(5, 0), 8);   // and its dark side
    EXPECT_EQ(gun.at(0, 5), 1);
    EXPECT_EQ(gun.at(0, 6), 9);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            if (i >= 12 || j >= 12) {
                EXPECT_EQ(gun.at(i, j), 0) << i << ", " << j;
            }
        }
}

TEST_F(SpritesTest, LeaveTheScreenBlankWithCursorHomeAndColourNine) {
    for (std::uint8_t p : con.screen().pixels()) ASSERT_EQ(p, 0);
    EXPECT_EQ(con.screen().cursorRow(), 1);
    EXPECT_EQ(con.screen().cursorColumn(), 1);
    EXPECT_EQ(con.screen().colour(), 9);
}

TEST_F(SpritesTest, ExplosionOverTheGunShowsTheExclusiveOr) {
    con.xorSprite(g.sprites.gunSprite, 72, kGunY);
    const std::vector<std::uint8_t> withGun = con.screen().pixels();
    con.xorSprite(g.sprites.explosion1, 72, kGunY);
    // explosion1 row 10 is solid from column 0 to 10; the gun's row 10 is
    // 8 then 7s: 4 ^ 8 = 12, 4 ^ 7 = 3.
    EXPECT_EQ(con.screen().pixel(72, kGunY + 10), 12);
    EXPECT_EQ(con.screen().pixel(73, kGunY + 10), 3);
    // Drawing the same sprite again in the same place takes it off: 12 ^ 4 = 8 and 3 ^ 4 = 7 bring
    // back the gun's pixels. Comparing the whole screen also catches stray pixels elsewhere.
    con.xorSprite(g.sprites.explosion1, 72, kGunY);
    EXPECT_EQ(con.screen().pixels(), withGun);
}

}  // namespace
}  // namespace vk::test
