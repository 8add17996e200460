#include "replay/checkpoint.h"

#include <cstdint>
#include <cstring>

#include "game/game.h"

namespace vk::replay {

namespace {

// FNV-1a over 64-bit words: quick enough to hash the whole screen every
// couple of seconds of play, and every pixel changes it.
class Hash {
public:
    void add(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull; }
    // The float's bits (std::bit_cast is missing from the browser build's
    // standard library).
    void add(float f) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof f);
        std::memcpy(&bits, &f, sizeof bits);
        add(std::uint64_t(bits));
    }
    void bytes(const std::uint8_t* p, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            add(w);
        }
        for (; i < n; ++i) add(std::uint64_t(p[i]));
    }
    std::uint16_t fold() const {
        const std::uint64_t x = h_ ^ (h_ >> 32);
        return static_cast<std::uint16_t>(x ^ (x >> 16));
    }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint16_t stateHash(Game& g) {
    Hash h;
    const GameState& s = g.s;
    for (const std::int16_t v : {s.planeRow, s.planeCol, s.bombRow, s.bombCol, s.bombTick, s.gunCol, s.armour,
                                 s.shotRow, s.shotCol, s.planeDir, s.shotTick, s.planesShot, s.hiscore})
        h.add(std::uint64_t(std::uint16_t(v)));
    h.add(s.planeTick);
    h.add(s.dirTick);
    h.add(s.gunMoved);
    h.bytes(reinterpret_cast<const std::uint8_t*>(s.key.data()), s.key.size());
    h.add(std::uint64_t(g.con.workTime()));
    const Picture p = g.con.screen().picture();
    h.bytes(p.pixels, std::size_t(p.width) * std::size_t(p.height));
    for (const Rgb6& c : p.palette) h.add(std::uint64_t(c.r) << 16 | std::uint64_t(c.g) << 8 | c.b);
    return h.fold();
}

}  // namespace vk::replay
