// VINDKAMPEN: the program's entry. Opens the window, runs the program on the
// console, and at its end closes the window and leaves the last words of
// the text screen in the terminal. Every game is recorded on the way and its
// replay kept in replays/ beside the hiscore file. --version and --help
// answer on standard output instead, as installed programs do, and start
// nothing; --verify plays a replay headless and says whether it matched;
// --replay (or a replay file named alone, as a file manager opens one)
// plays one in the window.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "game/game.h"
#include "platform/sdl/replay_commands.h"
#include "platform/sdl/replay_folder.h"
#include "platform/sdl/replay_watch.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"
#include "replay/recorder.h"

namespace {

// VK_VERSION is the project's version in CMakeLists.txt.
constexpr std::string_view versionText =
    "vindkampen " VK_VERSION "\n"
    "Copyright 2026 the VINDKAMPEN developers.\n"
    "License GPL-2.0-or-later: the GNU General Public License, version 2 or later.\n"
    "This is free software: you are free to change and share it. There is NO WARRANTY.\n";

constexpr std::string_view helpText =
    "Usage: vindkampen [--help | --version | --replay FILE | --verify FILE | FILE]\n"
    "\n"
    "VINDKAMPEN " VK_VERSION ", a small arcade game: shoot down the bombers before they\n"
    "reach Str\u00e4ngn\u00e4s. Started without these options it opens its window and plays\n"
    "(anything else on the command line is ignored).\n"
    "\n"
    "Keys in a game:\n"
    "  Left, Right     move the gun\n"
    "  Space           fire\n"
    "  P               pause; Space goes on\n"
    "  Esc             quit (asks first)\n"
    "  R               restart the game\n"
    "  Alt+Enter, F11  fullscreen on and off\n"
    "  F12             save a screenshot beside the hiscore file\n"
    "At a question, type the answer and press Enter. A gamepad works too.\n"
    "\n"
    "The hiscore file is vind.hi in the directory the game is started in; without\n"
    "it the game stops with \"File not found\". vindkampen-launch starts the game in\n"
    "~/.local/share/vindkampen (or $XDG_DATA_HOME/vindkampen) and makes vind.hi\n"
    "there with a count of 0 the first time. On Windows, started from Explorer,\n"
    "it is the folder of vindkampen.exe.\n"
    "\n"
    "Every game's replay is kept in replays/ beside vind.hi: the last 50, and\n"
    "every one that set a new hiscore.\n"
    "\n"
    "--replay FILE  watch a replay in the window (so does a replay file named\n"
    "               alone, or dropped on the window); it writes nothing\n"
    "--verify FILE  play a replay without a window and print its name, its count\n"
    "               and whether every checkpoint matched; the exit status is 0\n"
    "               when it did, 1 when not, 2 when FILE is no replay\n"
    "--help         print this and exit\n"
    "--version      print the version and exit\n"
    "\n"
    "Keys while watching a replay:\n"
    "  Space           pause; Space goes on\n"
    "  Up, Right, +    faster (1/4x, 1/2x, 1x, 2x, 4x, 8x, as fast as possible)\n"
    "  Down, Left, -   slower\n"
    "  Home            from the start again\n"
    "  Esc             stop watching\n";

// What the command line asks for. --version and --help win wherever they
// stand; then --verify or --replay with the file after it; then a replay
// file named alone (the desktop entry's file from a file manager). Every
// other argument is left alone: the game takes none.
struct Command {
    enum class Kind { Play, Answer, Verify, Watch, Missing } kind = Kind::Play;
    std::string_view answer;
    std::filesystem::path file;
    std::string_view option;
};

Command readCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") return {Command::Kind::Answer, versionText, {}, {}};
        if (arg == "--help") return {Command::Kind::Answer, helpText, {}, {}};
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--verify" && arg != "--replay") continue;
        if (i + 1 >= argc) return {Command::Kind::Missing, {}, {}, arg};
        return {arg == "--verify" ? Command::Kind::Verify : Command::Kind::Watch, {}, std::filesystem::path(argv[i + 1]), arg};
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::error_code failed;
        if (!arg.empty() && arg.front() != '-' && std::filesystem::is_regular_file(arg, failed))
            return {Command::Kind::Watch, {}, std::filesystem::path(arg), {}};
    }
    return {};
}

