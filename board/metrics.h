// Counters for /metrics in Prometheus' text format: requests by route and
// status, verifications by outcome and the time they took, and how many
// replays are being played now.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vk::board {

class Metrics {
public:
    void request(const std::string& route, int status);
    void verification(const std::string& outcome, double seconds);
    void verifying(int change);
    std::string text();

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, long> requests_;
    std::map<std::string, long> verifications_;
    // Cumulative buckets of the verification time, in seconds.
    static constexpr double kBuckets[] = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
    long bucketCounts_[std::size(kBuckets)] = {};
    long verifyCount_ = 0;
    double verifySeconds_ = 0;
    long running_ = 0;
};

}  // namespace vk::board
