// A window smoke probe: the console over the real SDL window. It draws a
// recognisable picture, writes the picture it meant to show (as a PPM file,
// one pixel per pixel) for the test to compare with a screenshot, then
// prints every key text it receives as hex, one per line, until F12, a stop
// request or the time limit.
//
//   window_probe EXPECTED.ppm [--text] [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "platform/sdl/sdl_platform.h"

namespace {

bool writePpm(const char* path, const vk::Picture& picture) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const vk::Rgb6 c = picture.palette[picture.pixels[i] & 15];
        const unsigned char rgb[3] = {vk::level8(c.r), vk::level8(c.g), vk::level8(c.b)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

void drawGraphics(vk::Console& c) {
    c.openGraphicsScreen();
    // A red box with a white frame at pixels (40, 32)..(199, 111), and the
    // name in yellow at row 10, column 31 (pixels 240..319, 144..159).
    c.fillBox(40, 32, 199, 111, 4);
    c.drawBox(40, 32, 199, 111, 15);
    c.setColour(14);
    c.locate(10, 31);
    c.printInline("VINDKAMPEN");
    c.setColour(9);
    c.locate(30, 1);
    c.printInline("bottom row");
}

void drawText(vk::Console& c) {
    c.enterTextMode();
    c.printLine("VINDKAMPEN text screen");
    c.locate(25, 71);
    c.printInline("bottom row");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s EXPECTED.ppm [--text] [SECONDS]\n", argv[0]);
        return 64;
    }
    bool text = false;
    double seconds = 20;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0) text = true;
        else seconds = std::atof(argv[i]);
    }
    try {
        vk::SdlPlatform platform("VINDKAMPEN");
        vk::Console console(platform);
        text ? drawText(console) : drawGraphics(console);
        console.present();
        if (!writePpm(argv[1], console.screen().picture())) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        const vk::Micros deadline = platform.now() + static_cast<vk::Micros>(seconds * 1e6);
        for (;;) {
            const std::string k = console.pollKey();
            if (!k.empty()) {
                for (unsigned char ch : k) std::printf("%02x", ch);
                std::printf("\n");
                std::fflush(stdout);
                if (k == vk::keys::scan(vk::keys::kF12)) return 0;
                continue;
            }
            if (platform.now() > deadline) {
                std::printf("timeout\n");
                return 2;
            }
            console.present();
            platform.waitForInput(platform.now() + vk::kIdlePoll);
        }
    } catch (const vk::ProgramEnd& end) {
        std::printf("stop %d\n", end.status);
        return end.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_probe: %s\n", e.what());
        return 1;
    }
}
