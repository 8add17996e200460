/*
 * Reads replay files and reports on them for the command line. Both the loader and the verify
 * command get their bytes from one bounded reader, which gives a reason in place of an exception
 * when a file cannot be opened or read. The loader decodes those bytes into a replay; the verify
 * command hands them on undecoded and turns the verdict into text and an exit status.
 */
#include "platform/sdl/replay_commands.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "console/cp437.h"
#include "platform/sdl/terminal.h"
#include "replay/verify.h"

namespace vk::sdl {

std::optional<std::string> readReplayBytes(const std::filesystem::path& path, std::string& why) {
    std::error_code failed;
    // On Linux a folder can open as a stream and fail only at the read, so it is told apart first.
    // The error code keeps the check from throwing; on an error the open below decides.
    if (std::filesystem::is_directory(path, failed)) {
        why = path.string() + ": a folder, not a replay";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = path.string() + ": cannot be read: " +
              (std::filesystem::exists(path, failed) ? "permission denied or unreadable" : "no such file");
        return std::nullopt;
    }
    // One byte beyond the largest replay is enough to refuse a larger file.
    std::string bytes(replay::kMaxBytes + 1, '\0');
    // A file shorter than the buffer sets the end and fail bits here, which is normal; only the
    // bad bit means a real read error.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        why = path.string() + ": cannot be read";
        return std::nullopt;
    }
    // Cut to what was read: 10 bytes from a 10-byte file, 0 from an empty one, kMaxBytes + 1 from
    // one too large, which decoding can then tell by its length.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::optional<replay::Replay> loadReplay(const std::filesystem::path& path, std::string& why) {
    const std::optional<std::string> bytes = readReplayBytes(path, why);
    if (!bytes) return std::nullopt;
    replay::Decoded d = replay::decode(*bytes);
    if (!d.replay) why = path.string() + ": " + d.error.message;
    return std::move(d.replay);
}

int verifyCommand(const std::filesystem::path& path) {
    std::string why;
    const std::optional<std::string> bytes = readReplayBytes(path, why);
    if (!bytes) {
        tellTerminal(stderr, "vindkampen: " + why + "\n");
        return 2;
    }
    // Refusals go to standard error and leave standard output empty; the report is built whole and
    // printed in one go.
    const replay::Verdict v = replay::verify(*bytes);
    if (v.status == replay::Verdict::Status::NotAReplay) {
        tellTerminal(stderr, "vindkampen: " + path.string() + ": " + v.message + "\n");
        return replay::exitStatus(v);
    }
    std::string out = "name: " + utf8FromCp437(v.name) + "\n";
    // A game that parted from its record was given up there: its count is
    // only the replay's word.
    if (v.status == replay::Verdict::Status::Matched)
        out += "count: " + std::to_string(v.count) + "\n";
    else
        out += "count: " + std::to_string(v.claimedCount) + " (the replay's claim, not proven)\n";
    if (v.status == replay::Verdict::Status::Matched)
        out += "checkpoints: all " + std::to_string(replay::decode(*bytes).replay->checkpoints.size()) + " matched\n";
    else
        out += "checkpoints: not matched: " + v.message + "\n";
    tellTerminal(stdout, out);
    return replay::exitStatus(v);
}

}  // namespace vk::sdl
