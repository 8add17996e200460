#include "replay/format.h"

#include <array>
#include <limits>

namespace vk::replay {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'R', 'P'};
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxHiscoreBytes = 65536;

// Key kinds in an event's head: the three keys of play get no byte of their
// own, so a minute of moving and firing costs a byte or two a key.
enum KeyKind : std::uint8_t { kSpace, kLeft, kRight, kChar, kScan, kText };
constexpr int kKindBits = 3;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void putText(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

// Reading: every step checks what is left; running out means the file was
// cut short, a value out of its range means it is damaged.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool failed() const { return cut_ || bad_; }
    bool cut() const { return cut_; }
    std::size_t left() const { return b_.size() - at_; }
    std::size_t at() const { return at_; }

    std::uint8_t byte() {
        if (failed()) return 0;
        if (at_ >= b_.size()) {
            cut_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(b_[at_++]);
    }
    std::uint64_t varint(std::uint64_t max) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t c = byte();
            if (failed()) return 0;
            v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
            if ((c & 0x80) == 0) {
                if (v > max) bad_ = true;
                return bad_ ? 0 : v;
            }
        }
        bad_ = true;
        return 0;
    }
    std::string text(std::size_t max) {
        const std::size_t n = static_cast<std::size_t>(varint(max));
        if (failed()) return {};
        if (n > left()) {
            cut_ = true;
            return {};
        }
        std::string s(b_.substr(at_, n));
        at_ += n;
        return s;
    }
    // A count of things each at least `minBytes` long: one that could not
    // fit in what is left is damage, not a reason to reserve memory.
    std::size_t count(std::size_t max, std::size_t minBytes, const char* what) {
        const std::uint64_t n = varint(std::numeric_limits<std::uint32_t>::max());
        if (failed()) return 0;
        if (n > max || n * minBytes > kMaxBytes) {
            // More than any file of a replay's size could hold.
            damage("it claims " + std::to_string(n) + " " + what + " in " + std::to_string(b_.size()) + " bytes");
            return 0;
        }
        if (n * minBytes > left()) cut_ = true;
        return failed() ? 0 : static_cast<std::size_t>(n);
    }
    void damage(std::string why = {}) {
        if (!bad_ && !cut_) why_ = std::move(why);
        bad_ = true;
    }
    const std::string& why() const { return why_; }

private:
    std::string_view b_;
    std::size_t at_ = 0;
    bool cut_ = false;
    bool bad_ = false;
    std::string why_;
};

Decoded failure(DecodeError::Kind kind, std::string message) {
    Decoded d;
    d.error = {kind, std::move(message)};
    return d;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string encode(const Replay& r) {
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kFormat));
    putText(out, r.gameVersion.substr(0, kMaxText));
    putVarint(out, static_cast<std::uint64_t>(r.date < 0 ? 0 : r.date));
    out.push_back(static_cast<char>(r.seed.hours));
    out.push_back(static_cast<char>(r.seed.minutes));
    out.push_back(static_cast<char>(r.seed.seconds));
    out.push_back(static_cast<char>(r.seed.hundredths));
    putText(out, r.name.substr(0, kMaxText));
    putVarint(out, zigzag(r.count));
    putVarint(out, r.games);
    putVarint(out, r.reads);
    putVarint(out, r.checkpointPasses);

    putVarint(out, r.hiscoreLoads.size());
    for (const HiscoreLoad& h : r.hiscoreLoads) {
        putVarint(out, static_cast<std::uint64_t>(h.error));
        if (h.error == 0) putText(out, h.bytes);
    }
    putVarint(out, r.fileResults.size());
    for (const int e : r.fileResults) putVarint(out, static_cast<std::uint64_t>(e));

    putVarint(out, r.keys.size());
    std::uint32_t last = 0;
    for (const KeyEvent& k : r.keys) {
        const std::uint64_t delta = k.read - last;
        last = k.read;
        std::uint8_t kind = kText;
        if (k.key == " ") kind = kSpace;
        else if (k.key == std::string("\0K", 2)) kind = kLeft;
        else if (k.key == std::string("\0M", 2)) kind = kRight;
        else if (k.key.size() == 1) kind = kChar;
        else if (k.key.size() == 2 && k.key[0] == '\0') kind = kScan;
        putVarint(out, delta << kKindBits | kind);
        if (kind == kChar) out.push_back(k.key[0]);
        if (kind == kScan) out.push_back(k.key[1]);
        if (kind == kText) putText(out, k.key.substr(0, kMaxText));
    }
    out.push_back(static_cast<char>(r.stop));
    putVarint(out, r.stopRead);

    putVarint(out, r.jumps.size());
    Micros lastMoment = 0;
    for (const TimeJump& j : r.jumps) {
        putVarint(out, static_cast<std::uint64_t>(j.moment - lastMoment));
        putVarint(out, static_cast<std::uint64_t>(j.lost));
        lastMoment = j.moment;
    }

    putVarint(out, r.checkpoints.size());
    for (const std::uint16_t c : r.checkpoints) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    const std::uint32_t crc = crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
}

