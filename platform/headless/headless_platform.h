// A machine with no window: time is virtual and moves only when the console
// sleeps or waits, keys come from a script, and the last picture presented
// is kept. Tests and benchmarks run the real program on it; a whole game
// simulates in milliseconds, the same way every time.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/platform.h"

namespace vk {

class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(TimeOfDay timeOfDay = {12, 0, 0, 0});

    // Script. A key pressed now is pending at once; a key pressed at a
    // moment arrives when virtual time reaches it; keys typed "when idle"
    // arrive one at a time, each when the program next waits for a key.
    void press(const std::string& key);
    void pressAt(Micros moment, const std::string& key);
    void typeWhenIdle(const std::string& key);
    // Each character of the text as one key typed when idle.
    void typeTextWhenIdle(const std::string& text);
    // Called whenever the program waits for a key and no idle key is left;
    // it may script more keys.
    std::function<void()> onIdle;
    // The program waiting this long with nothing scripted is taken as the
    // player walking away: the window is closed.
    Micros idleLimit = 3'600'000'000;
    void requestStop(StopRequest stop) { stop_ = stop; }

    // Whether present() keeps a copy of each picture; a benchmark that only
    // counts frames turns it off, like a null display.
    bool keepPictures = true;
    // What the program showed.
    const std::vector<std::uint8_t>& lastPixels() const { return pixels_; }
    const Picture& lastPicture() const { return picture_; }
    long framesPresented() const { return frames_; }
    long beeps() const { return beeps_; }
    long filesKept() const { return filesKept_; }
    // The error keepFiles reports from now on (0: none).
    void failKeepingFiles(int error) { keepFilesError_ = error; }
    Micros time() const { return now_; }
    // Let virtual time run on, as if the program were busy elsewhere.
    void advance(Micros by) { now_ += by; }

    void present(const Picture& picture) override;
    void pump(Input& into) override;
    Looked look() override;
    Micros now() override { return now_; }
    TimeOfDay timeOfDay() override { return timeOfDay_; }
    void sleepUntil(Micros deadline) override;
    void waitForInput(Micros deadline) override;
    void beep() override { ++beeps_; }
    int keepFiles() override {
        ++filesKept_;
        return keepFilesError_;
    }

private:
    struct Timed {
        Micros at;
        std::string key;
    };
    Micros nextTimed() const;

    TimeOfDay timeOfDay_;
    Micros now_ = 0;
    Micros idleSince_ = 0;
    std::deque<std::string> pending_;
    std::deque<Timed> timed_;
    std::deque<std::string> idle_;
    StopRequest stop_ = StopRequest::None;
    std::vector<std::uint8_t> pixels_;
    Picture picture_;
    long frames_ = 0;
    long beeps_ = 0;
    long filesKept_ = 0;
    int keepFilesError_ = 0;
};

}  // namespace vk
