/*
 * Turns the bytes of a submitted replay into a board entry or a refusal. The replay is verified
 * first, and the checks then run in a fixed order in which the first failure decides the answer.
 * An accepted entry is built from the verdict, the caller's time and the SHA-256 of the submitted
 * bytes, so identical bytes give the same hash.
 */
#include "board/submission.h"

#include <openssl/evp.h>

namespace vk::board {

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0xAF becomes "af", and the 32-byte digest 64 characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

bool nameAllowed(std::string_view cp437) {
    if (cp437.size() > 10) return false;
    for (const char c : cp437) {
        // Where char is signed, byte 0x81 would compare as -127 and be refused as a control
        // character.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) return false;
    }
    return true;
}

Checked check(std::string_view bytes, std::int64_t now, std::int64_t maxWorkTimeMicros) {
    Checked out;
    const auto refuse = [&](int status, std::string error, std::string message) {
        // entry stays empty on this path, which is how a caller can tell a refusal.
        out.refusal = Refusal{status, std::move(error), std::move(message)};
        return out;
    };
    out.verdict = replay::verify(bytes, replay::Limits{maxWorkTimeMicros});
    const replay::Verdict& v = out.verdict;
    using S = replay::Verdict::Status;
    if (v.status == S::NotAReplay) return refuse(400, "not_a_replay", v.message);
    if (v.gameVersion != VK_VERSION)
        return refuse(422, "other_version",
                      "this replay was recorded by version " + v.gameVersion + " of the game; this board plays " +
                          VK_VERSION);
    if (v.games != 1)
        return refuse(422, "more_than_one_game",
                      "this replay holds " + std::to_string(v.games) + " games; the board takes a run of one game");
    if (v.status == S::Mismatch) return refuse(422, "mismatch", v.message);
    if (v.count != v.claimedCount)
        return refuse(422, "count_mismatch",
                      "the replay claims " + std::to_string(v.claimedCount) + " planes, but the game shot " +
                          std::to_string(v.count));
    // An empty nameSaved skips the comparison, but the name still has to pass nameAllowed.
    if (!v.nameSaved.empty() && v.nameSaved != v.name)
        return refuse(422, "name_mismatch", "the name in the replay is not the one typed in its game");
    if (!nameAllowed(v.name))
        return refuse(422, "bad_name", "a name is at most 10 characters, none of them a control character");
    out.entry = Entry{sha256Hex(bytes), v.name, v.count, now, v.gameVersion};
    return out;
}

}  // namespace vk::board
