// VINDKAMPEN: the program's entry. Opens the window, runs the program on the
// console, and at its end closes the window and leaves the last words of
// the text screen in the terminal.
#include <cstdio>
#include <exception>
#include <memory>

#include "console/console.h"
#include "game/game.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// The last words stay in the window for a moment, so that a player who
// started the game from the desktop, with no terminal, reads them too; any
// key or closing the window ends the moment.
void holdLastWords(vk::Platform& platform) {
    const vk::Micros until = platform.now() + 3'000'000;
    vk::Input input;
    while (input.keys.empty() && input.stop == vk::StopRequest::None && platform.now() < until) {
        platform.waitForInput(until);
        platform.pump(input);
    }
}

}  // namespace

int main(int, char**) {
    std::unique_ptr<vk::SdlPlatform> platform;
    try {
        platform = std::make_unique<vk::SdlPlatform>("VINDKAMPEN");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vindkampen: cannot open the game's window: %s\n", e.what());
        return 1;
    }
    vk::Console console(*platform);
    vk::Game game(console);
    vk::ProgramEnd end;
    try {
        vk::runProgram(game);
    } catch (const vk::ProgramEnd& e) {
        end = e;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vindkampen: %s\n", e.what());
        return 1;
    }
    console.present();
    const bool lastWords = end.kind == vk::EndKind::Normal && console.screen().kind() == vk::ScreenKind::Text;
    if (lastWords) holdLastWords(*platform);
    platform.reset();  // the window closes before the terminal gets its text
    if (lastWords) std::fputs(console.textScreenUtf8().c_str(), stdout);
    if (end.kind == vk::EndKind::ErrorStop) std::fprintf(stderr, "vindkampen: %s\n", end.message.c_str());
    return end.status;
}
