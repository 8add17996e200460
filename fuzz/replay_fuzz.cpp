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

#include "fuzz/sealed.h"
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
    readAndPlay(vk::fuzz::sealed(bytes));
    return 0;
}
