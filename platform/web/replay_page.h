// Replays in the browser page: the page and the program tell each other of
// recorded games and of a replay to watch, and the program plays one at the
// speed the page's controls choose. Built only with emscripten; the page's
// side is web/replay.js.
#pragma once

#include <optional>
#include <string>

#include "console/platform.h"
#include "replay/format.h"

namespace vk::web {

// The replay's bytes the page opened (a link or a file), if it opened one:
// the program then shows that game instead of a game of its own.
std::optional<std::string> replayFromPage();

// A game has ended: its replay, for the page to offer for sharing.
void tellPageGameRecorded(const replay::Replay& replay, bool newHiscore);

// The replay the page opened cannot be played: why, for the page's words.
void tellPageReplayRefused(const replay::DecodeError& error);

// Shows the replay on the canvas (`screen`) at the page's chosen speed,
// from its start again as often as the page asks, until it is spent or the
// page ends it. Never touches the player's hiscore file.
void watchReplay(Platform& screen, const replay::Replay& replay);

}  // namespace vk::web
