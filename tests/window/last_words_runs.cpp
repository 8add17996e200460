// The runs of the closed-output test, worked out beforehand on the headless
// platform: the game started at a fixed time of day plays the same game
// every time when no key is pressed during it (the time of day seeds the
// plane, and all game timing is counting). So a time of day picks the game:
// one where the gun, left standing, is hit five times early on and the
// mission is lost, and one where it is hit at most twice in the minute and
// the game-over screen comes. Prints them, "lost H M S HUNDREDTHS" and
// "survived H M S HUNDREDTHS", with the game-clock moment of the fifth hit;
// writes the pictures the window must show at those ends:
//
//   game_over.ppm  the game-over screen with the play-again question
//   farewell.ppm   the farewell after "n", the same as after a quit
//   failed.ppm     the last words of the lost mission
//
// Only one of the two games is looked for when it is named.
//
//   last_words_runs HISCORE-FILE DIRECTORY [lost|survived]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace {

using namespace vk;

// A picture as the bytes of a PPM file, in the palette's colours.
std::string ppm(const Picture& picture) {
    std::string bytes = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const Rgb6 c = picture.palette[picture.pixels[i] & 15];
        bytes += static_cast<char>(level8(c.r));
        bytes += static_cast<char>(level8(c.g));
        bytes += static_cast<char>(level8(c.b));
    }
    return bytes;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

struct Run {
    bool lost = false;
    Micros fifthHit = 0;   // game clock, for a lost mission
    int hits = 0;          // by the end
    std::string lastWords; // the text screen at the end
    std::string gameOver;  // the play-again question, when it came, as a PPM file
    std::string last;      // the last picture
};

// A game that can be neither of the two wanted: a third hit, and no lost
// mission wanted or none early enough.
struct NeitherGame {};
constexpr Micros kLostBy = 20'000'000;

// The program from its start: Space at the title, "j" at the briefing, no
// key in the game, "n" at the play-again question. Without the pictures
// (while looking for the games) it runs several times faster, and a game
// that can be neither of the wanted ones is given up at once.
Run play(const std::filesystem::path& hiscore, TimeOfDay t, bool pictures, bool lostWanted = true) {
    HeadlessPlatform platform(t);
    platform.keepPictures = pictures;
    Console con(platform);
    Game g(con);
    g.hiscorePath = hiscore;
    Run run;
    int waits = 0;
    Micros gameStart = 0;
    platform.onIdle = [&] {
        switch (waits++) {
            case 0: platform.typeWhenIdle(" "); break;
            case 1: platform.typeTextWhenIdle("j\r"); break;
            case 2:
                con.present();
                if (pictures) run.gameOver = ppm(platform.lastPicture());
                platform.typeTextWhenIdle("n\r");
                break;
            default: platform.requestStop(StopRequest::WindowClosed); break;
        }
    };
    std::int16_t armour = -1;
    g.afterPass = [&](Game& game) {
        if (armour < 0) gameStart = platform.time();
        if (armour >= 0 && game.s.armour < armour && ++run.hits == 5) run.fifthHit = platform.time() - gameStart;
        armour = game.s.armour;
        if (!pictures && run.hits >= 3 && (!lostWanted || platform.time() - gameStart >= kLostBy)) throw NeitherGame{};
    };
    ProgramEnd end;
    try {
        end = runToTheEnd(g);
    } catch (const NeitherGame&) {
        return run;
    }
    con.present();
    if (pictures) run.last = ppm(platform.lastPicture());
    run.lastWords = con.textScreenUtf8();
    // The fifth hit ends the game inside its pass, before afterPass.
    if (end.kind == EndKind::Normal && run.lastWords.find("failed your mission") != std::string::npos) {
        run.lost = true;
        run.hits = 5;
        run.fifthHit = platform.time() - gameStart;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc == 4 ? argv[3] : "";
    if ((argc != 3 && argc != 4) || (argc == 4 && only != "lost" && only != "survived")) {
        std::fprintf(stderr, "usage: last_words_runs HISCORE-FILE DIRECTORY [lost|survived]\n");
        return 64;
    }
    const bool wantLost = only != "survived", wantSurvived = only != "lost";
    const std::filesystem::path dir = argv[2];
    std::optional<TimeOfDay> lost, survived;
    Run lostRun, survivedRun;
    // The fifth hit within the first 20 s of the minute: a window that runs
    // the passes at half speed still loses the mission before the minute.
    for (int i = 0; i < 6000 && !((lost || !wantLost) && (survived || !wantSurvived)); ++i) {
        const TimeOfDay t{12, i / 100 % 60, i % 60, i * 7 % 100};
        const Run run = play(argv[1], t, false, wantLost && !lost);
        if (std::getenv("VK_LAST_WORDS_TRACE"))
            std::fprintf(stderr, "%d:%d:%d.%d lost %d hits %d fifth %lld\n", t.hours, t.minutes, t.seconds, t.hundredths,
                         run.lost, run.hits, static_cast<long long>(run.fifthHit / 1000));
        if (!lost && run.lost && run.fifthHit < kLostBy) {
            lost = t;
            lostRun = run;
        }
        if (!survived && !run.lost && run.hits <= 2 && run.lastWords == "Thank you for playing VINDKAMPEN.\n") {
            survived = t;
            survivedRun = run;
        }
    }
    if ((wantLost && !lost) || (wantSurvived && !survived)) {
        std::fprintf(stderr, "last_words_runs: no time of day gives the games\n");
        return 1;
    }
    // The games once more, with their pictures.
    if (wantLost) {
        lostRun = play(argv[1], *lost, true);
        if (!writeFile(dir / "failed.ppm", lostRun.last)) {
            std::fprintf(stderr, "last_words_runs: cannot write the pictures in %s\n", dir.c_str());
            return 1;
        }
        std::printf("lost %d %d %d %d fifth hit at %lld ms\n", lost->hours, lost->minutes, lost->seconds,
                    lost->hundredths, static_cast<long long>(lostRun.fifthHit / 1000));
    }
    if (wantSurvived) {
        survivedRun = play(argv[1], *survived, true);
        if (!writeFile(dir / "game_over.ppm", survivedRun.gameOver) ||
            !writeFile(dir / "farewell.ppm", survivedRun.last)) {
            std::fprintf(stderr, "last_words_runs: cannot write the pictures in %s\n", dir.c_str());
            return 1;
        }
        std::printf("survived %d %d %d %d hits %d\n", survived->hours, survived->minutes, survived->seconds,
                    survived->hundredths, survivedRun.hits);
    }
    return 0;
}
