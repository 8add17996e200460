// Draws the Windows program's icon: the game's own gun sprite, made the way
// the game makes it, as an .ico file of several sizes for Explorer, the
// taskbar and the window's title bar.
//
// Each size is the sprite's visible 12 x 12 pixels centred in a 16 x 16
// square and scaled up by a whole number, so the pixels stay sharp. The
// sprite's colour 0 is what exclusive-or drawing leaves alone: it is the
// icon's transparent background. Each image is stored as a 32-bit BMP with
// its alpha and the 1-bit mask older Windows looks at, which every Windows
// since XP reads; no PNG library is needed.
//
//   windows_icon OUT.ico
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gun_square.h"

namespace {

constexpr int kCell = vk::icon::kSquare;  // the sprite's square, before scaling
constexpr int kSizes[] = {16, 32, 48, 64, 256};  // whole multiples of kCell

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The 16 x 16 square: the palette index of each pixel, or -1 where it is
// transparent.
using Square = std::vector<int>;

Square transparentSquare(const vk::icon::GunSquare& gun) {
    Square square(kCell * kCell, -1);
    for (std::size_t k = 0; k < gun.size(); ++k)
        if (gun[k] != 0) square[k] = gun[k];
    return square;
}

// One icon image, a BMP without its file header: the header, the colour
// pixels bottom row first as blue, green, red, alpha, then the mask (1 for
// transparent), each row padded to 32 bits.
std::string bmpImage(const Square& square, int size, const vk::Palette& palette) {
    const int scale = size / kCell;
    std::string out;
    const unsigned maskRow = ((size + 31) / 32) * 4;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));  // colour and mask together
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // no compression
    put32(out, static_cast<std::uint32_t>(size * size * 4 + maskRow * size));
    for (int k = 0; k < 4; ++k) put32(out, 0);
    const auto at = [&](int x, int y) { return square[(y / scale) * kCell + x / scale]; };
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const int attribute = at(x, y);
            if (attribute < 0) {
                put32(out, 0);
                continue;
            }
            const vk::Rgb6 c = palette[static_cast<std::size_t>(attribute)];
            out += static_cast<char>(vk::level8(c.b));
            out += static_cast<char>(vk::level8(c.g));
            out += static_cast<char>(vk::level8(c.r));
            out += static_cast<char>(0xFF);
        }
    for (int y = size - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int x = 0; x < size; ++x)
            if (at(x, y) < 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        out += row;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_icon OUT.ico\n");
        return 2;
    }
    const Square square = transparentSquare(vk::icon::gunSquare());

    std::vector<std::string> images;
    for (const int size : kSizes) images.push_back(bmpImage(square, size, vk::kDefaultPalette));

    // The directory: a header, one entry per image, then the images.
    std::string ico;
    put16(ico, 0);
    put16(ico, 1);  // an icon, not a cursor
    put16(ico, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        const int size = kSizes[k];
        ico += static_cast<char>(size >= 256 ? 0 : size);  // 0 stands for 256
        ico += static_cast<char>(size >= 256 ? 0 : size);
        ico += '\0';  // not a palette image
        ico += '\0';
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, static_cast<std::uint32_t>(images[k].size()));
        put32(ico, offset);
        offset += static_cast<std::uint32_t>(images[k].size());
    }
    for (const std::string& image : images) ico += image;

    std::FILE* f = std::fopen(argv[1], "wb");
    bool written = f && std::fwrite(ico.data(), 1, ico.size(), f) == ico.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "windows_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
