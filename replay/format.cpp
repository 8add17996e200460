#include "replay/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <initializer_list>
#include <limits>

namespace vk::replay {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'R', 'P'};
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxHiscoreBytes = 65536;

// Key kinds, two bits a key: the three keys of play are only their kind,
// every other key also has its text in the section's last part.
enum KeyKind : std::uint8_t { kSpace, kLeft, kRight, kOther };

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

// Out of line: it is written at some twenty places, and the page's program
// would carry a copy for each.
[[gnu::noinline]] void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
std::size_t varintSize(std::uint64_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}
void putText(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

// A message of words and numbers (none of them negative), joined in one
// place: a chain of string additions at each of the many messages would be
// carried by the page's program once for each.
class Piece {
public:
    Piece(std::string_view text) : text_(text) {}
    Piece(const char* text) : text_(text) {}
    Piece(const std::string& text) : text_(text) {}
    template <std::unsigned_integral N>
    Piece(N number) : number_(number), isNumber_(true) {}
    Piece(int number) : Piece(static_cast<unsigned>(number)) {}

    void appendTo(std::string& out) const {
        if (!isNumber_) {
            out += text_;
            return;
        }
        char digits[20];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, number_).ptr);
    }

private:
    std::string_view text_;
    std::uint64_t number_ = 0;
    bool isNumber_ = false;
};

std::string join(std::initializer_list<Piece> pieces) {
    std::string out;
    for (const Piece& piece : pieces) piece.appendTo(out);
    return out;
}

// Reading the parts of a file whose length and checksum were found right:
// every step checks what is left, and a value out of its range, or a part
// running past the end, is damage (the file was not written by this game).
class Reader {
public:
    Reader(std::string_view b, std::size_t at) : b_(b), at_(at) {}
    bool failed() const { return bad_; }
    std::size_t left() const { return b_.size() - at_; }
    std::size_t at() const { return at_; }

    std::uint8_t byte(const char* what) {
        if (bad_) return 0;
        if (at_ >= b_.size()) {
            damage(join({what, " runs past the replay's end"}));
            return 0;
        }
        return static_cast<std::uint8_t>(b_[at_++]);
    }
    // At most ten bytes, and a value above `max` is damage: no read
    // without bound, no number that wraps.
    std::uint64_t varint(std::uint64_t max, const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t c = byte(what);
            if (bad_) return 0;
            if (shift == 63 && c > 1) break;
            v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
            if ((c & 0x80) == 0) {
                if (v <= max) return v;
                damage(join({what, " is out of range (", v, ")"}));
                return 0;
            }
        }
        damage(join({what, " is not a number"}));
        return 0;
    }
    std::string text(std::size_t max, const char* what) {
        const std::size_t n = static_cast<std::size_t>(varint(max, what));
        if (bad_) return {};
        if (n > left()) {
            damage(join({what, " runs past the replay's end"}));
            return {};
        }
        std::string s(b_.substr(at_, n));
        at_ += n;
        return s;
    }
    // The next n bytes (the caller made sure there are so many).
    std::string_view take(std::size_t n) {
        const std::string_view part = b_.substr(at_, n);
        at_ += n;
        return part;
    }
    // A count of things each at least `minBytes` long: one that could not
    // fit in what is left is damage, not a reason to reserve memory.
    std::size_t count(std::size_t max, std::size_t minBytes, const char* what) {
        const std::uint64_t n = varint(std::numeric_limits<std::uint32_t>::max(), what);
        if (bad_) return 0;
        if (n > max || n * minBytes > left())
            damage(join({"it claims ", n, " ", what, " in ", b_.size() + 4, " bytes"}));
        return bad_ ? 0 : static_cast<std::size_t>(n);
    }
    void damage(std::string why) {
        if (!bad_) why_ = std::move(why);
        bad_ = true;
    }
    const std::string& why() const { return why_; }

private:
    std::string_view b_;
    std::size_t at_;
    bool bad_ = false;
    std::string why_;
};

// Bits, the first in a byte's lowest bit.
class BitWriter {
public:
    void bit(bool b) {
        if (used_ == 0) bytes_.push_back(0);
        if (b) bytes_.back() = static_cast<char>(bytes_.back() | 1 << used_);
        used_ = (used_ + 1) & 7;
    }
    void bits(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bit((v >> i) & 1);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::string_view b) : b_(b) {}
    // False past the end (and the reader is spent).
    bool bit(bool& out) {
        if (at_ >= b_.size() * 8) return false;
        out = (static_cast<std::uint8_t>(b_[at_ / 8]) >> (at_ % 8)) & 1;
        ++at_;
        return true;
    }
    // What is left of the last byte is zero bits.
    bool restIsZero() const {
        if (b_.empty() || at_ % 8 == 0) return at_ == b_.size() * 8;
        return at_ / 8 == b_.size() - 1 && (static_cast<std::uint8_t>(b_.back()) >> (at_ % 8)) == 0;
    }

private:
    std::string_view b_;
    std::size_t at_ = 0;
};

