// Draws the page's icon (the manifest's, for a phone's home screen): the
// game's own gun sprite, made the way the game makes it, as an SVG of one
// square per pixel on a dark square. Built with emscripten and run by node
// while the page is built, so the browser build needs no image library.
//
//   node web_icon.js OUT.svg
#include <cstdio>
#include <string>

#include "tools/gun_square.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_icon OUT.svg\n");
        return 2;
    }
    const vk::icon::GunSquare square = vk::icon::gunSquare();
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">"
        "<rect width=\"16\" height=\"16\" fill=\"#000\"/>";
    for (int y = 0; y < vk::icon::kSquare; ++y) {
        for (int x = 0; x < vk::icon::kSquare; ++x) {
            const int attribute = square[static_cast<std::size_t>(y * vk::icon::kSquare + x)];
            if (attribute == 0) continue;
            const vk::Rgb6 c = vk::kDefaultPalette[static_cast<std::size_t>(attribute)];
            char rect[96];
            std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"/>",
                          x, y, vk::level8(c.r), vk::level8(c.g), vk::level8(c.b));
            svg += rect;
        }
    }
    svg += "</svg>\n";
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "web_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
