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
//   digits.ppm    "0123456789" in the clock's colour from row 1, column 1,
//                 for reading the clock off the window
//   traitor.ppm   the last screen of a second run, the mission refused
//   shot.ppm      a third run: the play screen with the gun's shot in row
//                 17 of the gun's first column (10), for telling the shot
//                 from a bomb
//   name.ppm      a fourth run, from a hiscore of -1, which a count of 0
//                 beats: the game over, asking for the name
//   again.ppm     the same after an empty name: the play-again question
//   replay.ppm    the first pass of the game played again, the panel's
//                 hiscore the 0 just saved
//   armour-80.ppm, armour-60.ppm, armour-40.ppm, armour-20.ppm
//                 a fifth run: the play screen after one, two, three and
//                 four bombs on the gun, for the armour bar a window may
//                 show once the game has run a while
//
// The hiscore file is the one the game reads; the time of day that seeds the
// plane does not matter, the tests look only at the panel.
//
//   game_pictures HISCORE-FILE DIRECTORY
//
// And a picture as a window of some size should show it: centred, scaled
// by a whole number from twice its size on, otherwise as large as 4:3
// allows, every window pixel the picture pixel under its centre, black
// around. Prints where the picture went, "WIDTH HEIGHT X Y". A text-screen
// picture (640 x 400) fills the same 4:3 area as a graphics one.
//
//   game_pictures place PICTURE.ppm WIDTH HEIGHT OUT.ppm
//
// And the time of day to start the real game at (with the preloaded clock
// of fixed_clock.cpp, TZ=UTC) for a game whose plane keeps out of columns
// FIRST..LAST for its first SECONDS of play (calm_game.h): no bomb falls on
// a gun that stays below them meanwhile. Prints it in hundredths of a
// second since midnight, the clock's VK_FIXED_TIME.
//
//   game_pictures calm HISCORE-FILE FIRST LAST SECONDS
//
// And a whole game recorded headless, for a page to watch: a pilot that
// keeps out from under the bombs and fires at the plane, the name "Rör Ek"
// typed at the end, no second game.
//
//   game_pictures record HISCORE-FILE REPLAY-FILE
//
// And a replay played back headless: question.ppm, the first picture of the
// first question after the game's play (the name, the play-again question),
// and last.ppm, the last picture, as a page that watched it to its end
// shows it. Prints whether every checkpoint matched, and on a line each the
// count and the name (UTF-8) the replay says its game ended with.
//
//   game_pictures replay REPLAY-FILE DIRECTORY
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "game/game.h"
#include "calm_game.h"
#include "platform/headless/headless_platform.h"
#include "replay/playback.h"
#include "replay/recorder.h"
#include "support/screen_reader.h"

namespace {

using namespace vk;

bool writePpm(const std::filesystem::path& path, const Picture& picture) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const Rgb6 c = picture.palette[picture.pixels[i] & 15];
        const unsigned char rgb[3] = {level8(c.r), level8(c.g), level8(c.b)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
};
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
};

bool readPpm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0 || image.width > 4096 ||
        image.height > 4096)
        return false;
    image.pixels.resize(std::size_t(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size() * 3));
    return bool(in);
}

bool writePpm(const char* path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), std::streamsize(image.pixels.size() * 3));
    return bool(out);
}

int place(const char* from, int width, int height, const char* to) {
    Image picture;
    if (!readPpm(from, picture) || picture.width != 640) {
        std::fprintf(stderr, "game_pictures: %s is not a 640-pixel-wide PPM picture\n", from);
        return 1;
    }
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "game_pictures: no window of %d x %d\n", width, height);
        return 64;
    }
    // Worked out here afresh rather than taken from the window's scaler, so
    // that the test checks the window against an independent account of
    // where the picture belongs.
    int w = 0, h = 0;
    if (width >= 1280 && height >= 960) {
        const int s = std::min(width / 640, height / 480);
        w = 640 * s;
        h = 480 * s;
    } else if (width * 3 >= height * 4) {
        h = height;
        w = height * 4 / 3;
    } else {
        w = width;
        h = width * 3 / 4;
    }
    const int x0 = (width - w) / 2, y0 = (height - h) / 2;
    Image window{width, height, std::vector<Rgb>(std::size_t(width) * height)};
    for (int y = 0; y < h; ++y) {
        const long sy = (2L * y + 1) * picture.height / (2L * h);
        for (int x = 0; x < w; ++x) {
            const long sx = (2L * x + 1) * picture.width / (2L * w);
            window.pixels[std::size_t(y0 + y) * width + (x0 + x)] = picture.pixels[std::size_t(sy) * picture.width + sx];
        }
    }
    if (!writePpm(to, window)) {
        std::fprintf(stderr, "game_pictures: cannot write %s\n", to);
        return 1;
    }
    std::printf("%d %d %d %d\n", w, h, x0, y0);
    return 0;
}