KeyKind kindOf(const std::string& key) {
    if (key == " ") return kSpace;
    if (key == std::string("\0K", 2)) return kLeft;
    if (key == std::string("\0M", 2)) return kRight;
    return kOther;
}

constexpr int kMaxRice = 22;

// The keys: their kinds and their distances in reads, each from the key
// before, as one stream of bits. A kind is a prefix code, shortest for the
// commonest (0, 10, 110, 111, in the order the section's first byte gives);
// a distance is a Rice code with the section's parameter k: distance >> k
// as that many 1 bits and a 0, then its k low bits. A player's keys come a
// few hundred reads apart, unevenly: k = 8 spends about ten bits on one,
// where bytes would spend sixteen. The other keys' texts follow.
void putKeys(std::string& out, const std::vector<KeyEvent>& keys) {
    const std::size_t n = keys.size();
    putVarint(out, n);
    if (n == 0) return;
    std::vector<std::uint32_t> deltas(n);
    std::array<std::size_t, 4> seen{};
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The keys come in the order of their reads.
        const std::uint32_t read = std::max(keys[i].read, last);
        deltas[i] = read - last;
        last = read;
        ++seen[kindOf(keys[i].key)];
    }
    std::array<std::uint8_t, 4> order{kSpace, kLeft, kRight, kOther};
    std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return seen[a] > seen[b]; });
    std::array<int, 4> rank{};
    for (int i = 0; i < 4; ++i) rank[order[i]] = i;
    int k = 0;
    std::uint64_t bestBits = std::numeric_limits<std::uint64_t>::max();
    for (int candidate = 0; candidate <= kMaxRice; ++candidate) {
        std::uint64_t bits = 0;
        for (const std::uint32_t d : deltas) bits += (d >> candidate) + 1 + candidate;
        if (bits < bestBits) {
            bestBits = bits;
            k = candidate;
        }
    }
    out.push_back(static_cast<char>(order[0] | order[1] << 2 | order[2] << 4 | order[3] << 6));
    out.push_back(static_cast<char>(k));
    BitWriter w;
    for (std::size_t i = 0; i < n; ++i) {
        const int r = rank[kindOf(keys[i].key)];
        for (int j = 0; j < r; ++j) w.bit(true);
        if (r < 3) w.bit(false);
        for (std::uint32_t q = deltas[i] >> k; q > 0; --q) w.bit(true);
        w.bit(false);
        w.bits(deltas[i], k);
    }
    putVarint(out, w.bytes().size());
    out += w.bytes();
    for (const KeyEvent& key : keys)
        if (kindOf(key.key) == kOther) putText(out, std::string_view(key.key).substr(0, kMaxText));
}

