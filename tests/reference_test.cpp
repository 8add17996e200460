// References written from the game's own description, independent of the
// tables the code draws from: the four sprite images as their pixel grids,
// the play screen and panel pixel for pixel (frame, labels, numbers, the
// armour bar and its outline, the gun, the clock), and the title texts and
// the story as the player reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "support/game_fixture.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk::test {
namespace {

// The pixels of each image, one character a pixel: "." attribute 0, else
// the attribute's hexadecimal digit; the first line is the image's top row.
const char* const kExplosion1[] = {
    "................",
    "......4.........",
    "......4......4..",
    "......44....44..",
    ".44...44..444...",
    "..444.44.4444...",
    "...444444444....",
    "....444444444444",
    ".....444444444..",
    "..4444444444....",
    "44444444444.....",
    "....44444444....",
    "...444444444....",
    "...444444.444...",
    "..444..44...44..",
    "..4....44....4..",
    "........4.......",
    "........4.......",
};
// Each row must hold as many characters as the width given in kSpriteReferences, here 23, since
// the rows are indexed without a check of their length.
const char* const kExplosion2[] = {
    "..........44...........",
    "..........444..........",
    ".........4444.......4..",
    ".4.......44444....444..",
    ".444.....44444..4444...",
    ".44444.4444444444444...",
    ".444444444444444444....",
    ".444444444444444444....",
    "..4444444444444444.....",
    "..444444444444444444444",
    "...44444444444444444444",
    ".4444444444444444444444",
    ".4444444444444444444444",
    ".44444444444444444444..",
    ".4444444444444444444...",
    "...4444444444444444....",
    ".....44444444444444....",
    ".....444444444444444...",
    "....4444444444444444...",
    "....44444.4444..4444...",
    "...44444..4444....444..",
    "...4444....44.......4..",
    "..4444.....44..........",
    "..444......4...........",
};
// Only the top 20 rows hold lit pixels. The eleven blank rows below still belong to the image: its
// height is checked as 31 and their pixels as attribute 0.
const char* const kExplosion3[] = {
    ".........................",
    "..........444............",
    "...........444...........",
    "...........444....4......",
    ".....444..........44.....",
    ".....4444........444.....",
    "......44....444..........",
    ".............444.........",
    ".........4...............",
    "..44....444....44....44..",
    "..444....44.....44...444.",
    ".444............444...444",
    "............44...........",
    "...........444...........",
    "........4...44....44.....",
    "......444.........444....",
    "......4444.........44....",
    "............444.....4....",
    "............444..........",
    "............44...........",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
    ".........................",
};
// The gun fills the top left 12 by 12 pixels of a 20 by 20 image. Expected::sprite draws by
// exclusive or, so the blank rest leaves the screen under it as it was.
const char* const kGunSprite[] = {
    "....78..............",
    "....78..............",
    "....78..............",
    "877878877778........",
    "8887778.8888........",
    "1878778..91.........",
    "9887778..99.........",
    "9987788.999.........",
    "9988888.999.........",
    "199888.9998.........",
    "877777777778........",
    "888888888888........",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
};

struct SpriteReference {
    const char* name;
    const SpriteImage Sprites::*image;
    // The bare pointer carries no row count, which is why width and height stand beside it.
    const char* const* grid;
    int width, height;
};

const SpriteReference kSpriteReferences[] = {
    {"explosion1", &Sprites::explosion1, kExplosion1, 16, 18},
    {"explosion2", &Sprites::explosion2, kExplosion2, 23, 24},
    {"explosion3", &Sprites::explosion3, kExplosion3, 25, 31},
    {"gunSprite", &Sprites::gunSprite, kGunSprite, 20, 20},
};

// The dot comes before 0 in ASCII and needs its own case, as c - '0' would give -2 for it. Past 9
// the digits are lower case: a gives 10, f gives 15.
int gridAttribute(char c) { return c == '.' ? 0 : c <= '9' ? c - '0' : c - 'a' + 10; }

using Reference = GameFixture;

TEST_F(Reference, TheSpriteImagesAreTheirPixelGrids) {
    for (const SpriteReference& ref : kSpriteReferences) {
        SCOPED_TRACE(ref.name);
        const SpriteImage& image = g.sprites.*ref.image;
        ASSERT_EQ(image.width, ref.width);
        ASSERT_EQ(image.height, ref.height);
        for (int j = 0; j < ref.height; ++j)
            for (int i = 0; i < ref.width; ++i)
                ASSERT_EQ(image.at(i, j), gridAttribute(ref.grid[j][i]))
                    << ref.name << " shows attribute " << int(image.at(i, j)) << " at its pixel (" << i << ", " << j
                    << "), where its picture has " << gridAttribute(ref.grid[j][i]);
    }
    // makeSprites leaves the screen blank, the cursor home and colour 9.
    for (std::uint8_t p : con.screen().pixels()) ASSERT_EQ(p, 0) << "makeSprites left pixels on the screen";
    EXPECT_EQ(con.screen().cursorRow(), 1);
    EXPECT_EQ(con.screen().cursorColumn(), 1);
    EXPECT_EQ(con.screen().colour(), 9);
}

// A picture of the graphics screen built from the description.
struct Expected {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 0);
    // Rows and columns count from 1 and a cell is 8 by 16 pixels, so row 2, column 34 starts at
    // pixel (264, 16). The unlit pixels of the cell are set to 0 as well: a glyph replaces what
    // stood there, and the order of calls matters.
    void glyph(int row, int col, std::uint8_t ch, int colour) {
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x)
                px[((row - 1) * kCellHeight + y) * kScreenWidth + (col - 1) * kCellWidth + x] =
                    glyphPixel(ch, x, y) ? std::uint8_t(colour) : 0;
    }
    void text(int row, int col, std::string_view s, int colour) {
        for (char c : s) glyph(row, col++, static_cast<std::uint8_t>(c), colour);
    }
    // Both corners belong to the box, in pixels counted from 0: x 310 to 410 is 101 pixels wide.
    // Unfilled, only the four edges are written.
    void box(int x1, int y1, int x2, int y2, int colour, bool filled) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (filled || x == x1 || x == x2 || y == y1 || y == y2) px[y * kScreenWidth + x] = std::uint8_t(colour);
    }
    // Draws by exclusive or, with x0 and y0 in pixels and not in cells. On blank pixels the result
    // is the grid itself; a second drawing in the same place would take it away again.
    void sprite(const char* const* grid, int w, int h, int x0, int y0) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) px[(y0 + j) * kScreenWidth + x0 + i] ^= std::uint8_t(gridAttribute(grid[j][i]));
    }
};

