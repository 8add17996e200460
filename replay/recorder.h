// Recording a run: a Platform that stands between the console and the real
// host and writes down what the program reads through it (the time of day,
// the keys at their reads, a stop, how the files were kept), and a hiscore
// store that writes down what the game read of the hiscore file. Neither
// changes what passes through. Each time a game of the run has ended (the
// next game starts, or the program ends after a game) the recorder hands
// over the replay of the run up to there.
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

class Recorder : public Platform {
public:
    Recorder(Platform& host, std::string gameVersion);
    ~Recorder() override;

    // The game records through this: its hiscore file goes through the
    // recorder (to the store the game had, or the file at its path), and its
    // passes are counted for the checkpoints. Call once, before the run.
    void attach(Game& g);
    // A game ended: the replay of the run up to its end, and whether the
    // game set a new hiscore.
    std::function<void(const Replay&, bool newHiscore)> onGameEnded;
    // The date a replay is stamped with; the wall clock unless set.
    std::function<std::int64_t()> date;
    // The program has ended: the last game's replay, if a game had begun.
    void programEnded();
    // What was recorded would not play back as it was played (a hiscore
    // file too large to keep in a replay): no replay is handed over.
    bool faithful() const { return faithful_; }

    void present(const Picture& picture) override { host_.present(picture); }
    bool pacesFrames() const override { return host_.pacesFrames(); }
    bool frameWanted() override { return host_.frameWanted(); }
    void pump(Input& into) override;
    Looked look() override;
    Micros now() override { return host_.now(); }
    Micros timeLost(Micros moment, Micros late) override;
    TimeOfDay timeOfDay() override;
    void sleepUntil(Micros deadline) override { host_.sleepUntil(deadline); }
    void waitForInput(Micros deadline) override { host_.waitForInput(deadline); }
    void beep() override { host_.beep(); }
    int keepFiles() override;
    void readingKeys(KeyReading how) override { host_.readingKeys(how); }

private:
    class Store;
    void gameEnded();
    void noteStop(StopRequest stop);

    Platform& host_;
    Game* game_ = nullptr;
    std::unique_ptr<Store> store_;
    Replay replay_;
    bool haveSeed_ = false;
    bool faithful_ = true;
    bool savedThisGame_ = false;
    std::string typedName_;
    std::uint32_t untilCheckpoint_;
    bool ended_ = false;
};

}  // namespace vk::replay