void readKeys(Reader& in, Replay& r) {
    const std::size_t n = static_cast<std::size_t>(in.varint(kMaxReads, "the number of key events"));
    if (in.failed() || n == 0) return;
    const std::uint8_t orderByte = in.byte("the keys' kinds");
    std::array<std::uint8_t, 4> order{};
    std::array<bool, 4> named{};
    for (int i = 0; i < 4; ++i) {
        order[i] = (orderByte >> (2 * i)) & 3;
        named[order[i]] = true;
    }
    if (!(named[0] && named[1] && named[2] && named[3])) in.damage("the keys' kinds are no order of the four");
    const std::uint8_t k = in.byte("the keys' code");
    if (k > kMaxRice) in.damage("the keys' code is none this game writes");
    const std::size_t size = static_cast<std::size_t>(in.varint(kMaxBytes, "the keys' length"));
    if (in.failed()) return;
    // Each key takes two bits at least.
    if (size > in.left() || n > size * 4) {
        in.damage(join({"it claims ", n, " key events in ", size, " bytes of keys"}));
        return;
    }
    BitReader bits(in.take(size));
    r.keys.resize(n);
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < n && !in.failed(); ++i) {
        bool b = false;
        int rank = 0;
        while (rank < 3 && bits.bit(b) && b) ++rank;
        std::uint64_t q = 0;
        bool ok = true;
        while ((ok = bits.bit(b)) && b && q <= kMaxReads) ++q;
        std::uint64_t low = 0;
        for (int j = 0; j < k && ok; ++j) {
            ok = bits.bit(b);
            low |= std::uint64_t(b) << j;
        }
        if (!ok) {
            in.damage("the keys run past their part");
            break;
        }
        read += q << k | low;
        if (read > r.reads) {
            in.damage("a key comes after the replay's last read");
            break;
        }
        r.keys[i].read = static_cast<std::uint32_t>(read);
        switch (order[rank]) {
            case kSpace: r.keys[i].key = " "; break;
            case kLeft: r.keys[i].key = std::string("\0K", 2); break;
            case kRight: r.keys[i].key = std::string("\0M", 2); break;
            default: r.keys[i].key.clear();  // its text follows
        }
    }
    if (!in.failed() && !bits.restIsZero()) in.damage("the keys' part is longer than its keys");
    for (std::size_t i = 0; i < n && !in.failed(); ++i) {
        if (!r.keys[i].key.empty()) continue;
        r.keys[i].key = in.text(kMaxText, "a key");
        if (!in.failed() && r.keys[i].key.empty()) in.damage("a key is empty");
    }
}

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
    std::string body;
    putText(body, std::string_view(r.gameVersion).substr(0, kMaxText));
    putVarint(body, static_cast<std::uint64_t>(r.date < 0 ? 0 : r.date));
    body.push_back(static_cast<char>(r.seed.hours));
    body.push_back(static_cast<char>(r.seed.minutes));
    body.push_back(static_cast<char>(r.seed.seconds));
    body.push_back(static_cast<char>(r.seed.hundredths));
    putText(body, std::string_view(r.name).substr(0, kMaxText));
    putVarint(body, zigzag(r.count));
    putVarint(body, r.games);
    putVarint(body, r.reads);
    putVarint(body, r.checkpointPasses);

    putVarint(body, r.hiscoreLoads.size());
    for (const HiscoreLoad& h : r.hiscoreLoads) {
        putVarint(body, static_cast<std::uint64_t>(h.error));
        if (h.error == 0) putText(body, h.bytes);
    }
    putVarint(body, r.fileResults.size());
    for (const int e : r.fileResults) putVarint(body, static_cast<std::uint64_t>(e));

    putKeys(body, r.keys);

    body.push_back(static_cast<char>(r.stop));
    putVarint(body, r.stopRead);

    putVarint(body, r.jumps.size());
    Micros lastMoment = 0;
    for (const TimeJump& j : r.jumps) {
        putVarint(body, static_cast<std::uint64_t>(j.moment - lastMoment));
        putVarint(body, static_cast<std::uint64_t>(j.lost));
        lastMoment = j.moment;
    }

    putVarint(body, r.checkpoints.size());
    for (const std::uint16_t c : r.checkpoints) {
        body.push_back(static_cast<char>(c & 0xFF));
        body.push_back(static_cast<char>(c >> 8));
    }

    // The whole file's length, its own bytes included.
    const std::size_t fixed = sizeof kMagic + 1 + body.size() + 4;
    std::size_t length = fixed + 1;
    while (varintSize(length) != length - fixed) length = fixed + varintSize(length);
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kFormat));
    putVarint(out, length);
    out += body;
    const std::uint32_t crc = crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(crc >> (8 * i)));
    return out;
}

