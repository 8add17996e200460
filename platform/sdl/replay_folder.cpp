/*
 * Stores each finished game's replay under a name made from its end time and count, then thins out
 * the old ones. Keeping runs in a fixed order: make the folder, find a free name, encode, check
 * that the bytes decode again, write, prune. A failure at any step before pruning is told through
 * the complain callback and gives an empty path. Pruning relies on the file names alone, so the
 * naming and the pruning rules must change together.
 */
#include "platform/sdl/replay_folder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sdl/terminal.h"
#include "screens/hiscore_file.h"

namespace vk::sdl {

namespace {
constexpr std::string_view kExtension = ".vkr";
constexpr std::string_view kHiscoreMark = "-hiscore";

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::string why(int error) { return std::generic_category().message(error); }
}  // namespace

ReplayFolder::ReplayFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
    write = [](const std::filesystem::path& path, std::string_view bytes) { return hiscore_file::save(path, bytes).error; };
    complain = [](const std::string& message) { tellTerminal(stderr, "vindkampen: " + message + "\n"); };
}

// The fixed widths make text order equal time order. A count of 7 gives 0007 and a negative one
// 0000; a second hiscore game in the same second ends in -0007-hiscore-2.vkr.
std::string ReplayFolder::fileName(std::int64_t date, std::int16_t count, bool newHiscore, int nth) {
    const auto t = static_cast<std::time_t>(date);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char planes[16];
    std::snprintf(planes, sizeof planes, "%04d", std::max<int>(0, count));
    std::string name = std::string(stamp) + "-" + planes;
    if (newHiscore) name += kHiscoreMark;
    if (nth > 1) name += "-" + std::to_string(nth);
    return name + std::string(kExtension);
}

std::filesystem::path ReplayFolder::keep(const replay::Replay& r, bool newHiscore) {
    std::error_code failed;
    // A folder that already exists is no error here. Only the last level is made, so the parent
    // must exist.
    std::filesystem::create_directory(dir_, failed);
    if (failed) {
        complain("cannot keep this game's replay: cannot make the folder " + dir_.string() + ": " + failed.message() +
                 " (the game goes on)");
        return {};
    }
    std::filesystem::path path;
    for (int nth = 1; nth < 1000; ++nth) {
        path = dir_ / fileName(r.date, r.count, newHiscore, nth);
        // A missing file leaves the error code clear, so the search ends only at a name known to
        // be free; when the check itself fails, the next number is tried.
        if (!std::filesystem::exists(path, failed) && !failed) break;
    }
    const std::string bytes = replay::encode(r);
    // A run of games is recorded whole, so a very long one can outgrow what
    // a replay may hold; such a file would only be refused when watched.
    if (const replay::Decoded d = replay::decode(bytes); !d.replay) {
        complain("cannot keep this game's replay: the run has grown too long for one (" + d.error.message + "; the game goes on)");
        return {};
    }
    if (const int error = write(path, bytes); error != 0) {
        complain("cannot keep this game's replay in " + path.string() + ": " + why(error) + " (the game goes on)");
        return {};
    }
    // Reached only after a successful write, so a replay that could not be saved never costs an
    // old one its place.
    prune();
    return path;
}

// Only ordinary replays go, the oldest first, until kKept are left; the
// names sort as the games ended. A file that cannot be removed stays: the
// folder grows a little, nothing else happens.
void ReplayFolder::prune() {
    std::error_code failed;
    std::vector<std::filesystem::path> ordinary;
    // An error ends the listing without a throw. Files missed that way are not counted, so at
    // worst fewer are removed.
    for (std::filesystem::directory_iterator it(dir_, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        // The extension test comes first: it also guarantees that the name is not empty when its
        // first character is read.
        if (!endsWith(name, kExtension) || name.front() == '.') continue;
        const std::string_view stem = std::string_view(name).substr(0, name.size() - kExtension.size());
        // Searched for anywhere in the stem, since a number may follow the mark, as in -hiscore-2.
        if (stem.find(kHiscoreMark) != std::string_view::npos) continue;
        ordinary.push_back(it->path());
    }
    if (ordinary.size() <= static_cast<std::size_t>(kKept)) return;
    std::sort(ordinary.begin(), ordinary.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    // With 52 ordinary replays, i takes 0 and 1: the two oldest go and 50 stay. Adding on the left
    // avoids an unsigned subtraction that could wrap.
    for (std::size_t i = 0; i + kKept < ordinary.size(); ++i) std::filesystem::remove(ordinary[i], failed);
}

}  // namespace vk::sdl
