/*
 * Feeds scripted keys to the console against a clock held in now_, so no real time passes. Timed
 * keys move to pending_ once now_ reaches their moment, and idle keys follow one per wait; pump
 * then hands over everything pending. Waiting with an empty script for longer than idleLimit
 * raises a stop.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <limits>

namespace vk {

HeadlessPlatform::HeadlessPlatform(TimeOfDay timeOfDay) : timeOfDay_(timeOfDay) {}

void HeadlessPlatform::press(const std::string& key) { pending_.push_back(key); }

void HeadlessPlatform::pressAt(Micros moment, const std::string& key) {
    // upper_bound finds the place after keys with the same moment, so these arrive in the order
    // they were scripted.
    const auto at = std::upper_bound(timed_.begin(), timed_.end(), moment,
                                     [](Micros m, const Timed& t) { return m < t.at; });
    timed_.insert(at, Timed{moment, key});
}

void HeadlessPlatform::typeWhenIdle(const std::string& key) { idle_.push_back(key); }

void HeadlessPlatform::typeTextWhenIdle(const std::string& text) {
    for (char c : text) idle_.push_back(std::string(1, c));
}

void HeadlessPlatform::present(const Picture& picture) {
    ++frames_;
    if (!keepPictures) return;
    pixels_.assign(picture.pixels, picture.pixels + std::size_t(picture.width) * picture.height);
    picture_ = picture;
    // The copied struct still points at the caller's pixels, so it is turned to the copy held
    // here.
    picture_.pixels = pixels_.data();
}

void HeadlessPlatform::pump(Input& into) {
    while (!timed_.empty() && timed_.front().at <= now_) {
        pending_.push_back(std::move(timed_.front().key));
        timed_.pop_front();
    }
    for (std::string& k : pending_) into.keys.push_back(std::move(k));
    if (!pending_.empty()) idleSince_ = now_;
    pending_.clear();
    into.stop = stop_;
}

Looked HeadlessPlatform::look() {
    while (!timed_.empty() && timed_.front().at <= now_) {
        pending_.push_back(std::move(timed_.front().key));
        timed_.pop_front();
    }
    return {!pending_.empty(), stop_};
}

Micros HeadlessPlatform::nextTimed() const {
    return timed_.empty() ? std::numeric_limits<Micros>::max() : timed_.front().at;
}

// With now_ at 100, a deadline of 500 and a key at 300, the clock stops at 300; a deadline already
// past leaves it unchanged.
void HeadlessPlatform::sleepUntil(Micros deadline) {
    // Like a real sleep, a key arriving ends it early.
    now_ = std::max(now_, std::min(deadline, nextTimed()));
}

void HeadlessPlatform::waitForInput(Micros deadline) {
    if (idle_.empty() && onIdle) onIdle();
    // Tested again because onIdle may just have scripted a key.
    if (!idle_.empty()) {
        pending_.push_back(std::move(idle_.front()));
        idle_.pop_front();
        return;
    }
    sleepUntil(deadline);
    if (pending_.empty() && timed_.empty() && now_ - idleSince_ > idleLimit) stop_ = StopRequest::WindowClosed;
}

}  // namespace vk
