// What the player sees of the opening, frame by frame: each sprite image
// alone on the screen for one display frame while it is made, then every
// level of the title's fades for one frame each, in order, whatever the
// keyboard does meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "screens/screens.h"
#include "support/param_names.h"
#include "support/program_end.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

const std::string kBlank(16, ' ');
const std::string kText1 = "Nordljus Studios";
const std::string kText2 = "Proudly Presents";
const std::string kText3 = "   VINDKAMPEN   ";
constexpr Rgb6 kDefaultGreen{0, 42, 0};
// The title hold: 5000 empty iterations.
constexpr Micros kHold = 5000 * kIterationCost;

// The headless machine, noting for every picture it is shown when it came,
// which screen it was, the colour of attribute 2 and what row 5, columns
// 32..47 (where the title texts stand) read; the first few pictures whole.
class FrameLog : public HeadlessPlatform {
public:
    FrameLog() { keepPictures = false; }

    struct Frame {
        Micros at;
        ScreenKind kind;
        Rgb6 colour2;
        std::string title;
    };
    std::vector<Frame> frames;
    std::vector<std::vector<std::uint8_t>> firstPictures;

    void present(const Picture& picture) override {
        HeadlessPlatform::present(picture);
        Frame f{time(), picture.kind, picture.palette[2], {}};
        if (picture.kind == ScreenKind::Graphics) {
            f.title = titleOf(picture.pixels);
            if (firstPictures.size() < 5)
                firstPictures.emplace_back(picture.pixels, picture.pixels + std::size_t(kScreenWidth) * kScreenHeight);
        }
        frames.push_back(std::move(f));
    }

private:
    // Reading glyphs is slow and the title shows few different rows: each
    // is read once and known again by its pixels.
    std::string titleOf(const std::uint8_t* pixels) {
        std::uint64_t h = 1469598103934665603u;
        for (int y = 4 * kCellHeight; y < 5 * kCellHeight; ++y)
            for (int x = 31 * kCellWidth; x < 47 * kCellWidth; ++x) h = (h ^ pixels[y * kScreenWidth + x]) * 1099511628211u;
        auto [it, fresh] = known_.try_emplace(h);
        if (fresh) it->second = test::readRow(pixels, 5, 32, 47);
        return it->second;
    }
    std::map<std::uint64_t, std::string> known_;
};

// One picture of the title as the player sees it: the text at row 5, the
// red level of attribute 2, and for how long it stands.
struct Seen {
    std::string text;
    int level;
    Micros lasts;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::string describe(const Seen& s) {
    std::ostringstream out;
    out << '"' << s.text << "\" at red " << s.level << " for " << double(s.lasts) / 1000.0 << " ms";
    return out.str();
}

// Equal pictures one after another are one picture standing longer.
void addSeen(std::vector<Seen>& seen, const Seen& s) {
    if (!seen.empty() && seen.back().text == s.text && seen.back().level == s.level)
        seen.back().lasts += s.lasts;
    else
        seen.push_back(s);
}

// The title as it must be seen: every palette step one display frame, the
// hold after each of the first two fade-ins. Each text is written after the
// step that precedes it, so that step still shows the screen before it.
std::vector<Seen> expectedTitle() {
    std::vector<Seen> seen;
    const auto step = [&](const std::string& text, int level) { addSeen(seen, {text, level, kFrameInterval}); };
    const auto fadeIn = [&](const std::string& text, int from) {
        for (int level = from; level <= 62; ++level) step(text, level);
    };
    const auto fadeOut = [&](const std::string& text) {
        for (int level = 63; level >= 2; --level) step(text, level);
    };
    // Nordljus Studios: 0, then 0..62, 63, then 63..2.
    step(kBlank, 0);
    fadeIn(kText1, 0);
    seen.back().lasts += kHold;
    step(kText1, 63);
    fadeOut(kText1);
    // Proudly Presents: 1 (the first text still there), then 1..62, 63, then
    // 63..2.
    step(kText1, 1);
    fadeIn(kText2, 1);
    seen.back().lasts += kHold;
    step(kText2, 63);
    fadeOut(kText2);
    // VINDKAMPEN: 1..62.
    fadeIn(kText3, 1);
    return seen;
}

// The title as it was seen: from the first picture in which attribute 2 is
// no longer the default green up to the text screen of the story.
std::vector<Seen> seenTitle(const std::vector<FrameLog::Frame>& frames, std::string& fault) {
    std::vector<Seen> seen;
    std::size_t i = 0;
    while (i < frames.size() && frames[i].kind == ScreenKind::Graphics && frames[i].colour2 == kDefaultGreen) ++i;
    for (; i < frames.size() && frames[i].kind == ScreenKind::Graphics; ++i) {
        const FrameLog::Frame& f = frames[i];
        if (i + 1 == frames.size()) {
            fault = "the title never gave way to the story";
            return seen;
        }
        if (f.colour2.g != 0 || f.colour2.b != 0) {
            fault = "attribute 2 was shown in a colour other than pure red";
            return seen;
        }
        addSeen(seen, {f.title, f.colour2.r, frames[i + 1].at - f.at});
    }
    return seen;
}

// The first difference between what was seen and what should have been, in
// the player's words; empty when there is none.
std::string firstDifference(const std::vector<Seen>& seen, const std::vector<Seen>& want) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (i >= seen.size())
            return "the title ended after " + std::to_string(i) + " pictures; next should have been " +
                   describe(want[i]);
        if (!(seen[i] == want[i]))
            return "picture " + std::to_string(i) + " of the title was " + describe(seen[i]) + ", should have been " +
                   describe(want[i]) + (i > 0 ? " (after " + describe(seen[i - 1]) + ")" : "");
    }
    if (seen.size() > want.size()) return "one more picture after the last level: " + describe(seen[want.size()]);
    return {};
}