// The play screen of a game start, after its first pass, for a count and
// a hiscore: the frame, the labels, the numbers, the bar, the gun in column
// 10 and the clock at 00:00:00.
Expected playScreen(std::string_view count, std::string_view hiscore) {
    Expected e;
    for (int c = 23; c <= 54; ++c) {
        e.glyph(1, c, 205, 2);
        e.glyph(12, c, 205, 2);
        e.glyph(20, c, 205, 2);
    }
    for (int r = 2; r <= 19; ++r) {
        e.glyph(r, 22, 186, 2);
        e.glyph(r, 55, 186, 2);
    }
    e.glyph(1, 22, 201, 2);
    e.glyph(1, 55, 187, 2);
    // The ends of row 12 hold 186 from the loop above, so these two must come after it to replace
    // them.
    e.glyph(12, 22, 204, 2);
    e.glyph(12, 55, 185, 2);
    e.glyph(20, 22, 200, 2);
    e.glyph(20, 55, 188, 2);
    e.text(2, 34, "Time:", 15);
    e.text(2, 40, "00:00:00", 2);
    e.text(4, 28, "Planes shot:", 15);
    // The label's twelve characters fill columns 28 to 39, and the count starts in column 39 too.
    // The blank in front of a number such as " 0 " therefore wipes the label's colon, which
    // happens only if the count is written second.
    e.text(4, 39, count, 2);
    e.text(6, 31, "Hiscore:", 15);
    e.text(6, 39, hiscore, 2);
    e.text(10, 32, "Armour:", 15);
    e.box(309, 142, 411, 162, 15, false);
    // The full bar leaves one blank pixel line inside the outline above (y 143) and below (y 161),
    // but touches it at the left and right: 310 follows 309, and 410 comes before 411.
    e.box(310, 144, 410, 160, 2, true);
    e.text(13, 25, "<P>ause   <Esc> Quit", 2);
    e.text(15, 25, "<R>estart", 2);
    e.sprite(kGunSprite, 20, 20, 72, 312);
    return e;
}

// Says what one cell shows, for a failure message. readRow names the character; the colour is the
// first non-zero attribute from the top left, and both loops stop once it is found.
std::string cellInWords(const std::vector<std::uint8_t>& px, int row, int col) {
    const std::string ch = readRow(px, row, col, col);
    int colour = 0;
    for (int y = 0; y < kCellHeight && !colour; ++y)
        for (int x = 0; x < kCellWidth && !colour; ++x)
            colour = px[((row - 1) * kCellHeight + y) * kScreenWidth + (col - 1) * kCellWidth + x];
    if (ch == " ") return "a blank cell";
    char b[64];
    if (ch == "?") {
        std::snprintf(b, sizeof b, "pixels that are no glyph (first colour %d)", colour);
        return b;
    }
    // Goes through unsigned char, as a frame character such as 205 would print as a negative
    // number where char is signed.
    std::snprintf(b, sizeof b, "character %d in colour %d", static_cast<unsigned char>(ch[0]), colour);
    return b;
}

