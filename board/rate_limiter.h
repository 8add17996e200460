// A token bucket per address: `burst` submissions at once, then one every
// 60/perMinute seconds. Addresses whose buckets are full are forgotten.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vk::board {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60), burst_(burst) {}
    // 0 when the address may go on; otherwise the seconds to wait (at least 1).
    int take(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace vk::board
