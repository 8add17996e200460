/*
 * Times a running game from two sides: a platform wrapper stamps frames, arriving keys and waits,
 * and a hook run after each pass reads the game's state. An arrow key is queued when it is taken
 * in, taken off the queue by the pass that read it, and timed when the next frame is presented.
 * Both sides share the meter's explosion count and waiting time, which the final report uses to
 * separate play from standstill.
 */
#include "bench/game_meter.h"

#include <algorithm>
#include <cstdio>

#include "console/pace.h"

namespace vk::bench {

void Meter::present(const Picture& p) {
    real_.present(p);
    // Read after the real present returns, so a latency includes the time spent showing the frame.
    const Micros t = real_.now();
    if (firstFrame < 0) {
        firstFrame = t;
        if (firstPresented) firstPresented();
    }
    if (effectPending_) {
        effectPending_ = false;
        latencies.push_back(t - effect_.at);
        if (effectShown) effectShown(effect_);
    }
}

void Meter::pump(Input& into) {
    const std::size_t before = into.keys.size();
    real_.pump(into);
    // Keys already in the queue were stamped by an earlier pump; starting at the old size avoids
    // counting them twice.
    for (std::size_t i = before; i < into.keys.size(); ++i)
        if (isArrow(into.keys[i])) arrows.push_back({real_.now(), explosions, arrowStamp ? arrowStamp() : -1.0});
}

void Meter::waitForInput(Micros d) {
    const Micros t = real_.now();
    // Runs before this wait is added to waited, so a total taken in the hook leaves the wait out.
    if (waitStarted) waitStarted(t);
    real_.waitForInput(d);
    waited += real_.now() - t;
}

GameWatch::GameWatch(Game& g, Meter& m) : meter_(m), con_(g.con) {
    // The hooks capture this, so the watch must stay in place and alive while the game runs.
    g.afterPass = [this](Game& game) {
        GameState& s = game.s;
        if (gameStartedAt_ < 0) {
            gameStartedAt_ = meter_.now();
            gameWaited_ = meter_.waited;
        }
        ++gamePasses_;
        // A hit counts once however much armour it took. This comes before the key pairing, so an
        // explosion in the very pass that read a key also marks it as held.
        meter_.explosions += (s.planesShot - before_.planesShot) + (s.armour < before_.armour ? 1 : 0);
        // An invulnerable player, so that every run reaches the game-over screen.
        s.armour = 100;
        // Saved after the refill: were 90 kept instead, a later drop from 100 to 90 would go
        // unnoticed.
        before_ = s;
        lastReading_ = con_.readClock();
        if (Meter::isArrow(s.key) && !meter_.arrows.empty()) {
            const Meter::Arrival a = meter_.arrows.front();
            meter_.arrows.pop_front();
            if (a.explosionsBefore == meter_.explosions)
                meter_.effectDue(a);
            else
                ++meter_.keysHeldByExplosions;
        }
    };
    meter_.waitStarted = [this](Micros t) {
        // Fixed-width clock text sorts in time order, so a pause at 00:00:30 isn't taken for the
        // end.
        if (gameStartedAt_ >= 0 && gameEndedAt_ < 0 && lastReading_ >= "00:00:59") {
            gameEndedAt_ = t;
            waitedAtEnd_ = meter_.waited;
            readingAtEnd_ = con_.readClock();
            ++gamesOver_;
        }
    };
}

void GameWatch::printGame() const {
    if (gamesOver_ == 0) {
        std::printf("game speed: the game did not reach its end\n");
        return;
    }
    // Passes stand still while the program waits (the pause) and while an
    // explosion holds a pass (three frames of 5000 iterations).
    const int explosions = meter_.explosions;
    const double held = double(waitedAtEnd_ - gameWaited_) / 1e6 + explosions * 3 * 5000 * double(kIterationCost) / 1e6;
    const double seconds = double(gameEndedAt_ - gameStartedAt_) / 1e6 - held;
    // At 500 µs a pass, 60 s of play expects 120000 passes.
    const double expected = seconds * 1e6 / double(kPassCost);
    std::printf("game speed: %ld passes in %.2f s of play (%d explosions, %.1f s held): %.0f expected, "
                "ratio %.4f (target within 1%%)\n",
                gamePasses_, seconds, explosions, held, expected, double(gamePasses_) / expected);
    std::printf("game end: last pass read %s, the end read %s (target 00:00:59 then 00:01:00)\n", lastReading_.c_str(),
                readingAtEnd_.c_str());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With four values, 0.5 picks index 2; 1.0 gives index 4, clamped to 3, the largest.
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void printLatency(const std::string& what, const std::vector<double>& ms, int heldByExplosions) {
    const double frame = double(kFrameInterval + kPassCost) / 1e3;
    std::printf("%s: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms over %zu keys, %d more held by "
                "explosions (target at most %.1f ms: ratio %.2f)\n",
                what.c_str(), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), ms.size(),
                heldByExplosions, frame, percentile(ms, 1.0) / frame);
}

void printLatency(const std::string& what, const std::vector<double>& ms, int heldByExplosions, double medianTargetMs,
                  double worstTargetMs) {
    const double median = percentile(ms, 0.5), worst = percentile(ms, 1.0);
    std::printf("%s: median %.2f ms (target at most %.0f ms: ratio %.2f), 95th percentile %.2f ms, worst %.2f ms "
                "(target at most %.0f ms: ratio %.2f) over %zu keys, %d more held by explosions\n",
                what.c_str(), median, medianTargetMs, median / medianTargetMs, percentile(ms, 0.95), worst,
                worstTargetMs, worst / worstTargetMs, ms.size(), heldByExplosions);
}

std::vector<double> inMs(const std::vector<Micros>& v) {
    std::vector<double> ms;
    ms.reserve(v.size());
    for (const Micros m : v) ms.push_back(double(m) / 1e3);
    return ms;
}

}  // namespace vk::bench
