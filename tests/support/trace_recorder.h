// A machine that writes down everything the player is shown. It stands
// between the console and the headless platform and, for every picture the
// console presents, notes the moment and what changed since the picture
// before: text cells with their glyph and colour (runs of a row merged into
// one text), pixel boxes that are not text with a hash of their pixels, and
// palette changes. Keys are noted as they reach the console.
//
// A trace is a list of lines: a header per presented picture,
//   "@ 1234.500 ms, pass 2345: graphics"
// and under it one indented line per change,
//   "  row 2, col 47: "1" colour 2"
//   "  row 18, cols 27-38: blank"
//   "  pixels x 72-91, y 312-331: hash 1a2b3c4d, 0:312 7:20 8:36 ..."
//   "  palette 2 = 63,0,0"
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vk::test {

class TraceRecorder : public Platform {
public:
    explicit TraceRecorder(HeadlessPlatform& inner) : inner_(inner) {}

    // The pass count shown in each header; the run keeps it up to date.
    long pass = 0;
    // An event of the run's own (a program end, the hiscore file), added as
    // a header line of its own.
    void note(const std::string& what);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;

    void present(const Picture& picture) override;
    bool pacesFrames() const override { return inner_.pacesFrames(); }
    bool frameWanted() override { return inner_.frameWanted(); }
    void pump(Input& into) override;
    Looked look() override { return inner_.look(); }
    Micros now() override { return inner_.now(); }
    TimeOfDay timeOfDay() override { return inner_.timeOfDay(); }
    void sleepUntil(Micros deadline) override { inner_.sleepUntil(deadline); }
    void waitForInput(Micros deadline) override { inner_.waitForInput(deadline); }
    void beep() override;
    int keepFiles() override { return inner_.keepFiles(); }

private:
    std::string header(const std::string& what) const;

    HeadlessPlatform& inner_;
    std::vector<std::string> lines_;
    bool havePrevious_ = false;
    ScreenKind kind_ = ScreenKind::Text;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> previous_;
    Palette palette_{};
};

// A key text as the trace writes it: "x", "Space", "Esc", "Enter", "Left",
// "scan 72", "char 9".
std::string keyName(const std::string& key);

// The first difference of two traces in words: where (the header of the
// picture) and what was expected and found; empty when they are the same.
std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace vk::test
