// Draws the desktop icon: the game's own gun sprite, made the way the game
// makes it, on a transparent-looking dark square, scaled up.
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/png/png_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.png\n");
        return 2;
    }
    vk::HeadlessPlatform platform;
    vk::Console console(platform);
    vk::Game game(console);
    console.openGraphicsScreen();
    vk::makeSprites(game);
    // The gun's visible pixels are its top-left 12 x 12; centre them in 16 x 16.
    constexpr int size = 16;
    std::vector<std::uint8_t> pixels(size * size, 0);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) pixels[(j + 2) * size + i + 2] = game.sprites.gunSprite.at(i, j);
    vk::Picture picture;
    picture.kind = vk::ScreenKind::Graphics;
    picture.width = size;
    picture.height = size;
    picture.pixels = pixels.data();
    picture.palette = vk::kDefaultPalette;
    const std::string error = vk::writePng(argv[1], picture, 4);
    if (!error.empty()) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