void say(const std::string& message) { vk::sdl::tellTerminal(stderr, "vindkampen: " + message + "\n"); }

// A replay dropped on the window is taken when it is one; anything else is
// said and changes nothing.
class Drops {
public:
    explicit Drops(vk::Window& window) {
        window.onDrop = [this](const std::string& path) {
            std::string why;
            next_ = vk::sdl::loadReplay(path, why);
            if (!next_) say(why + " (dropped on the window)");
            return next_.has_value();
        };
        take = [this] { return std::exchange(next_, std::nullopt); };
    }
    std::function<std::optional<vk::replay::Replay>()> take;

private:
    std::optional<vk::replay::Replay> next_;
};

std::unique_ptr<vk::Window> openGameWindow() {
    try {
        return vk::openWindow("VINDKAMPEN");
    } catch (const std::exception& e) {
        vk::sdl::tellTerminal(stderr, std::string("vindkampen: cannot open the game's window: ") + e.what() + "\n");
        return nullptr;
    }
}

// The exit status of watching that a stop ended: a signal's, as the game's
// own would be; a closed window or Esc, 0.
int watchStatus(vk::StopRequest stop) {
    switch (stop) {
        case vk::StopRequest::Interrupt: return 130;
        case vk::StopRequest::Terminate: return 143;
        default: return 0;
    }
}

// Watching a replay: the file is refused before any window opens.
int watchFile(const std::filesystem::path& file) {
    std::string why;
    std::optional<vk::replay::Replay> replay = vk::sdl::loadReplay(file, why);
    if (!replay) {
        say(why);
        return 2;
    }
    std::unique_ptr<vk::Window> window = openGameWindow();
    if (!window) return 1;
    Drops drops(*window);
    return watchStatus(vk::sdl::watch(*window, std::move(*replay), drops.take));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A terminal or pipe that is gone when the last words are written (the
    // game piped into a program that has already ended) must not kill the
    // game: the words are dropped and the exit status stays the game's own.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const Command command = readCommandLine(argc, argv);
    switch (command.kind) {
        case Command::Kind::Answer: vk::sdl::tellTerminal(stdout, command.answer); return 0;
        case Command::Kind::Missing: say(std::string(command.option) + " needs a replay file after it"); return 2;
        case Command::Kind::Verify: return vk::sdl::verifyCommand(command.file);
        case Command::Kind::Watch: return watchFile(command.file);
        case Command::Kind::Play: break;
    }
    std::unique_ptr<vk::Window> window = openGameWindow();
    if (!window) return 1;
    Drops drops(*window);
    // Every game is recorded between the console and the window, and kept
    // when it has ended (at the next game's start, or at the program's end).
    vk::replay::Recorder recorder(*window, VK_VERSION);
    vk::Console console(recorder);
    vk::Game game(console);
    vk::sdl::ReplayFolder replays(game.hiscorePath.parent_path() / "replays");
    recorder.onGameEnded = [&replays](const vk::replay::Replay& r, bool newHiscore) { replays.keep(r, newHiscore); };
    recorder.attach(game);
    const vk::ProgramEnd end = vk::runToTheEnd(game);
    recorder.programEnded();
    // A replay dropped on the window stopped the game: it is watched now.
    if (window->dropStopTaken()) {
        std::optional<vk::replay::Replay> replay = drops.take();
        return replay ? watchStatus(vk::sdl::watch(*window, std::move(*replay), drops.take)) : 0;
    }
    const bool lastWords = end.kind == vk::EndKind::Normal && console.screen().kind() == vk::ScreenKind::Text;
    // The last words stay in the window for a moment, so that a player who
    // started the game from the desktop, with no terminal, reads them too.
    if (lastWords)
        console.holdFor(3'000'000);
    else
        console.present();
    window.reset();  // the window closes before the terminal gets its text
    if (lastWords) vk::sdl::tellTerminal(stdout, console.textScreenUtf8());  // a failure here changes nothing
    if (end.kind == vk::EndKind::ErrorStop) vk::sdl::tellTerminal(stderr, "vindkampen: " + end.message + "\n");
    return end.status;
}
