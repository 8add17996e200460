// The opening: the sprite images are made, the title fades in and out, the
// story is told in Swedish on the text screen, and the player is asked to
// take on the mission.
#include <string>

#include "assets/assets.h"
#include "game/game.h"
#include "screens/screens.h"

namespace vk {

namespace {

// The texts are code page 437 bytes: 0x84 is a-umlaut, 0x86 a-ring, 0x94
// o-umlaut. Each escape is closed off as a literal of its own, so that a
// letter after it cannot be read as one more hex digit.
constexpr const char* kTitleTexts[] = {"Nordljus Studios", "Proudly Presents", "   VINDKAMPEN   "};

constexpr const char* kStory[] = {
    "Det \x84" "r \x86" "r 1998 och Ryssland har skickat iv\x84" "g plan f\x94" "r att f\x84" "lla atom-",
    "bomber \x94" "ver Sveriges huvudstad Str\x84" "ngn\x84" "s.",
    "Du har blivit kallad f\x94" "r att skjuta ned s\x86" " m\x86" "nga plan som m\x94" "jligt.",
};
constexpr const char* kMissionQuestion =
    "Hela Sveriges \x94" "de ligger i dina h\x84" "nder, \x86" "tar du dig detta uppdrag?";

constexpr int kTitleAttribute = 2;

// One step of a fade: attribute 2 shown in pure red of the given level,
// held for one display frame.
void paletteStep(Game& g, int level) {
    g.con.setPalette(kTitleAttribute, level);
    g.con.spend(Work::PaletteStep);
}

void showTitleText(Game& g, const char* text) {
    g.con.locate(5, 32);
    g.con.printLine(text);
}

// Steps at level, level + 1, ..., 62; the level is 63 afterwards.
void fadeIn(Game& g, int& level) {
    do {
        paletteStep(g, level);
        ++level;
    } while (level != 63);
}

// Steps at level, level - 1, ..., 2; the level is 1 afterwards.
void fadeOut(Game& g, int& level) {
    do {
        paletteStep(g, level);
        --level;
    } while (level != 1);
}

}  // namespace

void showTitle(Game& g) {
    g.con.openGraphicsScreen();
    int level = 0;
    // The first two texts fade in from black, stay a moment and fade out.
    for (int i = 0; i < 2; ++i) {
        g.con.setColour(kTitleAttribute);
        paletteStep(g, level);
        showTitleText(g, kTitleTexts[i]);
        fadeIn(g, level);
        g.con.spend(Work::EmptyIteration, 5000);
        g.con.setColour(kTitleAttribute);
        paletteStep(g, 63);
        showTitleText(g, kTitleTexts[i]);
        fadeOut(g, level);
    }
    // The game's name fades in and stays until a key is pressed; a key
    // pressed during the fades is waiting already and ends the wait at once.
    level = 1;
    showTitleText(g, kTitleTexts[2]);
    fadeIn(g, level);
    g.con.waitKey();
}

void briefing(Game& g) {
    g.con.clearScreen();
    g.con.openGraphicsScreen();
    makeSprites(g);
    showTitle(g);
    g.con.enterTextMode();
    for (const char* line : kStory) g.con.printLine(line);
    g.con.printLine("");
    const std::string answer = g.con.inputLine(kMissionQuestion);
    if (answer == "N" || answer == "n") {
        g.con.clearScreen();
        g.con.printLine("Traitor!");
        endProgram();
    }
    // A fresh graphics screen: attribute 2 has its own green again.
    g.con.openGraphicsScreen();
}

}  // namespace vk