int calm(const char* hiscore, int first, int last, int seconds) {
    const auto t = vk::test::calmGame(hiscore, first, last, seconds);
    if (!t) {
        std::fprintf(stderr, "game_pictures: no time of day on the list keeps the plane out of columns %d..%d for %d s\n",
                     first, last, seconds);
        return 1;
    }
    std::printf("%d\n", ((t->hours * 60 + t->minutes) * 60 + t->seconds) * 100 + t->hundredths);
    return 0;
}

// The moments, in the order the run reaches them.
int record(const char* hiscore, const char* out) {
    const std::string left = keys::scan(keys::kLeft), right = keys::scan(keys::kRight);
    HeadlessPlatform host;
    replay::Recorder recorder(host, VK_VERSION);
    std::string bytes;
    recorder.onGameEnded = [&](const replay::Replay& r, bool) { bytes = replay::encode(r); };
    Console con(recorder);
    Game g(con);
    g.hiscorePath = hiscore;
    long pass = 0;
    g.afterPass = [&](Game& game) {
        if (++pass % 11 != 0) return;
        const GameState& s = game.s;
        if (s.bombRow > 0 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2)
            host.press(s.bombCol > s.gunCol || s.gunCol > 17 ? left : right);
        else if (s.gunCol + 1 < s.planeCol) host.press(right);
        else if (s.gunCol > s.planeCol) host.press(left);
        else host.press(" ");
    };
    // The name is typed three seconds after its question, a key every
    // tenth of a second: the question stays on the screen a while for a
    // watcher to look at.
    bool naming = false;
    host.onIdle = [&] {
        const Screen& screen = con.screen();
        const std::string prompt = test::readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        if (prompt.find("play again") != std::string::npos) {
            host.typeTextWhenIdle("n\r");
        } else if (prompt.find("Name") != std::string::npos) {
            if (naming) return;
            naming = true;
            const std::string name = "R\x94r Ek\r";
            for (std::size_t i = 0; i < name.size(); ++i)
                host.pressAt(host.now() + 3'000'000 + Micros(i) * 100'000, std::string(1, name[i]));
        } else {
            host.typeTextWhenIdle("\r");
        }
    };
    recorder.attach(g);
    runToTheEnd(g);
    recorder.programEnded();
    std::ofstream file(out, std::ios::binary);
    file << bytes;
    if (bytes.empty() || !file.flush()) {
        std::fprintf(stderr, "game_pictures: no replay written to %s\n", out);
        return 1;
    }
    return 0;
}

// The host of a replay played back headless: the record's answers, and the
// pictures written where a watcher of the page looks at them.
class Watched final : public Platform {
public:
    Watched(replay::Playback& playback, std::filesystem::path dir) : playback_(playback), dir_(std::move(dir)) {}
    bool failed = false;

    void present(const Picture& picture) override {
        // The first picture of the first question after the game's play.
        if (asking_ && !asked_) {
            asked_ = true;
            failed |= !writePpm(dir_ / "question.ppm", picture);
        }
        last_ = picture;
        lastPixels_.assign(picture.pixels, picture.pixels + picture.width * picture.height);
        last_.pixels = lastPixels_.data();
    }
    bool writeLast() const { return writePpm(dir_ / "last.ppm", last_); }
    bool pacesFrames() const override { return playback_.pacesFrames(); }
    bool frameWanted() override { return playback_.frameWanted(); }
    void pump(Input& into) override { playback_.pump(into); }
    Looked look() override { return playback_.look(); }
    Micros now() override { return playback_.now(); }
    // The stalls the recorded host had, at their moments: the game's clock
    // jumps over them as it did.
    Micros timeLost(Micros moment, Micros late) override { return playback_.timeLost(moment, late); }
    TimeOfDay timeOfDay() override { return playback_.timeOfDay(); }
    void sleepUntil(Micros deadline) override { playback_.sleepUntil(deadline); }
    void waitForInput(Micros deadline) override { playback_.waitForInput(deadline); }
    void beep() override {}
    int keepFiles() override { return playback_.keepFiles(); }
    void readingKeys(KeyReading how) override {
        played_ |= how == KeyReading::Polling;
        asking_ = played_ && how == KeyReading::Line;
    }

private:
    replay::Playback& playback_;
    std::filesystem::path dir_;
    bool played_ = false, asking_ = false, asked_ = false;
    Picture last_{};
    std::vector<std::uint8_t> lastPixels_;
};

int replayed(const char* file, const std::filesystem::path& dir) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const replay::Decoded decoded = replay::decode(bytes);
    if (!decoded.replay) {
        std::fprintf(stderr, "game_pictures: %s: %s\n", file, decoded.error.message.c_str());
        return 2;
    }
    replay::Playback playback(*decoded.replay);
    Watched watched(playback, dir);
    Console con(watched);
    Game g(con);
    playback.attach(g);
    runToTheEnd(g);
    con.present();
    // The name (UTF-8) and the count the replay's game ended with.
    std::printf("%s\n%d\n%s\n", playback.matched() ? "every checkpoint matched" : "a checkpoint did not match",
                static_cast<int>(decoded.replay->count), utf8FromCp437(decoded.replay->name).c_str());
    if (watched.failed || !watched.writeLast()) {
        std::fprintf(stderr, "game_pictures: cannot write the pictures in %s\n", dir.c_str());
        return 1;
    }
    return playback.matched() ? 0 : 1;
}

