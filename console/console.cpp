#include "console/console.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/line_editor.h"
#include "console/number_format.h"

namespace vk {

namespace {
// Keys beyond this many unread ones are dropped, as a full keyboard buffer
// drops them: a storm of held keys cannot grow memory without bound.
constexpr std::size_t kKeyQueueLimit = 1024;
// How often the keyboard is looked at while the program works without
// reading it (an explosion, the title's hold), so that closing the window
// still ends it at once.
constexpr Micros kLookInterval = 1'000;

int stopStatus(StopRequest stop) {
    switch (stop) {
        case StopRequest::Interrupt: return 130;
        case StopRequest::Terminate: return 143;
        default: return 0;
    }
}
}  // namespace

Console::Console(Platform& platform)
    : platform_(platform),
      clock_(platform.timeOfDay(), 0),
      virtualNow_(platform.now()),
      lastLook_(virtualNow_) {}

void Console::enterTextMode() {
    openTextScreen();
    setColour(7);
}

void Console::printNumberInline(std::int16_t value) { printInline(formatNumber(value)); }
void Console::printNumberInline(float value) { printInline(formatNumber(value)); }
void Console::printNumberLine(std::int16_t value) { printLine(formatNumber(value)); }
void Console::printNumberLine(float value) { printLine(formatNumber(value)); }

void Console::xorSprite(const SpriteImage& image, int x, int y) {
    if (!spriteFits(image, x, y)) ++spritesOffScreen_;
    vk::xorSprite(screen_, image, x, y);
}

void Console::pumpInput() {
    Input input;
    platform_.pump(input);
    lastLook_ = platform_.now();
    for (std::string& k : input.keys)
        if (keys_.size() < kKeyQueueLimit) keys_.push_back(std::move(k));
    if (input.stop != StopRequest::None) throw ProgramEnd{EndKind::Stopped, stopStatus(input.stop), {}};
}

bool Console::lookAtInput() {
    const Looked looked = platform_.look();
    lastLook_ = platform_.now();
    if (looked.stop != StopRequest::None) throw ProgramEnd{EndKind::Stopped, stopStatus(looked.stop), {}};
    return looked.keyWaiting;
}

void Console::reading(KeyReading how) {
    if (toldReading_ && reading_ == how) return;
    reading_ = how;
    toldReading_ = true;
    platform_.readingKeys(how);
}

std::string Console::pollKey() {
    reading(KeyReading::Polling);
    // A key the host already holds is pending: look, however recently the
    // keyboard was last looked at.
    if (keys_.empty()) pumpInput();
    if (keys_.empty()) return {};
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

std::string Console::waitKey() {
    reading(inLine_ ? KeyReading::Line : KeyReading::Key);
    for (;;) {
        pumpInput();
        if (!keys_.empty()) break;
        // Whatever the program shows while it waits is on the display at once.
        present();
        platform_.waitForInput(platform_.now() + kIdlePoll);
    }
    resyncAfterWait();
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

std::string Console::inputLine(std::string_view prompt) {
    // The program's end unwinds through here: the flag only matters while
    // the program runs.
    struct InLine {
        bool& flag;
        explicit InLine(bool& f) : flag(f) { flag = true; }
        ~InLine() { flag = false; }
    } inLine(inLine_);
    for (;;) {
        screen_.write(prompt);
        LineEditor editor(screen_);
        for (;;) {
            const LineEditor::Outcome out = editor.key(waitKey());
            if (out == LineEditor::Outcome::Entered) break;
            if (out == LineEditor::Outcome::Break) throw ProgramEnd{EndKind::Stopped, stopStatus(StopRequest::Interrupt), {}};
            if (out == LineEditor::Outcome::Refused) platform_.beep();
        }
        if (auto answer = parseAnswer(editor.line())) return *answer;
        screen_.newLine();
        screen_.write("Redo from start");
        screen_.newLine();
    }
}

void Console::spend(Work work, int count) {
    if (isFrame(work)) {
        for (int i = 0; i < count; ++i) showOneFrame();
        return;
    }
    catchUpAtMost();
    virtualNow_ += costOf(work) * count;
    workTime_ += costOf(work) * count;
    // What the work before changed is on its way to the display now, before
    // any time passes: a pass that moved the gun is shown as it ends, at
    // most once a pass, and a pass that changed nothing costs nothing.
    if (!platform_.pacesFrames()) present();
    // A pass may run early when a key comes, so the game answers it at once;
    // an explosion frame or a title hold always takes its full time.
    keepPace(work == Work::Pass);
}

void Console::catchUpAtMost() {
    // After a stall, go on from a little behind real time instead of racing
    // through the backlog; the work spent now still takes its time. The
    // game's clock jumps by the time lost, as the host says.
    const Micros now = platform_.now();
    const Micros maxLag = platform_.pacesFrames() ? kMaxLagPacedFrames : kMaxLag;
    const Micros late = now - virtualNow_ > maxLag ? now - maxLag - virtualNow_ : 0;
    virtualNow_ += late;
    timeLost_ += platform_.timeLost(workTime_, late);
}

void Console::keepPace(bool aKeyEndsTheSleep) {
    Micros now = platform_.now();
    bool keyWaiting = false;
    if (now - lastLook_ >= kLookInterval) keyWaiting = lookAtInput();
    presentIfWanted();
    // A key waiting is not slept on: the next pass reads it now.
    while (virtualNow_ - now >= kSleepChunk && !(aKeyEndsTheSleep && (keyWaiting || !keys_.empty()))) {
        // A host that paces its frames ends the sleep itself when it wants
        // one.
        platform_.sleepUntil(virtualNow_);
        keyWaiting = lookAtInput();
        now = platform_.now();
        presentIfWanted();
    }
}

void Console::showOneFrame() {
    if (platform_.pacesFrames()) {
        showOneHostFrame();
        return;
    }
    // Work before it that is still owed its time (the title hold) takes it
    // first. Then the picture goes to the display and stays there one whole
    // frame: keys that come meanwhile wait in the queue and never end the
    // frame early, or the next fade level would replace this one unseen.
    // Nor is a frame cut short to catch up after a stall or a late wake.
    sleepThrough(virtualNow_);
    present();
    virtualNow_ = std::max(virtualNow_, platform_.now()) + kFrameInterval;
    workTime_ += kFrameInterval;
    sleepThrough(virtualNow_);
}

void Console::sleepThrough(Micros until) {
    for (Micros now = platform_.now(); now < until; now = platform_.now()) {
        platform_.sleepUntil(until);
        lookAtInput();
    }
}

void Console::showOneHostFrame() {
    // The picture is drawn in the first animation frame the host wants that
    // is not the one the last frame's picture went into; each fade level
    // then stands for one refresh of a 60 Hz display. On a faster display
    // the frames that come too soon after it are let go by, so that a fade
    // does not race: a level stands 12.5 to 16.7 ms at any refresh rate. A
    // host that gives no frames (a hidden page) is not waited for beyond a
    // few.
    const Micros start = platform_.now();
    for (Micros now = start;; now = platform_.now()) {
        const bool newFrame = now - lastHostFrame_ >= kFrameInterval * 3 / 4;
        if ((newFrame && platform_.frameWanted()) || now - start >= kMaxLagPacedFrames) {
            present();
            lastHostFrame_ = now;
            break;
        }
        platform_.sleepUntil(now + kFrameInterval);
        lookAtInput();
    }
    virtualNow_ = std::max(virtualNow_, platform_.now());
    workTime_ += kFrameInterval;
}

void Console::presentIfWanted() {
    if (platform_.pacesFrames() && screen_.changed() && platform_.frameWanted()) present();
}

void Console::resyncAfterWait() { virtualNow_ = std::max(virtualNow_, platform_.now()); }

void Console::holdFor(Micros duration) {
    present();
    const Micros until = platform_.now() + duration;
    Input input;
    while (input.keys.empty() && input.stop == StopRequest::None && platform_.now() < until) {
        platform_.waitForInput(until);
        platform_.pump(input);
    }
}

void Console::present() {
    if (screen_.takeChanged()) platform_.present(screen_.picture());
}

void Console::errorStop(std::string_view message) {
    if (inErrorStop_) throw ProgramEnd{EndKind::ErrorStop, 1, std::string(message)};
    inErrorStop_ = true;
    screen_.newLine();
    screen_.printLine(message);
    screen_.newLine();
    screen_.printInline("Hit any key to return to system");
    // A short pause, so that a key that was already on its way does not
    // sweep the message away unread; then only a fresh key counts.
    present();
    // A key that arrives ends a sleep early: take it in each time, or the
    // pause would never sleep again.
    const Micros until = platform_.now() + 500'000;
    while (platform_.now() < until) {
        platform_.sleepUntil(until);
        lookAtInput();
    }
    pumpInput();
    keys_.clear();
    waitKey();
    screen_.newLine();
    present();
    throw ProgramEnd{EndKind::ErrorStop, 1, std::string(message)};
}

std::string Console::textScreenUtf8() const {
    std::string out;
    int lastNonEmpty = 0;
    std::vector<std::string> rows;
    for (int r = 1; r <= kTextRows; ++r) {
        std::string row;
        for (int c = 1; c <= kColumns; ++c) {
            const std::uint8_t ch = screen_.cell(r, c).ch;
            row.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (!row.empty()) lastNonEmpty = r;
        rows.push_back(std::move(row));
    }
    for (int r = 0; r < lastNonEmpty; ++r) out += utf8FromCp437(rows[r]) + "\n";
    return out;
}

}  // namespace vk
