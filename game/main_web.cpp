// VINDKAMPEN in a browser: the program's entry when built with emscripten.
// The hiscore file lives in the browser's lasting store; a first visit
// starts from a count of 0, as a new player does on the desktop. Every game
// is recorded, and its replay handed to the page to share; a page opened
// with a replay shows that game instead, and keeps its hands off the file.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "game/game.h"
#include "platform/web/canvas.h"
#include "platform/web/replay_page.h"
#include "replay/recorder.h"
#include "screens/screens.h"

namespace {

constexpr const char* kSaveDirectory = "/vindkampen";

// The hiscore file of a new player, kept at once so that a reload finds it.
// A save writes a temporary file first, and the browser stores it in
// passing; a page closed at that moment leaves it behind: it goes now.
// (The C library's calls, not std::filesystem's: the page carries less.)
// Kept through the host itself: what the game reads of the file is
// recorded, this is not (a replay's game never makes the file).
void provideStartingFile(vk::Platform& host) {
    bool leftOver = false;
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.starts_with(".vind.hi.") && name.ends_with(".tmp")) leftOver |= ::unlink(name.c_str()) == 0;
        }
        ::closedir(dir);
    }
    struct stat seen {};
    if (::stat("vind.hi", &seen) == 0 || errno != ENOENT) {
        if (leftOver) host.keepFiles();
        return;
    }
    const std::string bytes = vk::formatHiscore(0, "");
    std::FILE* f = std::fopen("vind.hi", "wb");
    if (!f) return;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written) host.keepFiles();
}

// The replay the page opened, played on the canvas: no hiscore file is
// mounted, read or written.
int watch(const std::string& bytes) {
    const vk::replay::Decoded decoded = vk::replay::decode(bytes);
    if (!decoded.replay) {
        vk::web::tellPageReplayRefused(decoded.error);
        return 2;
    }
    const std::unique_ptr<vk::Platform> platform = vk::web::openCanvas();
    vk::web::watchReplay(*platform, *decoded.replay);
    vk::web::tellPageProgramEnded(0, "");
    return 0;
}

}  // namespace

int main() {
    if (const auto replay = vk::web::replayFromPage()) return watch(*replay);
    const bool lasting = vk::web::mountLastingFiles(kSaveDirectory);
    if (!lasting) std::fprintf(stderr, "vindkampen: this browser keeps no files; hiscores last until the page closes\n");
    if (::chdir(kSaveDirectory) != 0) std::perror("vindkampen: chdir");

    const std::unique_ptr<vk::Platform> platform = vk::web::openCanvas();
    vk::replay::Recorder recorder(*platform, VK_VERSION);
    recorder.onGameEnded = [&](const vk::replay::Replay& replay, bool newHiscore) {
        vk::web::tellPageGameRecorded(replay, newHiscore);
    };
    vk::Console console(recorder);
    vk::Game game(console);
    recorder.attach(game);
    provideStartingFile(*platform);
    const vk::ProgramEnd end = vk::runToTheEnd(game);
    recorder.programEnded();
    console.present();
    if (end.kind == vk::EndKind::Normal && console.screen().kind() == vk::ScreenKind::Text)
        std::fputs(console.textScreenUtf8().c_str(), stdout);
    if (end.kind == vk::EndKind::ErrorStop) std::fprintf(stderr, "vindkampen: %s\n", end.message.c_str());
    vk::web::tellPageProgramEnded(end.status, end.kind == vk::EndKind::ErrorStop ? end.message : "");
    return end.status;
}