// The opening on the headless machine, with keys scripted by the test; at
// the mission question Enter accepts.
struct Opening {
    Opening() {
        g.hiscorePath = dir.path() / "vind.hi";
        platform.onIdle = [this] {
            if (con.screen().kind() == ScreenKind::Text) platform.typeTextWhenIdle("\r");
            else waitedAtTheTitle = true;
        };
    }
    void run() { end = test::endOf([&] { briefing(g); }); }

    test::TempDir dir;
    FrameLog platform;
    Console con{platform};
    Game g{con};
    bool waitedAtTheTitle = false;
    std::optional<ProgramEnd> end;
};

// The title starts when the four sprite images have had their frame each.
constexpr Micros kTitleStart = 4 * kFrameInterval;

TEST(TitleFrames, AKeyAtAnyMomentOfTheFirstSecondHidesNoLevel) {
    const std::vector<Seen> want = expectedTitle();
    int faulty = 0;
    std::string first;
    for (Micros ms = 0; ms < 1000; ++ms) {
        Opening o;
        o.platform.pressAt(kTitleStart + ms * 1000, "k");
        o.run();
        std::string fault;
        const std::vector<Seen> seen = seenTitle(o.platform.frames, fault);
        if (fault.empty()) fault = firstDifference(seen, want);
        if (fault.empty() && o.waitedAtTheTitle) fault = "the title waited for a key, though one was pressed";
        if (fault.empty() && o.end) fault = "the briefing did not return";
        if (fault.empty()) continue;
        if (++faulty == 1) first = "key " + std::to_string(ms) + " ms into the title: " + fault;
    }
    EXPECT_EQ(faulty, 0) << "of 1000 key moments; the first: " << first;
}

struct HeldKey {
    const char* name;
    Micros pressed;   // after the title's start
    Micros delay;     // to the first repeat
    Micros interval;  // between repeats
};

void PrintTo(const HeldKey& k, std::ostream* os) { *os << k.name; }

class TitleWithAHeldKey : public ::testing::TestWithParam<HeldKey> {};

TEST_P(TitleWithAHeldKey, ShowsEveryLevelInOrderForOneFrameEach) {
    const HeldKey& k = GetParam();
    Opening o;
    // Held through the whole title and beyond.
    const Micros until = kTitleStart + 8'000'000;
    o.platform.pressAt(kTitleStart + k.pressed, "k");
    for (Micros t = kTitleStart + k.pressed + k.delay; t < until; t += k.interval) o.platform.pressAt(t, "k");
    o.run();
    std::string fault;
    const std::vector<Seen> seen = seenTitle(o.platform.frames, fault);
    ASSERT_EQ(fault, "");
    EXPECT_EQ(firstDifference(seen, expectedTitle()), "");
    EXPECT_FALSE(o.waitedAtTheTitle) << "the held key was there when the title began to wait";
}

