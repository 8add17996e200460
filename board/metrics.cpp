/*
 * Keeps running totals behind one mutex and writes them out as Prometheus text. The server's
 * threads add to them as requests are answered, and text() holds the same lock while it formats,
 * so a verification's count, sum and buckets agree within one answer. Nothing is reset here; the
 * number of replays running moves both ways.
 */
#include "board/metrics.h"

#include <sstream>

namespace vk::board {

void Metrics::request(const std::string& route, int status) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
}

void Metrics::verification(const std::string& outcome, double seconds) {
    std::lock_guard lock(mutex_);
    ++verifications_[outcome];
    ++verifyCount_;
    verifySeconds_ += seconds;
    // Counts a time in each bucket whose bound it does not pass, so text() can print the counts
    // without summing: 0.03 s goes into 0.05 and the larger ones. 3 s fits none and shows only
    // under +Inf, which is verifyCount_.
    for (std::size_t i = 0; i < std::size(kBuckets); ++i)
        if (seconds <= kBuckets[i]) ++bucketCounts_[i];
}

void Metrics::verifying(int change) {
    std::lock_guard lock(mutex_);
    running_ += change;
}

std::string Metrics::text() {
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    out << "# HELP board_requests_total Requests answered, by route and status.\n"
           "# TYPE board_requests_total counter\n";
    for (const auto& [key, n] : requests_)
        out << "board_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << n << "\n";
    out << "# HELP board_verifications_total Replays played to verify them, by outcome.\n"
           "# TYPE board_verifications_total counter\n";
    for (const auto& [outcome, n] : verifications_)
        out << "board_verifications_total{outcome=\"" << outcome << "\"} " << n << "\n";
    out << "# HELP board_verification_seconds Time spent playing a replay to verify it.\n"
           "# TYPE board_verification_seconds histogram\n";
    for (std::size_t i = 0; i < std::size(kBuckets); ++i)
        out << "board_verification_seconds_bucket{le=\"" << kBuckets[i] << "\"} " << bucketCounts_[i] << "\n";
    out << "board_verification_seconds_bucket{le=\"+Inf\"} " << verifyCount_ << "\n"
        << "board_verification_seconds_sum " << verifySeconds_ << "\n"
        << "board_verification_seconds_count " << verifyCount_ << "\n"
        << "# HELP board_verifications_running Replays being played now.\n"
           "# TYPE board_verifications_running gauge\n"
        << "board_verifications_running " << running_ << "\n";
    return out.str();
}

}  // namespace vk::board
