// Playing a replay back: a Platform that answers the program from the
// record instead of a host. Its time is virtual, as the headless machine's:
// it moves only when the program sleeps or waits, so a whole game plays in
// milliseconds; a watcher that wants to see it at a chosen speed is told of
// each step of time (onTimePasses) and sleeps there itself. The keys come
// at the reads that took them, the time of day is the recorded one, and the
// hiscore file is the record's: a watched game never touches the player's.
// After the last recorded read the program is stopped, and every
// checkpoint the game passes is compared with the recorded one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/platform.h"
#include "replay/format.h"
#include "screens/hiscore_store.h"

namespace vk {
struct Game;
}

namespace vk::replay {

class Playback : public Platform {
public:
    explicit Playback(Replay replay);
    ~Playback() override;

    // The game plays from the record: its hiscore file and its checkpoints.
    void attach(Game& g);

    // Where the pictures go too (a window that shows the game), if anywhere.
    Platform* display = nullptr;
    // Virtual time is about to move from one moment to a later one; a
    // watcher sleeps through it at its speed, and looks at its own keys.
    std::function<void(Micros from, Micros to)> onTimePasses;
    // Called at the first checkpoint that does not match, with the game's
    // clock as it reads there.
    std::function<void(const std::string& clock)> onMismatch;

    const Replay& replay() const { return replay_; }
    // Whether the program ran through every read the record holds.
    bool finished() const { return finished_; }
    // The first checkpoint that did not match, and the game clock then.
    bool matched() const { return !mismatch_; }
    const std::string& mismatchClock() const { return mismatchClock_; }
    // Checkpoints met, and whether the game played fewer or more of them than
    // the record holds.
    std::size_t checkpointsMet() const { return checkpointsMet_; }
    // The name the watched game saved with a new hiscore, if it did.
    const std::string& nameSaved() const { return nameSaved_; }
    std::uint32_t reads() const { return reads_; }
    long passes() const { return passes_; }

    void present(const Picture& picture) override {
        if (display) display->present(picture);
    }
    void pump(Input& into) override;
    Looked look() override;
    Micros now() override { return now_; }
    Micros timeLost(Micros moment, Micros late) override;
    TimeOfDay timeOfDay() override { return replay_.seed; }
    void sleepUntil(Micros deadline) override { advanceTo(deadline); }
    void waitForInput(Micros deadline) override { advanceTo(deadline); }
    void beep() override {
        if (display) display->beep();
    }
    int keepFiles() override;

private:
    class Store;
    void advanceTo(Micros deadline);
    StopRequest stopDue() const;
    int nextResult();
    void checkpoint(Game& g);

    Replay replay_;
    std::unique_ptr<Store> store_;
    Micros now_ = 0;
    std::uint32_t reads_ = 0;
    std::size_t nextKey_ = 0;
    std::size_t nextResult_ = 0;
    std::size_t nextJump_ = 0;
    std::size_t nextLoad_ = 0;
    bool finished_ = false;
    bool mismatch_ = false;
    std::string mismatchClock_;
    std::size_t checkpointsMet_ = 0;
    std::string nameSaved_;
    long passes_ = 0;
    std::uint32_t untilCheckpoint_;
};

}  // namespace vk::replay
