// Which game a window test plays: the game started at a fixed time of day
// (a preloaded wall clock, fixed_clock.cpp) flies the same plane every time.
// The time of day seeds the plane, and its path is counted in main-loop
// passes whatever the keys do, as long as no shot brings it down. A bomb
// drops only while the plane is over the gun's column or the one right of
// it and falls straight down in the plane's column, so a game whose plane
// never enters some columns drops no bomb on a gun that keeps below them,
// and no bomb or explosion is drawn over it there.
#pragma once

#include <filesystem>
#include <optional>

#include "console/platform.h"

namespace vk::test {

// The first of a fixed list of times of day whose game keeps the plane out
// of columns first..last for the passes of its first `seconds` of play;
// none if no time on the list does. The hiscore file is the one the game
// will read; it is not written. A whole minute is too much to ask: of
// thousands of games none keeps away from four columns that long, while
// one in a thousand keeps away for 40 s.
std::optional<TimeOfDay> calmGame(const std::filesystem::path& hiscore, int first, int last, int seconds);

}  // namespace vk::test
