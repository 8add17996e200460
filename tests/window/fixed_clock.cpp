// A wall clock that stands still, for running the real game at a chosen
// time of day: loaded with LD_PRELOAD, it answers every question for the
// time of day with VK_FIXED_TIME (hundredths of a second since 1970, in
// UTC), and passes every other clock (the monotonic ones that pace the game)
// on to the system. The game reads the time of day once, for its random
// seed, so a fixed one plays a known game.
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The fixed time in hundredths, or -1 when none is set.
long long fixedHundredths() {
    static const long long value = [] {
        const char* v = std::getenv("VK_FIXED_TIME");
        return v && *v ? std::atoll(v) : -1;
    }();
    return value;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* ts) {
    const long long fixed = fixedHundredths();
    if (fixed >= 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        ts->tv_sec = static_cast<time_t>(fixed / 100);
        ts->tv_nsec = static_cast<long>(fixed % 100) * 10'000'000 + 5'000'000;
        return 0;
    }
    return static_cast<int>(::syscall(SYS_clock_gettime, clock, ts));
}

extern "C" int gettimeofday(struct timeval* tv, void* zone) {
    const long long fixed = fixedHundredths();
    if (fixed < 0) return static_cast<int>(::syscall(SYS_gettimeofday, tv, zone));
    // The C library declares tv never null, but a caller may still pass
    // one (the behaviour is only unspecified): no crash here for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull-compare"
    if (tv != nullptr) {
        tv->tv_sec = static_cast<time_t>(fixed / 100);
        tv->tv_usec = static_cast<suseconds_t>(fixed % 100) * 10'000 + 5'000;
    }
#pragma GCC diagnostic pop
    return 0;
}

extern "C" time_t time(time_t* t) {
    const long long fixed = fixedHundredths();
    timespec ts{};
    if (fixed >= 0) {
        ts.tv_sec = static_cast<time_t>(fixed / 100);
    } else {
        ::syscall(SYS_clock_gettime, CLOCK_REALTIME, &ts);
    }
    if (t) *t = ts.tv_sec;
    return ts.tv_sec;
}
