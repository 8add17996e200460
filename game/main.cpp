// VINDKAMPEN: the program's entry. Opens the window, runs the program on the
// console, and at its end closes the window and leaves the last words of
// the text screen in the terminal. --version and --help answer on standard
// output instead, as installed programs do, and start nothing.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "game/game.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"

namespace {

// VK_VERSION is the project's version in CMakeLists.txt.
constexpr std::string_view versionText =
    "vindkampen " VK_VERSION "\n"
    "Copyright 2026 the VINDKAMPEN developers.\n"
    "License GPL-2.0-or-later: the GNU General Public License, version 2 or later.\n"
    "This is free software: you are free to change and share it. There is NO WARRANTY.\n";

constexpr std::string_view helpText =
    "Usage: vindkampen [--help | --version]\n"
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
    "--help     print this and exit\n"
    "--version  print the version and exit\n";

// The first of the two options on the command line, if any. Every other
// argument is left alone: the game takes none.
std::string_view optionAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") return versionText;
        if (arg == "--help") return helpText;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A terminal or pipe that is gone when the last words are written (the
    // game piped into a program that has already ended) must not kill the
    // game: the words are dropped and the exit status stays the game's own.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (const std::string_view answer = optionAnswer(argc, argv); !answer.empty()) {
        vk::sdl::tellTerminal(stdout, answer);
        return 0;
    }
    std::unique_ptr<vk::Platform> platform;
    try {
        platform = vk::openWindow("VINDKAMPEN");
    } catch (const std::exception& e) {
        vk::sdl::tellTerminal(stderr, std::string("vindkampen: cannot open the game's window: ") + e.what() + "\n");
        return 1;
    }
    vk::Console console(*platform);
    vk::Game game(console);
    const vk::ProgramEnd end = vk::runToTheEnd(game);
    const bool lastWords = end.kind == vk::EndKind::Normal && console.screen().kind() == vk::ScreenKind::Text;
    // The last words stay in the window for a moment, so that a player who
    // started the game from the desktop, with no terminal, reads them too.
    if (lastWords)
        console.holdFor(3'000'000);
    else
        console.present();
    platform.reset();  // the window closes before the terminal gets its text
    if (lastWords) vk::sdl::tellTerminal(stdout, console.textScreenUtf8());  // a failure here changes nothing
    if (end.kind == vk::EndKind::ErrorStop) vk::sdl::tellTerminal(stderr, "vindkampen: " + end.message + "\n");
    return end.status;
}