INSTANTIATE_TEST_SUITE_P(
    , TitleWithAHeldKey,
    ::testing::Values(HeldKey{"X11Default", 0, 660'000, 40'000}, HeldKey{"FastRepeat", 123'456, 250'000, 16'000},
                      HeldKey{"EveryMillisecond", 0, 1'000, 1'000}, HeldKey{"RepeatOutOfStep", 7'777, 7'777, 7'777}),
    test::ByName());

// Where each image is drawn and captured, and which pixels of it are not
// attribute 0, as the images are described: the capture rectangle's
// corners, the columns and rows that hold the non-zero pixels, the
// attributes it uses.
struct ImageShown {
    const char* name;
    const SpriteImage Sprites::*image;
    int x1, y1, x2, y2;
    int firstColumn, lastColumn, firstRow, lastRow;
    std::vector<int> attributes;
};

TEST(SpriteFrames, EachImageStandsAloneOnTheScreenForOneFrameBeforeTheTitle) {
    const ImageShown images[] = {
        {"explosion1", &Sprites::explosion1, 55, 51, 70, 68, 0, 15, 1, 17, {4}},
        {"explosion2", &Sprites::explosion2, 50, 59, 72, 82, 1, 22, 0, 23, {4}},
        {"explosion3", &Sprites::explosion3, 50, 50, 74, 80, 1, 24, 1, 19, {4}},
        {"gunSprite", &Sprites::gunSprite, 1, 1, 20, 20, 0, 11, 0, 11, {1, 7, 8, 9}},
    };
    Opening o;
    o.platform.pressAt(0, "k");
    o.run();
    const auto& frames = o.platform.frames;
    ASSERT_GE(frames.size(), 5u);
    ASSERT_EQ(o.platform.firstPictures.size(), 5u);
    for (std::size_t n = 0; n < 4; ++n) {
        const ImageShown& im = images[n];
        SCOPED_TRACE(im.name);
        EXPECT_EQ(frames[n].kind, ScreenKind::Graphics);
        EXPECT_EQ(frames[n].colour2, kDefaultGreen) << "the screen's default colours";
        EXPECT_EQ(frames[n + 1].at - frames[n].at, kFrameInterval) << "the image stands one display frame";
        const std::vector<std::uint8_t>& p = o.platform.firstPictures[n];
        const SpriteImage& captured = o.g.sprites.*im.image;
        int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
        bool otherAttribute = false, differsFromCapture = false;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const int a = p[std::size_t(y) * kScreenWidth + x];
                const bool inside = x >= im.x1 && x <= im.x2 && y >= im.y1 && y <= im.y2;
                if (inside && captured.at(x - im.x1, y - im.y1) != a) differsFromCapture = true;
                if (a == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                if (std::find(im.attributes.begin(), im.attributes.end(), a) == im.attributes.end())
                    otherAttribute = true;
            }
        ASSERT_GE(right, 0) << "the screen was blank: the image being made was never on it";
        EXPECT_EQ(left, im.x1 + im.firstColumn);
        EXPECT_EQ(right, im.x1 + im.lastColumn);
        EXPECT_EQ(top, im.y1 + im.firstRow);
        EXPECT_EQ(bottom, im.y1 + im.lastRow);
        EXPECT_FALSE(otherAttribute) << "a colour the image does not use is on the screen";
        EXPECT_FALSE(differsFromCapture) << "the image shown is not the one captured";
    }
    // Then the title: its first step shows the blank screen, attribute 2
    // already black.
    EXPECT_EQ(frames[4].at, kTitleStart);
    EXPECT_EQ(frames[4].colour2, (Rgb6{0, 0, 0}));
    const std::vector<std::uint8_t>& blank = o.platform.firstPictures[4];
    EXPECT_EQ(std::count(blank.begin(), blank.end(), 0), std::ptrdiff_t(blank.size())) << "the title begins blank";
}

}  // namespace
}  // namespace vk
