// The replay reader over any bytes: it reads a replay or says why not, never
// crashes or reads without bound; what it reads, the writer writes back to
// bytes that read the same; and a replay that reads is played through
// headless with a short time limit, to a verdict that is never "not a
// replay". Each input is also read with its length and checksum made right,
// or the fuzzer would hardly ever get past the checksum to the parts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "replay/format.h"
#include "replay/verify.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool same(const vk::replay::Replay& a, const vk::replay::Replay& b) {
    if (a.gameVersion != b.gameVersion || a.date != b.date || a.name != b.name || a.count != b.count ||
        a.games != b.games || a.reads != b.reads || a.checkpointPasses != b.checkpointPasses || a.stop != b.stop ||
        a.stopRead != b.stopRead || a.checkpoints != b.checkpoints || a.fileResults != b.fileResults)
        return false;
    if (a.seed.hours != b.seed.hours || a.seed.minutes != b.seed.minutes || a.seed.seconds != b.seed.seconds ||
        a.seed.hundredths != b.seed.hundredths)
        return false;
    if (a.hiscoreLoads.size() != b.hiscoreLoads.size() || a.keys.size() != b.keys.size()) return false;
    for (std::size_t i = 0; i < a.hiscoreLoads.size(); ++i)
        if (a.hiscoreLoads[i].error != b.hiscoreLoads[i].error || a.hiscoreLoads[i].bytes != b.hiscoreLoads[i].bytes)
            return false;
    for (std::size_t i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].read != b.keys[i].read || a.keys[i].key != b.keys[i].key) return false;
    return true;
}

// The input's parts (after its magic, format and length, before its last
// four bytes) in a file whose length and checksum are right.
std::string sealed(std::string_view in) {
    std::size_t at = 0;
    if (in.substr(0, 5) == std::string_view("VKRP\x01", 5)) {
        at = 5;
        while (at < in.size() && (static_cast<std::uint8_t>(in[at]) & 0x80)) ++at;
        ++at;
    }
    const std::string_view body = at + 4 <= in.size() ? in.substr(at, in.size() - at - 4) : std::string_view{};
    const std::size_t fixed = 5 + body.size() + 4;
    std::size_t length = fixed + 1;
    const auto varintSize = [](std::size_t v) {
        std::size_t n = 1;
        for (; v >= 0x80; v >>= 7) ++n;
        return n;
    };
    while (varintSize(length) != length - fixed) length = fixed + varintSize(length);
    std::string out("VKRP\x01", 5);
    for (std::size_t v = length; ; v >>= 7) {
        if (v < 0x80) {
            out.push_back(static_cast<char>(v));
            break;
        }
        out.push_back(static_cast<char>(0x80 | (v & 0x7F)));
    }
    out.append(body);
    const std::uint32_t crc = vk::replay::crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
}

void readAndPlay(std::string_view bytes) {
    const vk::replay::Decoded d = vk::replay::decode(bytes);
    if (!d.replay) {
        check(!d.error.message.empty());
        return;
    }
    const std::string again = vk::replay::encode(*d.replay);
    const vk::replay::Decoded back = vk::replay::decode(again);
    check(back.replay.has_value());
    check(same(*d.replay, *back.replay));
    // Two seconds of the machine's time: the title and a little more, so a
    // run stays short whatever the replay's reads claim.
    const vk::replay::Verdict v = vk::replay::verify(bytes, vk::replay::Limits{2'000'000});
    check(v.status != vk::replay::Verdict::Status::NotAReplay);
    check(vk::replay::exitStatus(v) == 0 || vk::replay::exitStatus(v) == 1);
    check(v.status == vk::replay::Verdict::Status::Matched || !v.message.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAndPlay(bytes);
    readAndPlay(sealed(bytes));
    return 0;
}
