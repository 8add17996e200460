// What the real game should show, from the same program run on the headless
// platform: the window tests drive the game in a real window and compare
// its screenshots with these pictures. One PPM file per moment, one pixel
// per picture pixel (the text screen 640 x 400), in the palette's colours:
//
//   title.ppm     the title's last text, faded in, waiting for a key
//   briefing.ppm  the story and the mission question, waiting for the answer
//   game.ppm      the play screen after the first main-loop pass
//   pause.ppm     the pause text in the panel
//   quit.ppm      the quit question in the panel, before an answer
//
// The hiscore file is the one the game reads; the time of day that seeds the
// plane does not matter, the tests look only at the panel.
//
//   game_pictures HISCORE-FILE DIRECTORY
#include <cstdio>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/png/png_file.h"

namespace {

using namespace vk;

bool writePpm(const std::filesystem::path& path, const Picture& picture) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const Rgb6 c = picture.palette[picture.pixels[i] & 15];
        const unsigned char rgb[3] = {to8Bit(c.r), to8Bit(c.g), to8Bit(c.b)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

// The moments, in the order the run reaches them.
enum class Step { Title, Briefing, FirstPass, Pause, AfterPause, Quit, AfterQuit, Farewell, Done };

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: game_pictures HISCORE-FILE DIRECTORY\n");
        return 64;
    }
    const std::filesystem::path dir = argv[2];
    HeadlessPlatform platform;
    Console con(platform);
    Game g(con);
    g.hiscorePath = argv[1];

    bool ok = true;
    const auto save = [&](const char* name) {
        con.present();
        if (!writePpm(dir / name, platform.lastPicture())) {
            std::fprintf(stderr, "game_pictures: cannot write %s\n", (dir / name).c_str());
            ok = false;
        }
    };
    Step step = Step::Title;
    // The waits for a key: the title, the briefing, the pause, the quit
    // question twice.
    platform.onIdle = [&] {
        switch (step) {
            case Step::Title: save("title.ppm"); platform.typeWhenIdle(" "); step = Step::Briefing; break;
            case Step::Briefing: save("briefing.ppm"); platform.typeTextWhenIdle("j\r"); step = Step::FirstPass; break;
            case Step::Pause: save("pause.ppm"); platform.typeWhenIdle(" "); step = Step::AfterPause; break;
            case Step::Quit: save("quit.ppm"); platform.typeTextWhenIdle("n\r"); step = Step::AfterQuit; break;
            case Step::Farewell: platform.typeTextWhenIdle("y\r"); step = Step::Done; break;
            default: platform.requestStop(StopRequest::WindowClosed); break;
        }
    };
    // The keys of the main loop, one pass after another.
    g.afterPass = [&](Game&) {
        switch (step) {
            case Step::FirstPass: save("game.ppm"); platform.press("p"); step = Step::Pause; break;
            case Step::AfterPause: platform.press(keys::ch(keys::kEsc)); step = Step::Quit; break;
            case Step::AfterQuit: platform.press(keys::ch(keys::kEsc)); step = Step::Farewell; break;
            default: break;
        }
    };
    try {
        runProgram(g);
    } catch (const ProgramEnd& end) {
        const std::string text = con.textScreenUtf8();
        if (step != Step::Done || end.kind != EndKind::Normal || text != "Thank you for playing VINDKAMPEN.\n") {
            std::fprintf(stderr, "game_pictures: the run ended unexpectedly: %s", text.c_str());
            return 1;
        }
    }
    return ok ? 0 : 1;
}
