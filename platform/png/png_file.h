// Writes a picture of the console as a PNG file: for the screenshot key, the
// README's pictures and the icon.
#pragma once

#include <string>

#include "console/platform.h"

namespace vk {

// The picture in its palette's colours, each pixel scaled by `scale`; a
// text-screen picture (640 x 400) is stretched to the 4:3 shape a monitor
// gives it. Returns an empty string on success, else what went wrong.
std::string writePng(const std::string& path, const Picture& picture, int scale = 1);

}  // namespace vk
