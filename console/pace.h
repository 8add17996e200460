// The reference speed. The game times everything by counting: main-loop
// passes, iterations of empty loops, palette steps. On a modern machine a
// pass takes nanoseconds and an empty loop compiles to nothing, so each unit
// is given a real duration here, and the console keeps this virtual time in
// step with real time by sleeping.
#pragma once

#include "console/platform.h"

namespace vk {

// One display frame: the console's own rhythm, where the host leaves the
// frames to it.
constexpr Micros kFrameInterval = 16'667;

enum class Work {
    // One main-loop pass. At 2000 passes a second the plane steps 2.7 cells
    // a second, the shot climbs 35 rows a second and a bomb falls 15: quick
    // enough to be a game, slow enough to aim.
    Pass,
    // One iteration of an empty counting loop: the explosion frames and the
    // title hold count 5000 of them, 80 ms, long enough to see each frame.
    EmptyIteration,
    // One step of the title's fade: one display frame, so every level is
    // seen and each fade takes about a second.
    PaletteStep,
    // A sprite image standing alone on the screen while it is made, before
    // it is captured: one display frame, a glimpse.
    SpriteShown,
};

constexpr Micros kPassCost = 500;
constexpr Micros kIterationCost = 16;
constexpr Micros kPaletteStepCost = kFrameInterval;

// Work that is one display frame each: the picture as it stands is shown
// for exactly one frame, whatever the keyboard does.
constexpr bool isFrame(Work w) { return w == Work::PaletteStep || w == Work::SpriteShown; }

constexpr Micros costOf(Work w) {
    switch (w) {
        case Work::Pass: return kPassCost;
        case Work::EmptyIteration: return kIterationCost;
        case Work::PaletteStep:
        case Work::SpriteShown: return kFrameInterval;
    }
    return 0;
}

// How far virtual time may run ahead of real time before the console sleeps
// (so it wakes 125 times a second, not once per pass: each wake costs more
// than the 16 passes it runs). A key ends a pass's sleep early, so this adds
// nothing to the time the game takes to answer it; a moving thing's steps
// are shown at most 8 ms off their even rhythm.
constexpr Micros kSleepChunk = 8'000;
// How far it may fall behind before it gives up catching up: after a stall
// (a dragged window, a suspended laptop) the game goes on instead of racing.
constexpr Micros kMaxLag = 20'000;
// The same for a host that paces the frames itself and wakes the console at
// its display's refresh: a slow display (30 frames a second in a browser's
// energy saving, a frame dropped on a busy machine) must not slow the game.
constexpr Micros kMaxLagPacedFrames = 100'000;
// How long a waiting loop sleeps between looks at the keyboard when no key
// wakes it.
constexpr Micros kIdlePoll = 50'000;

}  // namespace vk
