// The game's canvas in a browser page, as the rest of the program sees it: a
// Platform, and the few things the page and the program tell each other.
// Built only with emscripten; the page is web/index.html.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"

namespace vk::web {

// Takes the page's canvas and keyboard. One per program.
std::unique_ptr<Platform> openCanvas();

// Mounts the browser's lasting store (IndexedDB) at `dir` and reads in what
// an earlier visit kept there. False when this browser keeps nothing (a
// private window, say): the directory then lives only as long as the page.
bool mountLastingFiles(const std::string& dir);

// Tells the page that the program has ended, with its exit status and, for
// an error stop, its message. The last picture stays on the canvas.
void tellPageProgramEnded(int status, const std::string& message);

}  // namespace vk::web
