// How long the SDL window takes to show one picture, against the 1/60 s of
// a display frame, and how closely sleepUntil keeps its deadline. Run it
// under the desktop (or Xvfb) whose size gives the window size to measure:
// the window opens at the largest multiple of 640 x 480 that fits.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "console/pace.h"
#include "console/screen.h"
#include "platform/sdl/sdl_platform.h"

int main() {
    try {
        vk::SdlPlatform platform("VINDKAMPEN");
        int w = 0, h = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_GetWindowSize(window, &w, &h);

        std::vector<std::uint8_t> pixels(std::size_t(vk::kScreenWidth) * vk::kScreenHeight);
        vk::Picture picture{vk::ScreenKind::Graphics, vk::kScreenWidth, vk::kScreenHeight, pixels.data(),
                            vk::kDefaultPalette};
        constexpr int kFrames = 300;
        const vk::Micros start = platform.now();
        for (int i = 0; i < kFrames; ++i) {
            // A different picture every time, as the console presents only
            // changed ones.
            std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(i & 15));
            for (int x = 0; x < vk::kScreenWidth; ++x) pixels[std::size_t(i % vk::kScreenHeight) * vk::kScreenWidth + x] = 15;
            platform.present(picture);
        }
        const double perFrame = double(platform.now() - start) / kFrames;
        std::printf("window %dx%d: present %.0f us = %.3f of a 1/60 s frame\n", w, h, perFrame,
                    perFrame / double(vk::kFrameInterval));

        // Deadlines 0.5 .. 20 ms ahead, as the console sets them.
        const vk::Micros ahead[] = {500, 1000, 2000, 3000, 5000, 10000, 16667, 20000};
        for (const vk::Micros a : ahead) {
            vk::Micros worst = 0, total = 0;
            constexpr int kSleeps = 40;
            for (int i = 0; i < kSleeps; ++i) {
                const vk::Micros deadline = platform.now() + a;
                platform.sleepUntil(deadline);
                const vk::Micros late = platform.now() - deadline;
                worst = std::max(worst, late);
                total += late;
            }
            std::printf("sleepUntil %5lld us ahead: late by %4lld us on average, %4lld us at worst\n",
                        static_cast<long long>(a), static_cast<long long>(total / kSleeps),
                        static_cast<long long>(worst));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sdl_present_bench: %s\n", e.what());
        return 1;
    }
}
