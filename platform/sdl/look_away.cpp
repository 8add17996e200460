#include "platform/sdl/look_away.h"

#include <algorithm>

namespace vk::sdl {

void LookAway::reading(KeyReading how) {
    reading_ = how;
    // Looking away at the title, a question or the pause changes nothing,
    // and a look away not yet typed is void once the game stops running.
    if (how != KeyReading::Polling) pendingAt_ = kNever;
}

void LookAway::away(Micros now) {
    // Minimising also takes the focus: one look away.
    if (away_) return;
    away_ = true;
    if (reading_ != KeyReading::Polling) return;
    pendingAt_ = std::min(pendingAt_, std::max(now, settledAt_));
}

void LookAway::back(Micros now) {
    away_ = false;
    if (pendingAt_ != kNever && pendingAt_ > now) pendingAt_ = kNever;
}

void LookAway::fullscreenSwitched(Micros now) { settledAt_ = now + kFullscreenSettle; }

void LookAway::padGone(Micros now) {
    if (reading_ == KeyReading::Polling) pendingAt_ = std::min(pendingAt_, now);
}

bool LookAway::pauseDue(Micros now) {
    if (reading_ != KeyReading::Polling || pendingAt_ > now) return false;
    pendingAt_ = kNever;
    return true;
}

Micros LookAway::dueBy() const { return reading_ == KeyReading::Polling ? pendingAt_ : kNever; }

}  // namespace vk::sdl
