// What a replay costs: verifying a one-minute game headless (played through
// with this version's game, every checkpoint compared), and the length of
// the link that shares it. A link is the page's address with the replay in
// its fragment: base64url of the replay, deflated (raw, as the browsers'
// CompressionStream("deflate-raw") gives it; zlib at level 9 here) when that
// is shorter. The games are the suite's replay set (tests/replays/).
#include <zlib.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/verify.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The CPU time this thread has had: on a shared machine the wall clock
// also counts the time other programs had the core.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::string deflateRaw(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// base64url without padding, as a fragment carries it.
std::size_t base64urlLength(std::size_t bytes) { return (bytes * 4 + 2) / 3; }

struct Link {
    std::size_t raw = 0, deflated = 0, chars = 0;
};
Link link(const std::string& replay) {
    Link l;
    l.raw = replay.size();
    l.deflated = deflateRaw(replay).size();
    // One character says which of the two the fragment holds.
    l.chars = 1 + base64urlLength(std::min(l.raw, l.deflated));
    return l;
}

}  // namespace

// replay_bench [FILE]: FILE (the board's benchmark replay, say) is verified
// in place of the set's typical game.
int main(int argc, char** argv) {
    using namespace vk;
    const std::string dir = VK_REPLAY_DIR;
    const char* names[] = {"quiet", "lost_mission", "pause_and_quit_no", "typical", "frantic", "name_aao"};

    std::printf("the replay set, one game each (keys, checkpoints, bytes, deflated, link characters):\n");
    for (const char* name : names) {
        const std::string bytes = readFile(dir + "/" + name + ".vkr");
        const replay::Decoded d = replay::decode(bytes);
        if (!d.replay) {
            std::printf("  %-18s not a replay: %s\n", name, d.error.message.c_str());
            return 1;
        }
        const Link l = link(bytes);
        std::printf("  %-18s %5zu keys %3zu checkpoints %5zu bytes %5zu deflated %5zu characters\n", name,
                    d.replay->keys.size(), d.replay->checkpoints.size(), l.raw, l.deflated, l.chars);
    }

    // A one-minute game: the typical one, verified again and again; the
    // best of the runs is what one core needs when nothing else runs (on a
    // shared machine the median also has other programs' share of the
    // core's caches and time in it).
    const std::string typical = readFile(argc > 1 ? argv[1] : dir + "/typical.vkr");
    std::vector<double> ms, cpu;
    replay::Verdict v;
    for (int i = 0; i < 40; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadMs();
        v = replay::verify(typical);
        cpu.push_back(threadMs() - cpuStart);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    if (v.status != replay::Verdict::Status::Matched) {
        std::printf("the typical game does not verify: %s\n", v.message.c_str());
        return 1;
    }
    std::printf("\nverifying a one-minute replay headless (%ld passes, %.1f s of the machine's time), 40 runs:\n"
                "  CPU time on its core: best %.2f ms (target at most 25 ms: ratio %.2f), median %.2f ms\n"
                "  wall clock: best %.2f ms, median %.2f ms\n",
                v.passes, double(v.workTime) / 1e6, cpu.front(), cpu.front() / 25.0, cpu[cpu.size() / 2],
                ms.front(), ms[ms.size() / 2]);
    // The same game with no checkpoint to hash (one after every 10^6
    // passes): what the checkpoints cost, and the rest is the game's own.
    {
        replay::Replay r = *replay::decode(typical).replay;
        r.checkpointPasses = 1'000'000;
        r.checkpoints.clear();
        const std::string bare = replay::encode(r);
        std::vector<double> bareCpu;
        for (int i = 0; i < 40; ++i) {
            const double cpuStart = threadMs();
            replay::verify(bare);
            bareCpu.push_back(threadMs() - cpuStart);
        }
        std::sort(bareCpu.begin(), bareCpu.end());
        std::printf("  the same game without checkpoints: best %.2f ms, median %.2f ms\n", bareCpu.front(),
                    bareCpu[bareCpu.size() / 2]);
    }
    const Link t = link(typical);
    const Link f = link(readFile(dir + "/frantic.vkr"));
    std::printf("the link of a typical game: %zu characters (target at most 1000: ratio %.2f)\n", t.chars,
                double(t.chars) / 1000.0);
    std::printf("the link of the frantic game: %zu characters (target at most 4000: ratio %.2f)\n", f.chars,
                double(f.chars) / 4000.0);
    return 0;
}