// The first pixel that differs, in words: its cell, what should stand there
// and what does.
std::string firstPixelDifference(const std::vector<std::uint8_t>& want, const std::vector<std::uint8_t>& got) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t i = std::size_t(y) * kScreenWidth + x;
            if (want[i] == got[i]) continue;
            // Cells count from 1: pixel (309, 142), the corner of the armour bar's outline, is in
            // row 142 / 16 + 1 = 9, column 309 / 8 + 1 = 39.
            const int row = y / kCellHeight + 1, col = x / kCellWidth + 1;
            char b[160];
            std::snprintf(b, sizeof b, "pixel (%d, %d) is attribute %d, not %d; row %d, column %d should show ", x, y,
                          got[i], want[i], row, col);
            return b + cellInWords(want, row, col) + " and shows " + cellInWords(got, row, col);
        }
    return {};
}

struct PanelCase {
    const char* name;
    std::int16_t planesShot;
    // The file's bytes as they stand: a line with the number, then a line with the name, which may
    // be empty.
    const char* hiscoreFile;
    bool leftovers;  // the screen holds the last game's things before the game start
    // The exact text on the screen with its blanks: one in front, where a minus sign would go, and
    // one behind.
    const char* count;
    const char* hiscore;
};

const PanelCase kPanelCases[] = {
    {"first game", 0, " 0 \r\n\r\n", false, " 0 ", " 0 "},
    {"twelve shot, hiscore 7", 12, " 7 \r\nEva\r\n", false, " 12 ", " 7 "},
    {"after a game over screen", 3, " 3 \r\nEva\r\n", true, " 3 ", " 3 "},
    {"negative hiscore", 0, "-1\r\nX\r\n", false, " 0 ", "-1 "},
};

TEST_F(Reference, ThePlayScreenAndPanelOfAGameStart) {
    for (const PanelCase& c : kPanelCases) {
        SCOPED_TRACE(c.name);
        writeFile(g.hiscorePath, c.hiscoreFile);
        // All the cases run on one g, so what the case before may have changed is set again here.
        g.s.planesShot = c.planesShot;
        g.s.planeTick = 0.0f;
        g.s.bombRow = 0;
        g.s.shotRow = 0;
        if (c.leftovers) {
            // None of this is in the expected picture, so the case passes only if the text, the
            // lone character and the filled block at the bottom are gone after the game start and
            // its first pass.
            con.clearScreen();
            con.setColour(2);
            con.printLine("You shot down 3 planes.");
            con.locate(10, 5);
            con.printLine("\xCE");
            con.fillBox(0, 400, 639, 479, 7);
        }
        gameStart(g);
        ASSERT_TRUE(mainLoopPass(g));
        const std::string diff = firstPixelDifference(playScreen(c.count, c.hiscore).px, con.screen().pixels());
        EXPECT_TRUE(diff.empty()) << "the play screen differs: " << diff;
        // The next game starts from a screen like the one before it.
        con.clearScreen();
    }
}

// Code page 437 of the texts' three Swedish letters.
std::string cp437(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Each of these letters is two bytes in UTF-8 and one in the code page, hence the second
        // ++i: "är" goes from three bytes to two. On the last byte substr gives a shorter piece,
        // which matches none of them.
        if (utf8.substr(i, 2) == "ä") out += '\x84', ++i;
        else if (utf8.substr(i, 2) == "å") out += '\x86', ++i;
        else if (utf8.substr(i, 2) == "ö") out += '\x94', ++i;
        else out += utf8[i];
    }
    return out;
}

// One string for each screen row, so the break between "atom-" and "bomber" is part of what is
// checked. cp437 converts the strings before the comparison.
const char* const kStory[] = {
    "Det är år 1998 och Ryssland har skickat iväg plan för att fälla atom-",
    "bomber över Sveriges huvudstad Strängnäs.",
    "Du har blivit kallad för att skjuta ned så många plan som möjligt.",
};
const char* const kMissionQuestion = "Hela Sveriges öde ligger i dina händer, åtar du dig detta uppdrag?";

