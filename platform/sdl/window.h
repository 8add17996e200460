// The game's window, as the rest of the program sees it: a Platform, with a
// title that can change and files a player drops on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/platform.h"

namespace vk {

class Window : public Platform {
public:
    // The window's title, in UTF-8.
    virtual void setTitle(const std::string& utf8) = 0;
    // A file was dropped on the window: the handler says whether the
    // program in the window should stop for it (a replay to watch). It
    // does by a stop request, which dropStopTaken() takes back once the
    // program has ended: the window then goes on as before.
    std::function<bool(const std::string& path)> onDrop;
    // Whether the last stop was a drop's; true once, the stop then gone.
    virtual bool dropStopTaken() = 0;
};

// Opens the window. Throws std::runtime_error saying why when no display can
// be opened (no DISPLAY, say). One per program.
std::unique_ptr<Window> openWindow(const char* title);

}  // namespace vk
