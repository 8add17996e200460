// A game on the headless platform, with the graphics screen open and the
// sprite images made: the starting point of the game's tests.
#pragma once

#include <gtest/gtest.h>


#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk::test {

class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        // Every game start reads the hiscore file: a fresh one, count 0.
        g.hiscorePath = hiscoreDir.path() / "vind.hi";
        writeFile(g.hiscorePath, " 0 \r\n\r\n");
        con.openGraphicsScreen();
        makeSprites(g);
    }

    // The character in a cell of the graphics screen.
    char at(int row, int column) const { return readRow(con.screen(), row, column, column)[0]; }

    TempDir hiscoreDir;
    HeadlessPlatform platform;
    Console con{platform};
    Game g{con};
};

}  // namespace vk::test
