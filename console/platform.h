// The one narrow interface between the emulated machine (the console) and the
// host it runs on: an SDL2 window, a scripted headless machine for tests, and
// later a browser canvas. Nothing game-specific and nothing SDL-specific
// crosses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Microseconds of a monotonic clock.
using Micros = std::int64_t;

// A displayed colour: red, green and blue on the 0..63 scale of the VGA DAC.
struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};
using Palette = std::array<Rgb6, 16>;

// One 0..63 level on a host's 0..255 scale: 0, 21, 42, 63 become 0, 85, 170,
// 255, as a monitor shows the VGA colours.
constexpr std::uint8_t level8(std::uint8_t v6) {
    return static_cast<std::uint8_t>(((v6 & 63) << 2) | ((v6 & 63) >> 4));
}

enum class ScreenKind { Graphics, Text };

// How the program reads the keyboard at the moment: it runs and looks at
// the keys in passing (Polling), it has nothing to do until a key comes
// (Key), or the player types a line (Line). A host with other ways of
// typing than a keyboard, or with reasons of its own to interrupt a
// running program, wants to know which.
enum class KeyReading { Polling, Key, Line };

// An indexed picture: every pixel an attribute 0..15 shown through the
// palette. The graphics screen is 640 x 480; the text screen is rendered as
// 640 x 400 (80 x 25 cells of 8 x 16) and should fill the same 4:3 area a
// monitor gives text mode.
struct Picture {
    ScreenKind kind = ScreenKind::Graphics;
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;  // width * height attributes, row by row
    Palette palette{};
};

struct TimeOfDay {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// Why the host wants the program to stop at once.
enum class StopRequest {
    None,
    WindowClosed,  // the player closed the window
    Interrupt,     // Ctrl+Break, or SIGINT from a terminal
    Terminate,     // SIGTERM: the system asks us to go
};

// What arrived from the keyboard since the last pump. Key texts are those of
// pollKey: one code page 437 character, or character 0 and a scan code.
struct Input {
    std::vector<std::string> keys;
    StopRequest stop = StopRequest::None;
};

// What a look at the keyboard finds while the program sleeps: whether a key
// is waiting (which ends a pass's sleep early, so the game answers it at
// once) and whether the host wants the program to stop.
struct Looked {
    bool keyWaiting = false;
    StopRequest stop = StopRequest::None;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Show a picture. The console calls it only when the picture changed,
    // and never keeps the pointer beyond the call.
    virtual void present(const Picture& picture) = 0;
    // A host that draws at the display's own refresh (a browser's animation
    // frames) paces the frames itself: the console then presents a changed
    // picture only when frameWanted() says the display waits for one, and
    // the host ends the console's sleep when that time comes. Other hosts
    // get a changed picture as soon as the pass that changed it ends.
    virtual bool pacesFrames() const { return false; }
    virtual bool frameWanted() { return true; }
    // Append the keys that arrived since the last call, oldest first. The
    // program calls it only when it reads the keyboard (a pass's look at the
    // keys, a wait for a key), so the keys handed over here are the ones
    // the program takes at that read: a game is a function of its reads,
    // whatever the host's timing, and a replay can hand the same keys to the
    // same reads on any host.
    virtual void pump(Input& into) = 0;
    // While the program sleeps it only looks: a key found here stays with
    // the host until the next pump.
    virtual Looked look() = 0;
    // Monotonic time.
    virtual Micros now() = 0;
    // The host has fallen `late` microseconds further behind the program's
    // own time than the program lets it (a stall: a dragged window, a
    // suspended laptop, a clock put forward), and the program goes on from
    // there instead of racing through the backlog: the game's clock, which
    // measures real time, jumps by the answer. The console asks before every
    // piece of work, with its own time so far (`moment`: the sum of the work
    // done, the same at the same point of a game on every host) and 0 when
    // nothing was lost, so that a replay hands the same jump to the same
    // moment.
    virtual Micros timeLost(Micros /*moment*/, Micros late) { return late; }
    // The wall clock's time of day, for seeding the random numbers.
    virtual TimeOfDay timeOfDay() = 0;
    // Sleep until the deadline; input arriving meanwhile may end it early.
    virtual void sleepUntil(Micros deadline) = 0;
    // The program has nothing to do until a key comes: wait for input, but
    // no longer than the deadline.
    virtual void waitForInput(Micros deadline) = 0;
    // The short beep of a refused editing key.
    virtual void beep() = 0;
    // The program has just written a file it keeps (the hiscore file). A
    // host that holds its files in memory, a browser, stores them for good
    // now. Returns 0, or an errno value when they could not be kept.
    virtual int keepFiles() { return 0; }
    // The program has changed how it reads the keyboard. Told only when it
    // changes; nothing before the first read.
    virtual void readingKeys(KeyReading /*how*/) {}
};

}  // namespace vk
