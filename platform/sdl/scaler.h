// Scales the console's indexed picture into the window's 32-bit pixels,
// nearest-neighbour, redrawing only what changed since the last picture: in
// most frames of a game a few text cells change, and copying those costs
// microseconds where the whole window would cost milliseconds. Pure: it
// writes into memory it is given.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/platform.h"

namespace vk::sdl {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Where the 4:3 picture goes in an output of this size: whole-number
// scaling once the output is at least twice 640 x 480, otherwise as large
// as 4:3 allows; centred, the rest black.
Rect placePicture(int outputWidth, int outputHeight);

class Scaler {
public:
    // A new output (a new window size or surface) whose black is `black`:
    // the next draw is whole.
    void setOutput(int width, int height, std::uint32_t black);
    // The next draw is whole (the window was exposed or restored).
    void invalidate() { whole_ = true; }
    // Draws what changed of the picture into the output's pixels (`pitch`
    // bytes a row), each attribute as colours[attribute]; returns the
    // output rectangle drawn, empty when nothing changed. The picture's
    // width must be 640 and its height at most 480.
    Rect draw(const Picture& picture, const std::array<std::uint32_t, 16>& colours, std::uint32_t* out, int pitch);

private:
    int width_ = 0, height_ = 0;
    std::uint32_t black_ = 0;
    Rect place_;
    std::vector<int> srcX_;  // for each output column of the placement, its picture column
    std::vector<int> srcY_;  // for each output row of the placement, its picture row
    int srcHeight_ = 0;
    std::vector<std::uint8_t> shown_;
    std::array<std::uint32_t, 16> shownColours_{};
    bool whole_ = true;
};

}  // namespace vk::sdl
