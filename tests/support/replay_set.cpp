#include "support/replay_set.h"

#include "console/console.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "replay/recorder.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk::test {

const std::vector<ReplayScenario>& replayScenarios() {
    static const std::vector<ReplayScenario> set = {
        {"quiet", {9, 15, 0, 0}, " 99 \r\nEva\r\n", Pilot::Quiet, 200, "", 1, "",
         "Thank you for playing VINDKAMPEN."},
        {"lost_mission", {23, 59, 58, 99}, " 99 \r\nEva\r\n", Pilot::Lost, 1200, "", 0, "",
         "You have failed your mission and Sweden now belongs to Russia..."},
        {"pause_and_quit_no", {14, 30, 12, 50}, " 99 \r\nEva\r\n", Pilot::PauseAndQuit, 300, "", 15, "",
         "Thank you for playing VINDKAMPEN."},
        {"typical", {18, 5, 41, 7}, " 99 \r\nEva\r\n", Pilot::Hunter, 300, "", 10, "",
         "Thank you for playing VINDKAMPEN."},
        {"frantic", {7, 45, 3, 62}, " 99 \r\nEva\r\n", Pilot::Hunter, 75, "", 23, "",
         "Thank you for playing VINDKAMPEN."},
        // "Ärla Sjöså": Ä, ö and å in code page 437.
        {"name_aao", {12, 0, 30, 0}, " 3 \r\nOld\r\n", Pilot::Hunter, 200, "\x8Erla Sj\x94s\x86", 14,
         "\x8Erla Sj\x94s\x86", "Thank you for playing VINDKAMPEN."},
        // A host that stalls for 1.5 s every 12 s of play: the clock loses
        // those seconds, and a playback must lose them at the same passes.
        {"stalled", {16, 20, 0, 0}, " 99 \r\nEva\r\n", Pilot::Hunter, 250, "", 11, "",
         "Thank you for playing VINDKAMPEN.", 24'000},
    };
    return set;
}

namespace {

const std::string kLeft = keys::scan(keys::kLeft);
const std::string kRight = keys::scan(keys::kRight);

// One look at the game by a pilot who hunts the plane: out from under a
// falling bomb first; a shot whenever the last one is spent and the plane
// is about over the gun; otherwise towards the plane.
void hunt(const GameState& s, HeadlessPlatform& host, bool dodge, bool fire) {
    if (dodge && s.bombRow > 0 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2)
        host.press(s.bombCol > s.gunCol || s.gunCol > 17 ? kLeft : kRight);
    else if (fire && s.shotRow == 0 && s.planeCol >= s.gunCol - 1 && s.planeCol <= s.gunCol + 1)
        host.press(" ");
    else if (s.gunCol < s.planeCol)
        host.press(kRight);
    else if (s.gunCol > s.planeCol)
        host.press(kLeft);
}

}  // namespace

RecordedGame recordScenario(const ReplayScenario& sc) {
    RecordedGame out;
    TempDir dir;
    writeFile(dir.path() / "vind.hi", sc.hiscoreFile);
    HeadlessPlatform host(sc.seed);
    host.keepPictures = false;
    replay::Recorder recorder(host, VK_VERSION);
    recorder.date = [] { return std::int64_t(1'798'761'600); };  // 2027-01-01 00:00 UTC
    recorder.onGameEnded = [&](const replay::Replay& r, bool) { out.replay = r; };
    Console console(recorder);
    Game game(console);
    game.hiscorePath = dir.path() / "vind.hi";
    long pass = 0;
    // A human's keys come unevenly: the next look at the game is 1/2 to 3/2
    // of keyEvery passes after the last, from a fixed sequence of its own.
    std::uint32_t jitter = 12345;
    long nextLook = sc.keyEvery;
    game.afterPass = [&](Game& g) {
        ++pass;
        if (sc.stallEvery > 0 && pass % sc.stallEvery == 0) host.advance(1'500'000);
        if (sc.pilot == Pilot::PauseAndQuit) {
            if (pass == 16'000) {
                host.press("p");
                host.pressAt(host.time() + 3'000'000, " ");
                return;
            }
            if (pass == 50'000) {
                host.press(keys::ch(keys::kEsc));
                return;
            }
        }
        if (pass < nextLook) return;
        jitter = jitter * 1103515245u + 12345u;
        nextLook = pass + sc.keyEvery / 2 + long((jitter >> 8) % std::uint32_t(sc.keyEvery));
        switch (sc.pilot) {
            case Pilot::Quiet:
                if (g.s.bombRow > 0 && g.s.bombCol >= g.s.gunCol - 1 && g.s.bombCol <= g.s.gunCol + 2)
                    host.press(g.s.bombCol > g.s.gunCol || g.s.gunCol > 17 ? kLeft : kRight);
                else if (g.s.planeCol == g.s.gunCol && g.s.shotRow == 0)
                    host.press(" ");
                break;
            case Pilot::Lost: hunt(g.s, host, true, true); break;
            case Pilot::Hunter:
            case Pilot::PauseAndQuit: hunt(g.s, host, true, true); break;
        }
    };
    host.onIdle = [&] {
        const Screen& screen = console.screen();
        // The pause: the Space comes when its time comes.
        if (screen.kind() == ScreenKind::Graphics && readRow(screen, 18, 27, 38) == "Press Space.") return;
        const std::string prompt = readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        if (prompt.find("play again") != std::string::npos || prompt.find("quit") != std::string::npos)
            host.typeTextWhenIdle("n\r");
        else if (prompt.find("Name") != std::string::npos)
            host.typeTextWhenIdle(std::string(sc.typedName) + "\r");
        else
            host.typeTextWhenIdle("\r");
    };
    recorder.attach(game);
    runToTheEnd(game);
    recorder.programEnded();
    out.lastWords = console.textScreenUtf8();
    return out;
}

}  // namespace vk::test
