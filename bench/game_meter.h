// Measuring the real game from inside, on whatever host it runs: a Platform
// wrapper that notes when keys arrive, when the program waits and when
// frames are shown, and a watch on the game's passes that counts them,
// keeps the player alive, finds the end of a one-minute game and pairs each
// arrow key with the pass that read it. The desktop's window benchmark and
// the browser's share them; each adds what only its host can tell (start-up
// from the launch, memory).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"

namespace vk::bench {

// Passes the real platform through and notes when keys arrive, when the
// program waits, and when frames are shown.
class Meter : public Platform {
public:
    explicit Meter(Platform& real) : real_(real) {}

    void present(const Picture& p) override;
    bool pacesFrames() const override { return real_.pacesFrames(); }
    bool frameWanted() override { return real_.frameWanted(); }
    void pump(Input& into) override;
    Looked look() override { return real_.look(); }
    Micros now() override { return real_.now(); }
    TimeOfDay timeOfDay() override { return real_.timeOfDay(); }
    void sleepUntil(Micros d) override { real_.sleepUntil(d); }
    void waitForInput(Micros d) override;
    void beep() override { real_.beep(); }
    int keepFiles() override { return real_.keepFiles(); }
    void readingKeys(KeyReading how) override { real_.readingKeys(how); }

    // Left or right: the keys that move the gun.
    static bool isArrow(const std::string& k) { return k.size() == 2 && k[0] == '\0' && (k[1] == 'K' || k[1] == 'M'); }

    struct Arrival {
        Micros at = 0;              // when the program took the key in
        int explosionsBefore = 0;   // explosions shown before the key came
        double hostStampMs = -1;    // the host's own time of the key, if it tells one
    };

    Micros firstFrame = -1;
    Micros waited = 0;  // time spent waiting for input
    int explosions = 0;
    // Arrow keys not yet read by the game. One whose wait spans an explosion
    // is not counted: the explosion holds the pass by design.
    std::deque<Arrival> arrows;
    int keysHeldByExplosions = 0;
    // From an arrow key's arrival to the first frame presented after the
    // pass that read it.
    std::vector<Micros> latencies;

    // The arrow key whose effect the next frame shows.
    void effectDue(const Arrival& a) { effect_ = a; effectPending_ = true; }

    // Optional: called as a wait for input starts.
    std::function<void(Micros)> waitStarted;
    // Optional: the host's time of the arrow key just taken in (the browser's
    // keydown timeStamp), kept with its arrival.
    std::function<double()> arrowStamp;
    // Optional: called right after the first frame was presented.
    std::function<void()> firstPresented;
    // Optional: called right after the frame that shows an arrow key's effect
    // was presented.
    std::function<void(const Arrival&)> effectShown;

private:
    Platform& real_;
    Arrival effect_;
    bool effectPending_ = false;
};

// Watches a game through its afterPass hook and the meter: the passes of
// the game, the player kept invulnerable so that every run reaches the
// game-over screen, the game's end on the first wait after the last
// reading of 00:00:59, and arrow keys paired with the passes that read them.
class GameWatch {
public:
    GameWatch(Game& g, Meter& m);

    // The game speed against the reference rate and the clock's readings at
    // the end.
    void printGame() const;
    // The game has reached its end.
    bool over() const { return gamesOver_ > 0; }

private:
    Meter& meter_;
    Console& con_;
    long gamePasses_ = 0;
    int gamesOver_ = 0;
    Micros gameStartedAt_ = -1, gameWaited_ = 0, gameEndedAt_ = -1, waitedAtEnd_ = 0;
    std::string lastReading_, readingAtEnd_;
    GameState before_;
};

// The p-th fraction (0..1) of the values; 0 when there are none.
double percentile(std::vector<double> v, double p);

// The latency line: median, 95th percentile and worst in milliseconds
// against the target of one display frame and one pass.
void printLatency(const std::string& what, const std::vector<double>& latenciesMs, int heldByExplosions);

// The latency line against targets of its own for the median and the
// worst: a host that presents as soon as the pass ends.
void printLatency(const std::string& what, const std::vector<double>& latenciesMs, int heldByExplosions,
                  double medianTargetMs, double worstTargetMs);

// Micros as milliseconds.
std::vector<double> inMs(const std::vector<Micros>& v);

}  // namespace vk::bench
