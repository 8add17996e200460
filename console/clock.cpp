#include "console/clock.h"


namespace vk {

namespace {
constexpr Micros kSecond = 1'000'000;
constexpr Micros kDay = 86'400 * kSecond;

int twoDigits(std::string_view s, std::size_t at) {
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}
}  // namespace

GameClock::GameClock(TimeOfDay t, Micros now)
    : setTime_(((t.hours * 60 + t.minutes) * 60 + t.seconds) * kSecond + t.hundredths * 10'000),
      setMoment_(now) {}

bool GameClock::set(std::string_view s, Micros now) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
    const int h = twoDigits(s, 0), m = twoDigits(s, 3), sec = twoDigits(s, 6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
    setTime_ = ((h * 60 + m) * 60 + sec) * kSecond;
    setMoment_ = now;
    return true;
}

std::string GameClock::read(Micros now) const {
    // Hundredths are the clock's resolution; half a second rounds up, and
    // the carry may run through to midnight.
    const Micros hundredths = ((setTime_ + (now - setMoment_)) % kDay + kDay) % kDay / 10'000;
    const long seconds = long((hundredths + 50) / 100) % 86'400;
    // Read twice in every pass: formatted by hand, not through printf.
    std::string text = "00:00:00";
    const long parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (int i = 0; i < 3; ++i) {
        text[std::size_t(i) * 3] = static_cast<char>('0' + parts[i] / 10);
        text[std::size_t(i) * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    return text;
}

}  // namespace vk
