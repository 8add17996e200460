// The console: everything the game sees of the machine. Two screens with
// text cells and a cursor, text and number output, the keyboard, the edited
// answer line, pixel drawing and the palette, the game clock and the random
// numbers; and the reference speed that gives the game's counted timings a
// real duration. One per program. It talks to the host only through a
// Platform.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/draw.h"
#include "console/pace.h"
#include "console/platform.h"
#include "console/program_end.h"
#include "console/random.h"
#include "console/screen.h"

namespace vk {

class Console {
public:
    explicit Console(Platform& platform);

    // Screens and text.
    void openGraphicsScreen() { screen_.openGraphics(); }
    void openTextScreen() { screen_.openText(); }
    // The switch to the text screen before the story and the last words.
    void enterTextMode();
    void clearScreen() { screen_.clear(); }
    void setColour(int attribute) { screen_.setColour(attribute); }
    void locate(int row, int column) { screen_.locate(row, column); }
    void printInline(std::string_view text) { screen_.printInline(text); }
    void printLine(std::string_view text) { screen_.printLine(text); }
    void printNumberInline(std::int16_t value);
    void printNumberInline(float value);
    void printNumberLine(std::int16_t value);
    void printNumberLine(float value);

    // Keyboard. pollKey never waits; waitKey sleeps until a key comes (the
    // same as calling pollKey until it gives something, without the spin).
    std::string pollKey();
    std::string waitKey();
    // Write the prompt, let the player type and edit a line, return the
    // answer; a malformed line is asked again after "Redo from start".
    std::string inputLine(std::string_view prompt);

    // Drawing on the graphics screen.
    void drawLine(int x1, int y1, int x2, int y2, int colour) { vk::drawLine(screen_, x1, y1, x2, y2, colour); }
    void drawBox(int x1, int y1, int x2, int y2, int colour) { vk::drawBox(screen_, x1, y1, x2, y2, colour); }
    void fillBox(int x1, int y1, int x2, int y2, int colour) { vk::fillBox(screen_, x1, y1, x2, y2, colour); }
    SpriteImage captureSprite(int x1, int y1, int x2, int y2) const {
        return vk::captureSprite(screen_, x1, y1, x2, y2);
    }
    void xorSprite(const SpriteImage& image, int x, int y);
    void setPalette(int attribute, std::int32_t value) { vk::setPalette(screen_, attribute, value); }

    // The game clock. It measures the machine's real time: the reference
    // durations of the work done (passes, empty iterations, display frames),
    // which the host's real time follows within a frame or two, and the real
    // time the host lost in a stall, as the host reports it (timeLost). So
    // the clock a pass reads depends only on the work before it and the
    // stalls, and a replay that gives the same stalls at the same moments
    // plays the same game on every host. The waits for the player do not
    // move it; every wait inside a game sets it back to its reading
    // afterwards, and no reading is taken outside one.
    void setClock(std::string_view hhmmss) { clock_.set(hhmmss, gameTime()); }
    std::string readClock() const { return clock_.read(gameTime()); }
    // The machine's own time: the sum of the reference durations of the work
    // done since the program started.
    Micros workTime() const { return workTime_; }
    // The time the game's clock runs on: the work done and the stalls.
    Micros gameTime() const { return workTime_ + timeLost_; }

    // Random numbers.
    void seedRandom() { random_.seed(platform_.timeOfDay()); }
    float nextRandom() { return random_.next(); }
    int randomDirection() { return random_.direction(); }
    int randomCell() { return random_.cell(); }

    // Time passes: the reference duration of some counted work. The console
    // sleeps while it is ahead of real time. A changed picture goes to the
    // display as soon as the work that changed it is done (the pass that
    // moved the gun), or, on a host that paces its frames, when the host
    // wants a frame. Work that is one display frame (a fade level, a sprite
    // image being made) shows the picture for exactly one frame.
    void spend(Work work, int count = 1);

    // The error stop: the message on whatever screen is showing, "Hit any
    // key to return to system", one key, and the end of the program.
    [[noreturn]] void errorStop(std::string_view message);

    // Present the picture now if it differs from the one last shown.
    void present();
    // A file the program keeps was just written: the host stores it for
    // good. 0, or the errno value of why it could not.
    int keepFiles() { return platform_.keepFiles(); }
    // After the program's end: keep the picture shown for up to `duration`,
    // until a key comes or the window is closed.
    void holdFor(Micros duration);

    // For the program's end, tests and tools.
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Random& random() { return random_; }
    // How many xorSprite calls did not lie wholly on the screen.
    long spritesOffScreen() const { return spritesOffScreen_; }
    // The text screen's rows as UTF-8, trailing blanks and empty rows left
    // off: the last words that main writes to the terminal.
    std::string textScreenUtf8() const;

private:
    // A read of the keyboard: the keys the host holds come into the queue.
    void pumpInput();
    // A look while sleeping: a stop ends the program at once; a key waiting
    // stays with the host until the next read. Says whether one waits.
    bool lookAtInput();
    void catchUpAtMost();
    void keepPace(bool aKeyEndsTheSleep);
    // A host that paces its frames takes a changed picture when it wants one.
    void presentIfWanted();
    // One display frame of the picture as it stands: a fade level, a sprite
    // image being made.
    void showOneFrame();
    void showOneHostFrame();
    // Sleep until then, whatever keys come; they wait in the queue.
    void sleepThrough(Micros until);
    void resyncAfterWait();
    // Tells the host how the program reads the keyboard, when that changes.
    void reading(KeyReading how);

    Platform& platform_;
    Screen screen_;
    GameClock clock_;
    Random random_;
    std::deque<std::string> keys_;
    Micros virtualNow_;
    // When the last one-frame picture went to a host that paces its frames.
    Micros lastHostFrame_ = -kFrameInterval;
    Micros workTime_ = 0;
    Micros timeLost_ = 0;
    Micros lastLook_;
    long spritesOffScreen_ = 0;
    bool inErrorStop_ = false;
    bool inLine_ = false;
    KeyReading reading_{};
    bool toldReading_ = false;
};

}  // namespace vk