// The machine, remembering the title row of every graphics picture shown.
class TitleWatch : public HeadlessPlatform {
public:
    void present(const Picture& picture) override {
        HeadlessPlatform::present(picture);
        if (picture.kind != ScreenKind::Graphics) return;
        std::vector<std::uint8_t> px(picture.pixels, picture.pixels + kScreenWidth * kScreenHeight);
        // Columns 32 to 47 are 16 cells, the full length of each title text; VINDKAMPEN has three
        // blanks on either side.
        const std::string row = readRow(px, 5, 32, 47);
        // A blank row, or the text noted last, is passed over, so a title presented many times in
        // a row counts once.
        if (trimmed(row).empty() || (!texts.empty() && texts.back() == row)) return;
        texts.push_back(row);
        int colour = 0;
        // The same cells in pixels: row 5 is y 64 to 79, columns 32 to 47 are x 248 to 383. The
        // first lit pixel gives the colour.
        for (int y = 64; y < 80 && !colour; ++y)
            for (int x = 248; x < 384 && !colour; ++x) colour = px[y * kScreenWidth + x];
        colours.push_back(colour);
    }
    std::vector<std::string> texts;
    std::vector<int> colours;
};

TEST(TitleAndStory, TheTextsReadAsWritten) {
    TempDir dir;
    TitleWatch machine;
    Console con(machine);
    Game g(con);
    g.hiscorePath = dir.path() / "vind.hi";
    std::vector<std::string> rows;
    std::vector<int> colours;
    int waits = 0;
    // Counts the program's waits for input. The first gets a key that leaves the title; at the
    // second the story is on the screen and is read before the answer N is typed. Later waits get
    // nothing.
    machine.onIdle = [&] {
        if (++waits == 1) machine.typeWhenIdle("k");
        if (waits != 2) return;
        for (int r = 1; r <= 6; ++r) {
            rows.push_back(trimmed(readRow(con.screen(), r)));
            colours.push_back(con.screen().cell(r, 1).attr);
        }
        machine.typeTextWhenIdle("N\r");
    };
    const auto end = endOf([&] { runProgram(g); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(machine.texts, (std::vector<std::string>{"Nordljus Studios", "Proudly Presents", "   VINDKAMPEN   "}))
        << "the three title texts, in row 5 from column 32";
    EXPECT_EQ(machine.colours, (std::vector<int>{2, 2, 2})) << "the title texts are written in attribute 2";
    ASSERT_EQ(rows.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i], cp437(kStory[i])) << "story line " << i + 1;
    EXPECT_EQ(rows[3], "") << "row 4 stays empty";
    EXPECT_EQ(rows[4], cp437(kMissionQuestion)) << "the mission question in row 5";
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(colours[i], 7) << "row " << i + 1 << " in light grey";
    EXPECT_EQ(con.textScreenUtf8(), "Traitor!\n");
}

// The other last words, each on the text screen's first row.
TEST(TitleAndStory, TheLastWords) {
    struct Case {
        const char* name;
        // One entry is typed at each wait for input, in order; after the last, nothing more is
        // typed.
        std::vector<std::string> answers;
        bool fiveHits;
        const char* words;
    };
    // Both cases leave the title with k and take on the mission with a bare Enter. The third
    // answer of the first case confirms the quit that Escape asks for.
    const Case cases[] = {
        {"quit", {"k", "\r", "y\r"}, false, "Thank you for playing VINDKAMPEN."},
        {"lost mission", {"k", "\r"}, true, "You have failed your mission and Sweden now belongs to Russia..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        HeadlessPlatform machine;
        Console con(machine);
        Game g(con);
        g.hiscorePath = dir.path() / "vind.hi";
        writeFile(g.hiscorePath, " 0 \r\n\r\n");
        std::size_t next = 0;
        machine.onIdle = [&] {
            if (next < c.answers.size()) machine.typeTextWhenIdle(c.answers[next++]);
        };
        int passes = 0;
        g.afterPass = [&](Game& game) {
            if (++passes == 10 && !c.fiveHits) machine.press("\x1b");
            // bombRow 0 means no bomb is falling, so each time one has ended the next is set up
            // over the gun, until the mission is lost.
            if (c.fiveHits && game.s.bombRow == 0) {
                // A bomb over the gun, about to step into row 19.
                game.s.bombRow = 18;
                game.s.bombCol = game.s.gunCol;
                game.s.bombTick = 129;
                game.s.planeCol = 1;
            }
        };
        const auto end = endOf([&] { runProgram(g); });
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(con.textScreenUtf8(), std::string(c.words) + "\n");
        EXPECT_EQ(con.screen().cell(1, 1).attr, 7);
    }
}

}  // namespace
}  // namespace vk::test
