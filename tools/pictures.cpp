// Renders the README's pictures from a real run of the program on the
// headless platform: the title, the briefing, a game with an explosion, and
// the game-over screen.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "platform/png/png_file.h"
#include "tools/scripted_player.h"

namespace {

using namespace vk;

// Keeps every picture and lets the tool look at each as it is shown.
class Camera : public HeadlessPlatform {
public:
    Camera() : HeadlessPlatform({21, 45, 10, 37}) {}
    void present(const Picture& picture) override {
        HeadlessPlatform::present(picture);
        if (watch) watch(lastPicture());
    }
    std::function<void(const Picture&)> watch;
};

bool save(const std::filesystem::path& dir, const char* name, const Picture& picture) {
    const std::string error = writePng((dir / name).string(), picture);
    if (!error.empty()) std::fprintf(stderr, "pictures: %s: %s\n", name, error.c_str());
    else std::printf("%s\n", (dir / name).c_str());
    return error.empty();
}

// An explosion frame lies over the playfield: attribute 4 left of the panel.
bool explosionShows(const Picture& p) {
    for (int y = 16; y < 340; ++y)
        for (int x = 0; x < 168; ++x)
            if (p.pixels[y * p.width + x] == 4) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::filesystem::path hiscore = std::filesystem::temp_directory_path() / "vindkampen-pictures.hi";
    std::ofstream(hiscore, std::ios::binary) << " 3 \r\nEva\r\n";

    Camera camera;
    Console con(camera);
    Game g(con);
    g.hiscorePath = hiscore;
    bool ok = true;
    int waits = 0, explosions = 0;
    bool inExplosion = false;
    camera.onIdle = [&] {
        switch (++waits) {
            case 1: ok &= save(dir, "title.png", camera.lastPicture()); camera.typeWhenIdle(" "); break;
            case 2: ok &= save(dir, "briefing.png", camera.lastPicture()); camera.typeTextWhenIdle("j\r"); break;
            case 3: camera.typeTextWhenIdle("Ace\r"); break;
            case 4: ok &= save(dir, "game-over.png", camera.lastPicture()); camera.typeTextWhenIdle("n\r"); break;
            default: camera.requestStop(StopRequest::WindowClosed);
        }
    };
    camera.watch = [&](const Picture& p) {
        if (p.kind != ScreenKind::Graphics || waits != 2) return;
        const bool shows = explosionShows(p);
        // The fifth explosion, so the panel has something to count.
        if (shows && !inExplosion && ++explosions == 5) ok &= save(dir, "game.png", p);
        inExplosion = shows;
    };
    long pass = 0;
    g.afterPass = [&](Game& game) { scriptedPlayer(game, camera, ++pass); };
    try {
        runProgram(g);
    } catch (const ProgramEnd& end) {
        if (waits < 4)
            std::fprintf(stderr, "pictures: the program ended early (%d, %s): %s", int(end.kind), end.message.c_str(),
                         con.textScreenUtf8().c_str());
    }
    std::filesystem::remove(hiscore);
    if (waits < 4 || explosions < 5) {
        std::fprintf(stderr, "pictures: the run ended before every picture was taken\n");
        return 1;
    }
    return ok ? 0 : 1;
}
