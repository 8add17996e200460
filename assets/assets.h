// The four sprite images and the play screen with its panel.
#pragma once

#include "console/draw.h"

namespace vk {

struct Game;

struct Sprites {
    SpriteImage gunSprite;
    SpriteImage explosion1;
    SpriteImage explosion2;
    SpriteImage explosion3;
};

// Draws each image on the blank graphics screen, captures it and clears the
// screen again; leaves the cursor at (1, 1) and colour 9.
void makeSprites(Game& g);
// Sets a new game's fields, draws the play screen and panel, sets the game
// clock to "00:00:00"; leaves colour 2.
void startGame(Game& g);

// The panel's armour bar.
constexpr int kBarLeft = 310, kBarTop = 144, kBarBottom = 160;

}  // namespace vk
