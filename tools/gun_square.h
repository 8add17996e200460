// The game's icon, wherever it is drawn (the desktop's PNGs, the Windows
// .ico, the page's SVG): the gun sprite, made the way the game makes it,
// its visible 12 x 12 pixels standing in a 16 x 16 square with a border of
// 2. Each tool scales the square up by whole numbers, so the pixels stay
// sharp, and decides what attribute 0 (the sprite's background) becomes.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace vk::icon {

constexpr int kSquare = 16;
constexpr int kMargin = 2;
constexpr int kVisible = 12;

// The attributes 0..15 of the square, row by row.
using GunSquare = std::array<std::uint8_t, kSquare * kSquare>;

inline GunSquare gunSquare() {
    HeadlessPlatform platform;
    Console console(platform);
    Game game(console);
    console.openGraphicsScreen();
    makeSprites(game);
    GunSquare square{};
    for (int j = 0; j < kVisible; ++j)
        for (int i = 0; i < kVisible; ++i)
            square[static_cast<std::size_t>((j + kMargin) * kSquare + i + kMargin)] =
                static_cast<std::uint8_t>(game.sprites.gunSprite.at(i, j) & 15);
    return square;
}

}  // namespace vk::icon
