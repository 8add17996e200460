/*
 * Limits each address by a bucket of tokens, refilled from the time passed whenever take() looks
 * at it, with no timer.
 */
#include "board/rate_limiter.h"

#include <cmath>

namespace vk::board {

int RateLimiter::take(const std::string& address, Clock::time_point now) {
    if (perSecond_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    const auto refill = [&](Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
        b.at = now;
    };
    if (now - lastSweep_ > std::chrono::minutes(1)) {
        // A full bucket equals a new one, so erasing it changes no answer.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) refill(b);
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // At 30 a minute an empty bucket gives 1 / 0.5 = 2 s.
    return std::max(1, int(std::ceil((1 - b.tokens) / perSecond_)));
}

}  // namespace vk::board
