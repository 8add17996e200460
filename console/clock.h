// The game clock: a time of day of its own that the game sets and reads as
// "hh:mm:ss". It runs on real (monotonic) time from the moment it was set,
// and a reading rounds to the nearest whole second.
#pragma once

#include <string>
#include <string_view>

#include "console/platform.h"

namespace vk {

class GameClock {
public:
    // Before the first setClock the clock shows the time of day.
    GameClock(TimeOfDay timeOfDay, Micros now);

    // "hh:mm:ss"; a text of another form leaves the clock as it was and
    // returns false.
    bool set(std::string_view hhmmss, Micros now);
    std::string read(Micros now) const;

private:
    Micros setTime_;    // microseconds since midnight given by the last set
    Micros setMoment_;  // monotonic moment of the last set
};

}  // namespace vk
