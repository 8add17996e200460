// The hiscore reader's memory: loading a long file, a file with a megabyte
// name line, a device without an end or a pipe costs the program no more
// memory than loading an ordinary file. Measured as the peak resident size
// of a child process, with its high-water mark set back to the present just
// before each load, after a first round of the same loads has brought in
// every page of code, stack and heap they use.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/child_process.h"
#include "support/program_end.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

namespace fs = std::filesystem;

// A line of /proc/self/status, in kilobytes: VmHWM (the peak) or VmRSS.
long statusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Sets the peak resident size back to the present one (Linux 4.0 on).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return static_cast<bool>(clear);
}

struct Source {
    std::string name;
    fs::path path;
    std::string outcome;  // the count, or the error stop's message
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(HiscoreMemory, ALoadOfAnyLengthCostsNoMoreThanAnOrdinaryOne) {
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer's own memory (quarantine, shadow, stack frames on the heap) "
                        "hides what the reader takes; the plain build measures it";
    test::TempDir dir;
    std::vector<Source> sources;
    const auto file = [&](const std::string& name, const std::string& bytes, const std::string& outcome) {
        sources.push_back({name, dir.path() / name, outcome});
        test::writeFile(sources.back().path, bytes);
    };
    file("ordinary", " 7 \r\nEva\r\n", "7");
    file("blanks_100000", std::string(100000, ' ') + "5\r\nEva\r\n", "5");
    file("name_line_1MB", " 3 \r\n" + std::string(1 << 20, 'n') + "\r\n", "3");
    file("field_1MB", std::string(1 << 20, 'x') + "\r\nEva\r\n", "0");
    file("blanks_only_8MB", std::string(8 << 20, ' '), "Input past end of file");
    if (fs::is_character_file("/dev/zero")) sources.push_back({"dev_zero", "/dev/zero", "Input past end of file"});
    const fs::path fifo = dir.path() / "fifo";
    if (::mkfifo(fifo.c_str(), 0600) == 0) sources.push_back({"fifo", fifo, "Input past end of file"});

    const std::string report = test::inChild([&]() -> std::string {
        // Memory the heap frees stays with the process, so what a load took
        // is still counted when it is over; before each load the heap's free
        // memory goes back to the system, so a reader that holds much of a
        // file cannot hide in memory the heap already had.
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
        HeadlessPlatform platform;
        Console con{platform};
        Game g{con};
        con.openGraphicsScreen();
        const auto load = [&](const Source& s) {
            g.hiscorePath = s.path;
            platform.typeWhenIdle("x");  // the error stop waits for a key
            const auto end = test::endOf([&] { loadHiscore(g); });
            return end ? end->message : std::to_string(g.s.hiscore);
        };
        std::ostringstream out;
        const auto measure = [&](const Source& s) {
            ::malloc_trim(0);
            if (!resetPeak()) return false;
            const long before = statusKb("VmHWM");
            const std::string outcome = load(s);
            const long after = statusKb("VmHWM");
            out << s.name << " " << outcome << " " << (after - before) << "\n";
            return true;
        };
        // A first round brings in every page the loads and the measuring use.
        for (const Source& s : sources)
            if (!measure(s)) return "<no clear_refs>";
        out.str("");
        for (const Source& s : sources) measure(s);
        return out.str();
    });
    if (report == "<no clear_refs>") GTEST_SKIP() << "this kernel cannot reset a process's peak memory";

    std::istringstream lines(report);
    std::cout << "peak memory of each load beyond the present, in kB:\n" << report;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << report;
        const std::size_t last = line.rfind(' ');
        EXPECT_EQ(line.substr(0, last), s.name + " " + s.outcome);
        // Pages are 4 kB; an ordinary load grows nothing. The old reader
        // kept 64 kB of every file.
        EXPECT_LE(std::stol(line.substr(last + 1)), 16) << "kB of memory beyond the present for one load";
    }
}

}  // namespace
}  // namespace vk
