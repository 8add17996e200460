// Draws the desktop icon: the game's own gun sprite, made the way the game
// makes it, on a dark square, scaled up by a whole number so that its
// pixels stay sharp. The sprite's visible 12 x 12 pixels stand in a 16 x 16
// square with a border of 2; an icon of SIZE pixels (a multiple of 16: 16,
// 32, 48, 64, 128, 256 for the desktop's icon themes) shows each of those
// pixels as SIZE / 16 square.
//
//   make_icon OUT.png [SIZE]      SIZE 64 when left out
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/png/png_file.h"
#include "tools/gun_square.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[2]) : 64;
    if (argc < 2 || argc > 3 || size < 16 || size > 1024 || size % 16 != 0) {
        std::fprintf(stderr, "usage: make_icon OUT.png [SIZE]   (SIZE a multiple of 16, 16..1024)\n");
        return 2;
    }
    const vk::icon::GunSquare pixels = vk::icon::gunSquare();
    constexpr int square = vk::icon::kSquare;
    vk::Picture picture;
    picture.kind = vk::ScreenKind::Graphics;
    picture.width = square;
    picture.height = square;
    picture.pixels = pixels.data();
    picture.palette = vk::kDefaultPalette;
    const std::string error = vk::writePng(argv[1], picture, size / square);
    if (!error.empty()) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
