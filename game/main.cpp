// VINDKAMPEN: the program's entry. Opens the window, runs the program on the
// console, and at its end closes the window and leaves the last words of
// the text screen in the terminal.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"

int main(int, char**) {
#ifdef SIGPIPE
    // A terminal or pipe that is gone when the last words are written (the
    // game piped into a program that has already ended) must not kill the
    // game: the words are dropped and the exit status stays the game's own.
    std::signal(SIGPIPE, SIG_IGN);
#endif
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