Decoded decode(std::string_view bytes) {
    using Kind = DecodeError::Kind;
    const std::string_view magic(kMagic, sizeof kMagic);
    if (bytes.size() > kMaxBytes)
        return failure(Kind::TooLarge,
                       join({"too large to be a replay (", bytes.size(), " bytes; a replay is at most ", kMaxBytes, ")"}));
    if (bytes.empty()) return failure(Kind::NotAReplay, "not a replay of this game (the file is empty)");
    if (bytes.size() <= sizeof kMagic && magic.substr(0, bytes.size()) == bytes)
        return failure(Kind::CutShort, join({"the replay is cut short (", bytes.size(), " bytes)"}));
    if (bytes.substr(0, sizeof kMagic) != magic) return failure(Kind::NotAReplay, "not a replay of this game");
    const int format = static_cast<std::uint8_t>(bytes[sizeof kMagic]);
    if (format > kFormat)
        return failure(Kind::Newer, join({"a replay from a newer version of the game (format ", format,
                                          "); this version plays format ", kFormat}));
    if (format < kFormat)
        return failure(Kind::Older, join({"a replay from an older version of the game (format ", format,
                                          "); this version plays format ", kFormat}));

    // The length first: a file shorter than it says was cut short (a
    // download, a copy, a link that lost its end), one longer has something
    // after it; only then the checksum, and only then the parts.
    std::uint64_t length = 0;
    std::size_t at = sizeof kMagic + 1;
    for (int shift = 0;; shift += 7) {
        if (at >= bytes.size())
            return failure(Kind::CutShort, join({"the replay is cut short (", bytes.size(), " bytes)"}));
        const std::uint8_t c = static_cast<std::uint8_t>(bytes[at++]);
        length |= static_cast<std::uint64_t>(c & 0x7F) << shift;
        if ((c & 0x80) == 0) break;
        if (shift >= 21) return failure(Kind::Damaged, "the replay is damaged (its length is not a number)");
    }
    if (length > kMaxBytes || length < at + 4)
        return failure(Kind::Damaged, join({"the replay is damaged (it claims to be ", length, " bytes long)"}));
    if (bytes.size() < length)
        return failure(Kind::CutShort,
                       join({"the replay is cut short (it has ", bytes.size(), " of its ", length, " bytes)"}));
    if (bytes.size() > length)
        return failure(Kind::Damaged, join({"the replay is damaged (", bytes.size() - length,
                                            bytes.size() - length == 1 ? " byte" : " bytes", " after its end)"}));
    const std::size_t body = static_cast<std::size_t>(length) - 4;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body + i])) << (8 * i);
    if (stored != crc32(bytes.substr(0, body)))
        return failure(Kind::Damaged, "the replay is damaged (its checksum does not match)");

    Reader in(bytes.substr(0, body), at);
    Replay r;
    r.gameVersion = in.text(kMaxText, "the game's version");
    r.date = static_cast<std::int64_t>(in.varint(std::uint64_t(1) << 40, "the date"));
    r.seed.hours = in.byte("the time of day");
    r.seed.minutes = in.byte("the time of day");
    r.seed.seconds = in.byte("the time of day");
    r.seed.hundredths = in.byte("the time of day");
    if (r.seed.hours > 23 || r.seed.minutes > 59 || r.seed.seconds > 59 || r.seed.hundredths > 99)
        in.damage("the time of day is no time of day");
    r.name = in.text(kMaxText, "the name");
    const std::int64_t count = unzigzag(in.varint(std::uint64_t(1) << 17, "the count"));
    if (count < -32768 || count > 32767) in.damage("the count is out of range");
    r.count = static_cast<std::int16_t>(count);
    r.games = static_cast<std::uint32_t>(in.varint(kMaxReads, "the number of games"));
    r.reads = static_cast<std::uint32_t>(in.varint(kMaxReads, "the number of reads"));
    // Every checkpoint hashes the whole screen: an interval of a few passes
    // would make a file of a megabyte cost a verifier minutes.
    r.checkpointPasses = static_cast<std::uint32_t>(in.varint(1'000'000, "the checkpoints' interval"));
    if (!in.failed() && r.checkpointPasses < kMinCheckpointPasses)
        in.damage(join({"the checkpoints' interval is out of range (", r.checkpointPasses, ")"}));

    const std::size_t loads = in.count(kMaxReads, 1, "hiscore readings");
    for (std::size_t i = 0; i < loads && !in.failed(); ++i) {
        HiscoreLoad h;
        h.error = static_cast<int>(in.varint(4096, "a hiscore reading's error"));
        if (h.error == 0) h.bytes = in.text(kMaxHiscoreBytes, "a hiscore reading");
        r.hiscoreLoads.push_back(std::move(h));
    }
    const std::size_t results = in.count(kMaxReads, 1, "file results");
    for (std::size_t i = 0; i < results && !in.failed(); ++i)
        r.fileResults.push_back(static_cast<int>(in.varint(4096, "a file result")));

    readKeys(in, r);
    const std::uint8_t stop = in.byte("the stop");
    if (stop > static_cast<std::uint8_t>(StopRequest::Terminate)) in.damage("the stop is none the game knows");
    r.stop = static_cast<StopRequest>(stop);
    r.stopRead = static_cast<std::uint32_t>(in.varint(kMaxReads, "the stop's read"));

    // The stalls of the host the clock jumped over, each at the console's
    // moment of work; neither a moment nor a jump beyond a day is a game's.
    constexpr std::uint64_t kDay = 86'400'000'000ull;
    const std::size_t jumps = in.count(kMaxReads, 2, "stalls");
    Micros moment = 0;
    for (std::size_t i = 0; i < jumps && !in.failed(); ++i) {
        moment += static_cast<Micros>(in.varint(kDay, "a stall's moment"));
        const Micros lost = static_cast<Micros>(in.varint(kDay, "a stall's length"));
        if (in.failed()) break;
        if (moment > static_cast<Micros>(kDay) || lost == 0) in.damage("a stall out of range");
        r.jumps.push_back({moment, lost});
    }

    const std::size_t checkpoints = in.count(kMaxReads, 2, "checkpoints");
    for (std::size_t i = 0; i < checkpoints && !in.failed(); ++i) {
        const std::uint16_t lo = in.byte("a checkpoint");
        const std::uint16_t hi = in.byte("a checkpoint");
        r.checkpoints.push_back(static_cast<std::uint16_t>(lo | hi << 8));
    }
    if (!in.failed() && in.left() != 0) in.damage(join({in.left(), " bytes after its last part"}));
    if (in.failed()) return failure(Kind::Damaged, join({"the replay is damaged (", in.why(), ")"}));
    Decoded d;
    d.replay = std::move(r);
    return d;
}

}  // namespace vk::replay
