/*
 * Produces the fixtures the board's tests submit and store against: a replay made by playing the
 * real game headless, and a throwaway PostgreSQL server. For a replay, three hooks drive the run:
 * one steers the gun after passes, one answers prompts when the host is idle, and one stores the
 * replay each time a game ends. The database half builds shell commands, passes them through one
 * helper that switches user when run as root, and needs the data directory initialised before the
 * server starts.
 */
#include "board/recorded_game.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "console/console.h"
#include "console/keys.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "replay/recorder.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk::test {

replay::Replay recordGame(TimeOfDay seed, int keyEvery, const std::string& nameTyped, int oldCount, int games) {
    TempDir dir;
    writeFile(dir.path() / "vind.hi", " " + std::to_string(oldCount) + " \r\nOld\r\n");
    HeadlessPlatform host(seed);
    replay::Recorder recorder(host, VK_VERSION);
    std::optional<replay::Replay> last;
    recorder.onGameEnded = [&](const replay::Replay& r, bool) { last = r; };
    int played = 0;
    Console console(recorder);
    Game game(console);
    game.hiscorePath = dir.path() / "vind.hi";
    const std::string left = keys::scan(keys::kLeft), right = keys::scan(keys::kRight);
    long pass = 0;
    game.afterPass = [&](Game& g) {
        // With keyEvery 37, passes 37, 74, 111 and so on may press a key; the rest do nothing, so
        // a smaller number makes a busier pilot.
        if (++pass % keyEvery != 0) return;
        const GameState& s = g.s;
        // Dodging comes before aiming. With gunCol 10, a bomb in columns 9 to 12 counts as a
        // threat: at 12 the gun goes left, at 10 right. Past column 17 it goes left regardless.
        // With no threat it fires once planeCol is gunCol or gunCol + 1.
        if (s.bombRow > 0 && s.bombCol >= s.gunCol - 1 && s.bombCol <= s.gunCol + 2)
            host.press(s.bombCol > s.gunCol || s.gunCol > 17 ? left : right);
        else if (s.gunCol + 1 < s.planeCol) host.press(right);
        else if (s.gunCol > s.planeCol) host.press(left);
        else host.press(" ");
    };
    host.onIdle = [&] {
        const Screen& screen = console.screen();
        const std::string prompt = readRow(screen, screen.cursorRow(), 1, screen.cursorColumn() - 1);
        // With games at 2, the first question is answered y and the second n, which ends the run.
        if (prompt.find("play again") != std::string::npos)
            host.typeTextWhenIdle(++played < games ? "y\r" : "n\r");
        else if (prompt.find("Name") != std::string::npos)
            host.typeTextWhenIdle(nameTyped + "\r");
        else
            host.typeTextWhenIdle("\r");
    };
    recorder.attach(game);
    runToTheEnd(game);
    recorder.programEnded();
    if (!last) throw std::runtime_error("the recorded run had no game");
    return *last;
}

namespace {
int run(const std::string& command) { return std::system(command.c_str()); }
}  // namespace

PostgresServer::PostgresServer() {
    const char* bins[] = {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/15/bin"};
    for (const char* b : bins)
        if (std::filesystem::exists(std::string(b) + "/initdb")) bin_ = b;
    if (bin_.empty()) throw std::runtime_error("PostgreSQL's initdb is missing: install postgresql (scripts/install-deps)");
    std::string pattern = (std::filesystem::temp_directory_path() / "vk-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    port_ = 20000 + int(::getpid() % 20000);
    // initdb refuses to run as root, and mkdtemp's directory is open to its owner alone, so
    // postgres must own it first.
    if (::geteuid() == 0) run("chown postgres '" + dir_.string() + "'");
    if (run(pg("initdb -D '" + dir_.string() + "/data' -A trust -U board >'" + dir_.string() + "/initdb.log' 2>&1")) !=
        0)
        throw std::runtime_error("initdb failed: see " + dir_.string() + "/initdb.log");
    start();
}

PostgresServer::~PostgresServer() {
    stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::pg(const std::string& args) const {
    const std::string command = bin_ + "/" + args;
    if (::geteuid() != 0) return command;
    return "runuser -u postgres -- sh -c \"" + command + "\"";
}

void PostgresServer::start() {
    const std::string d = dir_.string();
    if (run(pg("pg_ctl -D '" + d + "/data' -l '" + d + "/server.log' -w -o '-k " + d + " -h \\\"\\\" -p " +
               std::to_string(port_) + " -c fsync=on' start >/dev/null")) != 0)
        throw std::runtime_error("PostgreSQL did not start: see " + d + "/server.log");
}

void PostgresServer::stop() {
    // An immediate stop skips the clean shutdown, so the next start recovers from the write-ahead
    // log. The result is ignored, which lets the destructor call this on a server already stopped.
    run(pg("pg_ctl -D '" + dir_.string() + "/data' -m immediate -w stop >/dev/null 2>&1"));
}

std::string PostgresServer::setting() const {
    return "postgresql:///postgres?host=" + dir_.string() + "&port=" + std::to_string(port_) +
           "&user=board&connect_timeout=3";
}

}  // namespace vk::test