Decoded decode(std::string_view bytes) {
    using Kind = DecodeError::Kind;
    if (bytes.size() > kMaxBytes)
        return failure(Kind::TooLarge, "too large to be a replay (" + std::to_string(bytes.size()) +
                                           " bytes; a replay is at most " + std::to_string(kMaxBytes) + ")");
    if (bytes.size() < sizeof kMagic + 1 || bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
        return failure(Kind::NotAReplay, "not a replay of this game");
    const int format = static_cast<std::uint8_t>(bytes[sizeof kMagic]);
    if (format > kFormat)
        return failure(Kind::Newer, "a replay from a newer version of the game (format " + std::to_string(format) +
                                        "); this version plays format " + std::to_string(kFormat));
    if (format == 0) return failure(Kind::Damaged, "the replay is damaged (format 0)");

    Reader in(bytes.substr(sizeof kMagic + 1));
    Replay r;
    r.gameVersion = in.text(kMaxText);
    r.date = static_cast<std::int64_t>(in.varint(std::uint64_t(1) << 40));
    r.seed.hours = in.byte();
    r.seed.minutes = in.byte();
    r.seed.seconds = in.byte();
    r.seed.hundredths = in.byte();
    if (r.seed.hours > 23 || r.seed.minutes > 59 || r.seed.seconds > 59 || r.seed.hundredths > 99) in.damage();
    r.name = in.text(kMaxText);
    const std::int64_t count = unzigzag(in.varint(std::uint64_t(1) << 17));
    if (count < -32768 || count > 32767) in.damage();
    r.count = static_cast<std::int16_t>(count);
    r.games = static_cast<std::uint32_t>(in.varint(kMaxReads));
    r.reads = static_cast<std::uint32_t>(in.varint(kMaxReads));
    r.checkpointPasses = static_cast<std::uint32_t>(in.varint(1'000'000));
    if (!in.failed() && r.checkpointPasses == 0) in.damage();

    const std::size_t loads = in.count(kMaxReads, 1, "hiscore readings");
    for (std::size_t i = 0; i < loads && !in.failed(); ++i) {
        HiscoreLoad h;
        h.error = static_cast<int>(in.varint(4096));
        if (h.error == 0) h.bytes = in.text(kMaxHiscoreBytes);
        r.hiscoreLoads.push_back(std::move(h));
    }
    const std::size_t results = in.count(kMaxReads, 1, "file results");
    for (std::size_t i = 0; i < results && !in.failed(); ++i) r.fileResults.push_back(static_cast<int>(in.varint(4096)));

    const std::size_t keys = in.count(kMaxReads, 1, "key events");
    if (!in.failed()) r.keys.reserve(keys);
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < keys && !in.failed(); ++i) {
        const std::uint64_t head = in.varint(std::uint64_t(kMaxReads) << kKindBits | 7);
        read += head >> kKindBits;
        if (read > kMaxReads || read > r.reads) in.damage();
        KeyEvent k;
        k.read = static_cast<std::uint32_t>(read);
        switch (head & 7) {
            case kSpace: k.key = " "; break;
            case kLeft: k.key = std::string("\0K", 2); break;
            case kRight: k.key = std::string("\0M", 2); break;
            case kChar: k.key = std::string(1, static_cast<char>(in.byte())); break;
            case kScan: k.key = std::string(1, '\0') + static_cast<char>(in.byte()); break;
            case kText:
                k.key = in.text(kMaxText);
                if (!in.failed() && k.key.empty()) in.damage();
                break;
            default: in.damage();
        }
        r.keys.push_back(std::move(k));
    }
    const std::uint8_t stop = in.byte();
    if (stop > static_cast<std::uint8_t>(StopRequest::Terminate)) in.damage();
    r.stop = static_cast<StopRequest>(stop);
    r.stopRead = static_cast<std::uint32_t>(in.varint(kMaxReads));

    // A moment or a jump beyond a day is no game's.
    constexpr std::uint64_t kDay = 86'400'000'000ull;
    const std::size_t jumps = in.count(kMaxReads, 2, "stalls");
    Micros moment = 0;
    for (std::size_t i = 0; i < jumps && !in.failed(); ++i) {
        moment += static_cast<Micros>(in.varint(kDay));
        const Micros lost = static_cast<Micros>(in.varint(kDay));
        if (!in.failed() && (moment > static_cast<Micros>(kDay) || lost == 0)) in.damage();
        r.jumps.push_back({moment, lost});
    }

    const std::size_t checkpoints = in.count(kMaxReads, 2, "checkpoints");
    for (std::size_t i = 0; i < checkpoints && !in.failed(); ++i) {
        const std::uint16_t lo = in.byte();
        const std::uint16_t hi = in.byte();
        r.checkpoints.push_back(static_cast<std::uint16_t>(lo | hi << 8));
    }
    if (in.cut() || (!in.failed() && in.left() < 4))
        return failure(Kind::CutShort, "the replay is cut short (" + std::to_string(bytes.size()) + " bytes)");
    if (in.failed())
        return failure(Kind::Damaged, in.why().empty() ? "the replay is damaged" : "the replay is damaged (" + in.why() + ")");
    if (in.left() > 4) return failure(Kind::Damaged, "the replay is damaged (bytes after its end)");
    const std::size_t body = sizeof kMagic + 1 + in.at();
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body + i])) << (8 * i);
    if (stored != crc32(bytes.substr(0, body)))
        return failure(Kind::Damaged, "the replay is damaged (its checksum does not match)");
    Decoded d;
    d.replay = std::move(r);
    return d;
}

}  // namespace vk::replay