enum class Step { Title, Briefing, FirstPass, Pause, AfterPause, Quit, AfterQuit, Farewell, Done };

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "place")
        return place(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (argc == 6 && std::string(argv[1]) == "calm")
        return calm(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc == 4 && std::string(argv[1]) == "replay") return replayed(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "record") return record(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: game_pictures HISCORE-FILE DIRECTORY\n"
                             "       game_pictures place PICTURE.ppm WIDTH HEIGHT OUT.ppm\n"
                             "       game_pictures calm HISCORE-FILE FIRST LAST SECONDS\n"
                             "       game_pictures record HISCORE-FILE REPLAY-FILE\n"
                             "       game_pictures replay REPLAY-FILE DIRECTORY\n");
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

    // A second run: the mission refused at the briefing.
    {
        HeadlessPlatform refusing;
        Console rc(refusing);
        Game rg(rc);
        rg.hiscorePath = argv[1];
        bool asked = false;
        refusing.onIdle = [&] {
            if (!asked) refusing.typeWhenIdle(" ");
            else refusing.typeTextWhenIdle("n\r");
            asked = true;
        };
        try {
            runProgram(rg);
        } catch (const ProgramEnd& end) {
            rc.present();
            if (end.kind != EndKind::Normal || rc.textScreenUtf8().find("Traitor!") == std::string::npos ||
                !writePpm(dir / "traitor.ppm", refusing.lastPicture())) {
                std::fprintf(stderr, "game_pictures: the refused mission did not end as it should\n");
                ok = false;
            }
        }
    }

    // A third run: Space on the first pass, the picture when the shot has
    // climbed to row 17.
    {
        HeadlessPlatform firing;
        Console fc(firing);
        Game fg(fc);
        fg.hiscorePath = argv[1];
        int waits = 0;
        firing.onIdle = [&] {
            if (waits++ == 0) firing.typeWhenIdle(" ");
            else firing.typeTextWhenIdle("j\r");
        };
        bool fired = false, saved = false;
        fg.afterPass = [&](Game& game) {
            if (!fired) {
                firing.press(" ");
                fired = true;
            } else if (!saved && game.s.shotRow == 17) {
                fc.present();
                saved = writePpm(dir / "shot.ppm", firing.lastPicture());
                firing.requestStop(StopRequest::WindowClosed);
            }
        };
        try {
            runProgram(fg);
        } catch (const ProgramEnd&) {
        }
        if (!saved) {
            std::fprintf(stderr, "game_pictures: the shot did not reach row 17\n");
            ok = false;
        }
    }

    // A fourth run: the first game's clock put on to its last seconds, the
    // hiscore beaten, an empty name, and another game.
    {
        const std::filesystem::path beaten = dir / "beaten.hi";
        if (std::FILE* f = std::fopen(beaten.c_str(), "wb")) {
            std::fputs("-1 \r\n\r\n", f);
            std::fclose(f);
        }
        HeadlessPlatform ending;
        Console ec(ending);
        Game eg(ec);
        eg.hiscorePath = beaten;
        enum class At { Title, Briefing, Playing, Name, Again, Replay, Done } at = At::Title;
        const auto keep = [&](const char* name) {
            ec.present();
            if (!writePpm(dir / name, ending.lastPicture())) ok = false;
        };
        ending.onIdle = [&] {
            switch (at) {
                case At::Title: ending.typeWhenIdle(" "); at = At::Briefing; break;
                case At::Briefing: ending.typeTextWhenIdle("\r"); at = At::Playing; break;
                case At::Name: keep("name.ppm"); ending.typeTextWhenIdle("\r"); at = At::Again; break;
                case At::Again: keep("again.ppm"); ending.typeTextWhenIdle("y\r"); at = At::Replay; break;
                default: ending.requestStop(StopRequest::WindowClosed); break;
            }
        };
        eg.afterPass = [&](Game& game) {
            if (at == At::Playing) {
                game.con.setClock("00:00:58");
                at = At::Name;
            } else if (at == At::Replay) {
                keep("replay.ppm");
                at = At::Done;
                ending.requestStop(StopRequest::WindowClosed);
            }
        };
        try {
            runProgram(eg);
        } catch (const ProgramEnd&) {
        }
        std::filesystem::remove(beaten);
        if (at != At::Done) {
            std::fprintf(stderr, "game_pictures: the game over with a beaten hiscore did not go as it should\n");
            ok = false;
        }
    }

    // A fifth run: on the first pass, bombs hit the gun one after another,
    // the picture after each but the last (which ends the mission).
    {
        HeadlessPlatform bombed;
        Console bc(bombed);
        Game bg(bc);
        bg.hiscorePath = argv[1];
        int waits = 0;
        bombed.onIdle = [&] {
            if (waits++ == 0) bombed.typeWhenIdle(" ");
            else bombed.typeTextWhenIdle("j\r");
        };
        int hits = 0;
        bg.afterPass = [&](Game& game) {
            if (hits > 0) return;
            for (const char* name : {"armour-80.ppm", "armour-60.ppm", "armour-40.ppm", "armour-20.ppm"}) {
                // The bomb just above the gun, as the game's own fall leaves it.
                game.s.bombRow = 19;
                game.s.bombCol = game.s.gunCol;
                gunHit(game);
                bc.present();
                if (writePpm(dir / name, bombed.lastPicture())) ++hits;
            }
            bombed.requestStop(StopRequest::WindowClosed);
        };
        try {
            runProgram(bg);
        } catch (const ProgramEnd&) {
        }
        if (hits != 4) {
            std::fprintf(stderr, "game_pictures: the armour bar after the bombs was not saved\n");
            ok = false;
        }
    }

    // The clock's digits, on a graphics screen of their own.
    HeadlessPlatform plain;
    Console digits(plain);
    digits.openGraphicsScreen();
    digits.setColour(2);
    digits.locate(1, 1);
    digits.printInline("0123456789");
    digits.present();
    if (!writePpm(dir / "digits.ppm", plain.lastPicture())) {
        std::fprintf(stderr, "game_pictures: cannot write digits.ppm\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
