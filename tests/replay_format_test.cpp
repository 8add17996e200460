// Bad replays get a clear message and nothing else: a file cut short, a
// file of another kind renamed, a wrong checksum, a newer or older format,
// an absurd count, a gigantic file. The fixtures are made from a replay
// recorded from a whole game (tests/replays/), or written here byte by byte
// as docs/replay-format.md gives the format, so that the reader is held to
// the document and not to its own writer. And a replay whose game parts from
// this version's says where, by the game clock.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "replay/file.h"
#include "replay/format.h"
#include "replay/playback.h"
#include "replay/verify.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

using replay::DecodeError;
using replay::Replay;
using replay::Verdict;
using Kind = DecodeError::Kind;

std::string setFile(const std::string& name) {
    std::ifstream in(std::filesystem::path(VK_REPLAY_DIR) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The format as the document gives it, written here on its own.
struct Bytes {
    std::string b;
    Bytes& byte(int v) {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& varint(std::uint64_t v) {
        for (; v >= 0x80; v >>= 7) b.push_back(static_cast<char>(0x80 | (v & 0x7F)));
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& text(const std::string& s) {
        varint(s.size());
        b += s;
        return *this;
    }
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
};

// A header: version "1.0", 2027-01-01, 12:00:00.00, name "Eva", count 7,
// one game of `reads` reads, a checkpoint every 4000 passes; one hiscore
// reading of " 3 \r\nOld\r\n", no file results.
Bytes header(std::uint32_t reads = 1000) {
    Bytes h;
    h.text("1.0").varint(1'798'761'600).byte(12).byte(0).byte(0).byte(0).text("Eva").varint(14);
    h.varint(1).varint(reads).varint(4000);
    h.varint(1).varint(0).text(" 3 \r\nOld\r\n");
    h.varint(0);
    return h;
}
// The end of a body: no stop, no stalls, no checkpoints.
Bytes& tail(Bytes& b) { return b.byte(0).varint(0).varint(0).varint(0); }

// Magic, format, the length and the checksum around a body.
std::string file(const std::string& body, int format = 1) {
    const std::size_t fixed = 4 + 1 + body.size() + 4;
    std::size_t length = fixed + 1;
    while (Bytes().varint(length).b.size() != length - fixed) length = fixed + Bytes().varint(length).b.size();
    std::string out = Bytes().raw("VKRP").byte(format).varint(length).raw(body).b;
    const std::uint32_t crc = replay::crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
}

TEST(ReplayFormat, TheChecksumIsZlibsCrc32) {
    // The check value of CRC-32 as zlib, PNG and gzip compute it.
    EXPECT_EQ(replay::crc32("123456789"), 0xCBF43926u);
}

TEST(ReplayFormat, AFileWrittenByTheDocumentReadsAsItSays) {
    // Three keys: Space at read 5, the left arrow in the same read, Enter at
    // read 9. Kinds in the order left, Space, right, other (0, 10, 110, 111);
    // k = 2. Space: 10, distance 5 = 1 one, 0, low bits 1 0. Left: 0,
    // distance 0 = 0, 0 0. Enter: 111, distance 4 = 1, 0, 0 0. The 17 bits
    // from the lowest: 10101000 00111100 0 -> 0x15 0x3C 0x00.
    Bytes body = header();
    body.varint(3).byte(1 | 0 << 2 | 2 << 4 | 3 << 6).byte(2).varint(3).byte(0x15).byte(0x3C).byte(0x00).text("\r");
    // The window closed after read 999; one stall of 0.7 s at 12.345 s of work.
    body.byte(1).varint(999).varint(1).varint(12'345'000).varint(700'000);
    body.varint(2).byte(0x34).byte(0x12).byte(0xFF).byte(0x00);
    const replay::Decoded d = replay::decode(file(body.b));
    ASSERT_TRUE(d.replay) << d.error.message;
    const Replay& r = *d.replay;
    EXPECT_EQ(r.gameVersion, "1.0");
    EXPECT_EQ(r.date, 1'798'761'600);
    EXPECT_EQ(r.seed.hours, 12);
    EXPECT_EQ(r.name, "Eva");
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(r.games, 1u);
    EXPECT_EQ(r.reads, 1000u);
    ASSERT_EQ(r.jumps.size(), 1u);
    EXPECT_EQ(r.jumps[0].moment, 12'345'000);
    EXPECT_EQ(r.jumps[0].lost, 700'000);
    EXPECT_EQ(r.checkpointPasses, 4000u);
    ASSERT_EQ(r.hiscoreLoads.size(), 1u);
    EXPECT_EQ(r.hiscoreLoads[0].bytes, " 3 \r\nOld\r\n");
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[0].read, 5u);
    EXPECT_EQ(r.keys[0].key, " ");
    EXPECT_EQ(r.keys[1].read, 5u);
    EXPECT_EQ(r.keys[1].key, std::string("\0K", 2));
    EXPECT_EQ(r.keys[2].read, 9u);
    EXPECT_EQ(r.keys[2].key, "\r");
    EXPECT_EQ(r.stop, StopRequest::WindowClosed);
    EXPECT_EQ(r.stopRead, 999u);
    EXPECT_EQ(r.checkpoints, (std::vector<std::uint16_t>{0x1234, 0x00FF}));
    // And the game's own writer writes the same keys back as they read.
    const replay::Decoded again = replay::decode(replay::encode(r));
    ASSERT_TRUE(again.replay) << again.error.message;
    EXPECT_EQ(again.replay->keys.size(), 3u);
    EXPECT_EQ(again.replay->keys[2].read, 9u);
}

struct BadFile {
    const char* what;
    std::function<std::string()> bytes;
    Kind kind;
    std::function<std::string()> message;  // exactly what the player is told
};

std::string withByte(std::string s, std::size_t at, int value) {
    s[at] = static_cast<char>(value);
    return s;
}

const std::string kTypical = setFile("typical.vkr");
const std::string kSize = std::to_string(kTypical.size());

std::vector<BadFile> badFiles() {
    const auto damaged = [](std::string why) { return [why] { return "the replay is damaged (" + why + ")"; }; };
    return {
        {"cut in half", [] { return kTypical.substr(0, kTypical.size() / 2); }, Kind::CutShort,
         [] { return "the replay is cut short (it has " + std::to_string(kTypical.size() / 2) + " of its " + kSize + " bytes)"; }},
        {"its last byte lost", [] { return kTypical.substr(0, kTypical.size() - 1); }, Kind::CutShort,
         [] { return "the replay is cut short (it has " + std::to_string(kTypical.size() - 1) + " of its " + kSize + " bytes)"; }},
        {"cut inside the magic", [] { return std::string("VKR"); }, Kind::CutShort,
         [] { return std::string("the replay is cut short (3 bytes)"); }},
        {"cut after the format", [] { return kTypical.substr(0, 5); }, Kind::CutShort,
         [] { return std::string("the replay is cut short (5 bytes)"); }},
        {"a hiscore file renamed", [] { return std::string(" 3 \r\nOld\r\n"); }, Kind::NotAReplay,
         [] { return std::string("not a replay of this game"); }},
        {"a PNG renamed", [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }, Kind::NotAReplay,
         [] { return std::string("not a replay of this game"); }},
        {"an empty file", [] { return std::string(); }, Kind::NotAReplay,
         [] { return std::string("not a replay of this game (the file is empty)"); }},
        {"a checkpoint changed", [] { return withByte(kTypical, kTypical.size() - 6, kTypical[kTypical.size() - 6] ^ 0x10); },
         Kind::Damaged, damaged("its checksum does not match")},
        {"the checksum changed", [] { return withByte(kTypical, kTypical.size() - 1, kTypical.back() ^ 0x01); },
         Kind::Damaged, damaged("its checksum does not match")},
        {"a key's bit changed", [] { return withByte(kTypical, kTypical.size() / 2, kTypical[kTypical.size() / 2] ^ 0x04); },
         Kind::Damaged, damaged("its checksum does not match")},
        {"a byte after its end", [] { return kTypical + "x"; }, Kind::Damaged, damaged("1 byte after its end")},
        {"two replays in one file", [] { return kTypical + kTypical; }, Kind::Damaged,
         damaged(std::to_string(kTypical.size()) + " bytes after its end")},
        {"a newer format", [] { return withByte(kTypical, 4, 2); }, Kind::Newer,
         [] { return std::string("a replay from a newer version of the game (format 2); this version plays format 1"); }},
        {"a far newer format", [] { return withByte(kTypical.substr(0, 9), 4, 200); }, Kind::Newer,
         [] { return std::string("a replay from a newer version of the game (format 200); this version plays format 1"); }},
        {"an older format", [] { return withByte(kTypical, 4, 0); }, Kind::Older,
         [] { return std::string("a replay from an older version of the game (format 0); this version plays format 1"); }},
        {"a length of no file", [] { return Bytes().raw("VKRP").byte(1).varint(50'000'000).raw(std::string(20, '\0')).b; },
         Kind::Damaged, damaged("it claims to be 50000000 bytes long")},
        {"a gigantic file", [] { return "VKRP" + std::string(replay::kMaxBytes, 'x'); }, Kind::TooLarge,
         [] { return "too large to be a replay (" + std::to_string(replay::kMaxBytes + 4) +
                     " bytes; a replay is at most 1048576)"; }},
        // With the length and checksum right: only a writer that is not
        // this game's makes these.
        {"three million keys in four bytes",
         [] {
             Bytes b = header();
             b.varint(3'000'000).byte(0xE4).byte(8).varint(4).raw("abcd");
             return file(tail(b).b);
         },
         Kind::Damaged, damaged("it claims 3000000 key events in 4 bytes of keys")},
        {"four million hiscore readings",
         [] {
             Bytes b;
             b.text("1.0").varint(0).byte(12).byte(0).byte(0).byte(0).text("").varint(0).varint(1).varint(10).varint(4000);
             b.varint(4'000'000).raw(std::string(40, '\0'));
             return file(b.b);
         },
         Kind::Damaged, [] { return std::string("the replay is damaged (it claims 4000000 hiscore readings in 69 bytes)"); }},
        {"a key after the last read",
         [] {
             Bytes b = header(100);
             // One Space 200 reads in: k = 8, Space first (0), 200 = 0 ones, 0, then 8 bits.
             b.varint(1).byte(0xE4).byte(8).varint(2).byte(200 << 2 & 0xFF).byte(200 >> 6);
             return file(tail(b).b);
         },
         Kind::Damaged, damaged("a key comes after the replay's last read")},
        {"the 25th hour",
         [] {
             Bytes b;
             b.text("1.0").varint(0).byte(25).byte(0).byte(0).byte(0);
             return file(b.b);
         },
         Kind::Damaged, damaged("the time of day is no time of day")},
        {"a checkpoint every ten passes",
         [] {
             Bytes b;
             b.text("1.0").varint(0).byte(12).byte(0).byte(0).byte(0).text("").varint(0).varint(1).varint(10).varint(10);
             return file(b.b);
         },
         Kind::Damaged, damaged("the checkpoints' interval is out of range (10)")},
        {"a part left over",
         [] {
             Bytes b = header();
             b.varint(0);
             return file(tail(b).raw("zz").b);
         },
         Kind::Damaged, damaged("2 bytes after its last part")},
    };
}

TEST(ReplayFormat, EveryBadFileIsRefusedWithItsOwnMessage) {
    ASSERT_GT(kTypical.size(), 100u) << "tests/replays/typical.vkr is missing";
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        const std::string bytes = bad.bytes();
        const replay::Decoded d = replay::decode(bytes);
        ASSERT_FALSE(d.replay) << "a replay was read from it";
        EXPECT_EQ(d.error.kind, bad.kind);
        EXPECT_EQ(d.error.message, bad.message());
        // verify says the same, and that it is no replay.
        const Verdict v = replay::verify(bytes);
        EXPECT_EQ(v.status, Verdict::Status::NotAReplay);
        EXPECT_EQ(replay::exitStatus(v), 2);
        EXPECT_EQ(v.message, bad.message());
    }
}

TEST(ReplayFormat, EveryCutOfARealReplayIsCutShortAndEveryBitFlipIsCaught) {
    for (std::size_t n = 0; n < kTypical.size(); ++n) {
        const replay::Decoded d = replay::decode(kTypical.substr(0, n));
        ASSERT_FALSE(d.replay) << "a replay was read from its first " << n << " bytes";
        if (n > 0) {
            ASSERT_EQ(d.error.kind, Kind::CutShort) << n << " bytes: " << d.error.message;
        }
    }
    for (std::size_t i = 5; i < kTypical.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string s = kTypical;
            s[i] = static_cast<char>(s[i] ^ (1 << bit));
            const replay::Decoded d = replay::decode(s);
            ASSERT_FALSE(d.replay) << "byte " << i << " bit " << bit << " flipped still reads";
        }
}

TEST(ReplayFormat, AGiganticFileIsRefusedBeforeItIsRead) {
    test::TempDir dir;
    const auto big = dir.path() / "huge.vkr";
    test::writeFile(big, "VKRP\x01");
    // Eight gigabytes, sparse: reading it would take the whole test's time.
    std::filesystem::resize_file(big, std::uintmax_t(8) << 30);
    const auto start = std::chrono::steady_clock::now();
    const replay::Decoded d = replay::readFile(big);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the file was read";
    ASSERT_FALSE(d.replay);
    EXPECT_EQ(d.error.kind, Kind::TooLarge);
    EXPECT_EQ(d.error.message, "too large to be a replay (8589934592 bytes; a replay is at most 1048576)");

    EXPECT_EQ(replay::readFile(dir.path() / "none.vkr").error.message, "the file cannot be read (No such file or directory)");
    EXPECT_EQ(replay::readFile(dir.path()).error.message, "it is a folder, not a replay");
    test::writeFile(dir.path() / "typical.vkr", kTypical);
    const replay::Decoded good = replay::readFile(dir.path() / "typical.vkr");
    ASSERT_TRUE(good.replay) << good.error.message;
    EXPECT_EQ(good.replay->count, 10);
}

// Where each checkpoint of a replay falls: the read and the game clock.
struct Mark {
    std::uint32_t read;
    std::string clock;
};
std::vector<Mark> checkpointMarks(const Replay& r) {
    std::vector<Mark> marks;
    replay::Playback playback(r);
    Console console(playback);
    Game game(console);
    long passes = 0;
    game.afterPass = [&](Game& g) {
        if (++passes % r.checkpointPasses == 0) marks.push_back({playback.reads(), g.con.readClock()});
    };
    playback.attach(game);
    runToTheEnd(game);
    return marks;
}

std::string goldenClock(const std::string& golden, std::size_t checkpoint) {
    std::istringstream in(setFile(golden));
    std::string line;
    for (std::size_t i = 0; i <= checkpoint; ++i) std::getline(in, line);
    return line.substr(0, 8);
}

struct Drift {
    const char* what;
    std::function<void(Replay&)> edit;
    std::string message;
};

TEST(ReplayVerify, AReplayThatPartsFromThisGameSaysWhereByTheClock) {
    const replay::Decoded d = replay::decode(setFile("pause_and_quit_no.vkr"));
    ASSERT_TRUE(d.replay) << d.error.message;
    const Replay original = *d.replay;
    // The 11th checkpoint of that game is at 00:00:23, as its golden says.
    ASSERT_EQ(goldenClock("pause_and_quit_no.txt", 10), "00:00:23");
    const std::vector<Mark> marks = checkpointMarks(original);
    ASSERT_GT(marks.size(), 11u);
    ASSERT_EQ(marks[10].clock, "00:00:23");
    const std::vector<Drift> drifts = {
        {"another version's checkpoints from 00:00:23 on",
         [](Replay& r) {
             r.gameVersion = "0.9";
             for (std::size_t i = 10; i < r.checkpoints.size(); ++i) r.checkpoints[i] ^= 0x5A5A;
         },
         "this replay stops matching this version of the game at 00:00:23"},
        {"the first checkpoint changed", [](Replay& r) { r.checkpoints[0] ^= 1; },
         "this replay stops matching this version of the game at " + marks[0].clock},
        {"its last checkpoints lost", [](Replay& r) { r.checkpoints.resize(r.checkpoints.size() - 2); },
         "this replay stops matching this version of the game at " + marks[marks.size() - 2].clock},
        {"a checkpoint too many", [](Replay& r) { r.checkpoints.push_back(0); },
         "this replay stops matching this version of the game: the game played " + std::to_string(marks.size()) +
             " checkpoints of the replay's " + std::to_string(marks.size() + 1)},
        {"a count it did not shoot", [](Replay& r) { r.count = 99; },
         "the replay claims 99 planes, but its game shot down 15"},
    };
    for (const Drift& drift : drifts) {
        SCOPED_TRACE(drift.what);
        Replay r = original;
        drift.edit(r);
        const Verdict v = replay::verify(replay::encode(r));
        EXPECT_EQ(v.status, Verdict::Status::Mismatch);
        EXPECT_EQ(replay::exitStatus(v), 1);
        EXPECT_EQ(v.message, drift.message);
    }
    const Verdict v = replay::verify(replay::encode(original));
    EXPECT_EQ(v.status, Verdict::Status::Matched) << v.message;
    EXPECT_EQ(v.gameVersion, VK_VERSION);
}

TEST(ReplayVerify, AReplayWithAKeyTakenOutPartsAtTheNextCheckpoint) {
    const replay::Decoded d = replay::decode(setFile("typical.vkr"));
    ASSERT_TRUE(d.replay) << d.error.message;
    Replay r = *d.replay;
    // Between 00:00:21 and 00:00:23 of that game nothing is shot down and
    // no bomb hits (its golden): no explosion moves the clock on.
    ASSERT_EQ(goldenClock("typical.txt", 10), "00:00:23");
    const std::vector<Mark> marks = checkpointMarks(r);
    ASSERT_GT(marks.size(), 11u);
    ASSERT_EQ(marks[10].clock, "00:00:23");
    // The first step of the gun after the checkpoint at 00:00:21.
    std::size_t key = 0;
    while (key < r.keys.size() && (r.keys[key].read <= marks[9].read || r.keys[key].key == " ")) ++key;
    ASSERT_LT(r.keys[key].read, marks[10].read) << "no step of the gun between 00:00:21 and 00:00:23";
    r.keys.erase(r.keys.begin() + static_cast<long>(key));
    const Verdict v = replay::verify(replay::encode(r));
    EXPECT_EQ(v.status, Verdict::Status::Mismatch);
    EXPECT_EQ(v.message, "this replay stops matching this version of the game at 00:00:23");
}

TEST(ReplayVerify, ARunLongerThanTheLimitIsGivenUpThere) {
    const Verdict v = replay::verify(setFile("typical.vkr"), replay::Limits{10'000'000});
    EXPECT_EQ(v.status, Verdict::Status::Mismatch);
    EXPECT_EQ(v.message, "the replay runs longer than a verified replay may (10 seconds)");
    EXPECT_LE(v.workTime, 10'000'000 + 300'000) << "it played on past the limit";
}

}  // namespace
}  // namespace vk
