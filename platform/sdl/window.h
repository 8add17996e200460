// The game's window, as the rest of the program sees it: a Platform.
#pragma once

#include <memory>

#include "console/platform.h"

namespace vk {

// Opens the window. Throws std::runtime_error saying why when no display can
// be opened (no DISPLAY, say). One per program.
std::unique_ptr<Platform> openWindow(const char* title);

}  // namespace vk
