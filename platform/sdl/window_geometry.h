// How big the window opens and when the picture is scaled by whole numbers:
// pure arithmetic, kept apart so it can be checked without a display.
#pragma once

namespace vk::sdl {

constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;

// The largest whole multiple of 640 x 480 that fits the usable desktop with
// room to spare for the window's frame, at least 1.
int openingScale(int usableWidth, int usableHeight);

// Whole-number scaling (sharp, even pixels) once the output is at least twice
// the logical size; below that the picture fills the window as far as 4:3
// allows, with black borders.
bool integerScaling(int outputWidth, int outputHeight);

}  // namespace vk::sdl
