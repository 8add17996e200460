// The gamepad as a table: controller events at moments of virtual time in,
// the key texts a player's keyboard would have given out. Then the same
// through SDL itself, with a virtual controller plugged in and pulled out.
#include <gtest/gtest.h>

#include <SDL.h>
#include <ostream>

#include <string>
#include <vector>

#include "platform/sdl/gamepad.h"
#include "support/param_names.h"

namespace vk::sdl {
namespace {

// Key texts by name, so that a failure reads as what the player pressed.
std::string named(const std::string& key) {
    if (key == std::string("\0K", 2)) return "Left";
    if (key == std::string("\0M", 2)) return "Right";
    if (key == " ") return "Space";
    if (key == "\r") return "Enter";
    if (key == "\x1b") return "Esc";
    if (key.size() == 1 && key[0] > 32 && key[0] < 127) return key;
    std::string hex = "0x";
    for (unsigned char c : key) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    return hex;
}
std::string joined(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& k : keys) s += (s.empty() ? "" : " ") + named(k);
    return s;
}

// Between two steps the window looks at the controllers every 4 ms, as it
// does while one is plugged in; Tick only looks, and Stall jumps to its
// moment without looking on the way (a stalled machine).
enum class Kind { Down, Up, Stick, OtherAxis, Removed, Tick, Stall, FocusLost };
struct Step {
    int ms;        // virtual time
    Kind kind;
    int what = 0;  // the button, or the axis value
    int pad = 1;   // the controller's instance id
};
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::string keys;  // everything given, in order
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

constexpr int kA = SDL_CONTROLLER_BUTTON_A, kB = SDL_CONTROLLER_BUTTON_B, kX = SDL_CONTROLLER_BUTTON_X,
              kY = SDL_CONTROLLER_BUTTON_Y, kStart = SDL_CONTROLLER_BUTTON_START,
              kBack = SDL_CONTROLLER_BUTTON_BACK, kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
              kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kUp = SDL_CONTROLLER_BUTTON_DPAD_UP,
              kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN, kGuide = SDL_CONTROLLER_BUTTON_GUIDE,
              kShoulder = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;

// "Right" n times, for the repeats of a held direction.
std::string rights(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (s.empty() ? "" : " ") + std::string("Right");
    return s;
}

// Repeats as a PC keyboard's held key: the first after 500 ms, then 30 a
// second, one every 33 1/3 ms: at 500, 533.3, 566.7, 600, ... 1000 ms.
const Scenario kScenarios[] = {
    {"EveryButtonItsKey",
     {{0, Kind::Down, kA}, {10, Kind::Up, kA}, {20, Kind::Down, kB}, {30, Kind::Up, kB},
      {40, Kind::Down, kY}, {50, Kind::Up, kY}, {60, Kind::Down, kX}, {70, Kind::Up, kX},
      {80, Kind::Down, kStart}, {90, Kind::Up, kStart}, {100, Kind::Down, kBack}, {110, Kind::Up, kBack}},
     "Space Enter y n p Esc"},
    {"ButtonsWithoutAKeyGiveNothing",
     {{0, Kind::Down, kGuide}, {10, Kind::Down, kShoulder}, {20, Kind::Down, kUp}, {30, Kind::Down, kDown},
      {40, Kind::OtherAxis, 30000}, {2000, Kind::Tick}},
     ""},
    {"AHeldButtonGivesOneKey", {{0, Kind::Down, kA}, {2000, Kind::Tick}, {2100, Kind::Up, kA}}, "Space"},
    {"ATapOfTheDpadIsOneStep", {{0, Kind::Down, kLeft}, {100, Kind::Up, kLeft}, {2000, Kind::Tick}}, "Left"},
    {"NoRepeatBeforeHalfASecond", {{0, Kind::Down, kRight}, {499, Kind::Tick}}, "Right"},
    {"TheFirstRepeatAtHalfASecond", {{0, Kind::Down, kRight}, {500, Kind::Tick}}, rights(2)},
    {"ThirtyRepeatsASecond",
     // 500, 533.3 ... 1000: 16 repeats; 533 is not yet the second one.
     {{0, Kind::Down, kRight}, {533, Kind::Tick}, {1000, Kind::Tick}}, rights(17)},
    {"ReleaseEndsTheRepeat",
     {{0, Kind::Down, kRight}, {600, Kind::Tick}, {610, Kind::Up, kRight}, {3000, Kind::Tick}}, rights(5)},
    {"AStallIsNotMadeUpFor",
     // Two seconds unlooked-at after the first repeat: one key, not sixty,
     // and the rhythm goes on from there.
     {{0, Kind::Down, kRight}, {500, Kind::Tick}, {2500, Kind::Stall}, {2534, Kind::Tick}}, rights(4)},
    {"StickInsideTheDeadZoneGivesNothing",
     {{0, Kind::Stick, 16000}, {10, Kind::Stick, -16000}, {2000, Kind::Tick}}, ""},
    {"StickPastHalfWaySteps", {{0, Kind::Stick, 16384}, {100, Kind::Stick, 0}}, "Right"},
    {"StickLetsGoOnlyBelowThreeEighths",
     // From 20000 back to 13000: still held, so it repeats; 12000 lets go.
     {{0, Kind::Stick, -20000}, {100, Kind::Stick, -13000}, {500, Kind::Tick}, {510, Kind::Stick, -12000},
      {2000, Kind::Tick}, {2010, Kind::Stick, -17000}},
     "Left Left Left"},
    {"StickAcrossInOneEvent", {{0, Kind::Stick, -30000}, {100, Kind::Stick, 30000}}, "Left Right"},
    {"DpadAndStickTheSameWayAreOneDirection",
     {{0, Kind::Down, kRight}, {100, Kind::Stick, 30000}, {200, Kind::Up, kRight}, {500, Kind::Tick},
      {510, Kind::Stick, 0}, {2000, Kind::Tick}},
     rights(2)},
    {"TheLastDirectionPressedRepeats",
     // Right held, Left pressed: Left steps and repeats; let go of Left and
     // nothing repeats, though Right is still held, as on a keyboard.
     {{0, Kind::Down, kRight}, {300, Kind::Down, kLeft}, {800, Kind::Tick}, {810, Kind::Up, kLeft},
      {3000, Kind::Tick}},
     "Right Left Left"},
    {"APulledOutControllerStopsRepeating",
     {{0, Kind::Down, kRight}, {500, Kind::Tick}, {510, Kind::Removed}, {3000, Kind::Tick}}, rights(2)},
    {"FocusLostStopsRepeating",
     {{0, Kind::Down, kRight}, {100, Kind::FocusLost}, {3000, Kind::Tick}}, rights(1)},
    {"TwoControllersEachTheirOwn",
     // The second controller's release does not end the first one's repeat.
     {{0, Kind::Down, kRight, 1}, {100, Kind::Down, kRight, 2}, {200, Kind::Up, kRight, 2},
      {200, Kind::Down, kA, 2}, {500, Kind::Tick}},
     "Right Right Space Right"},
};

SDL_Event eventOf(const Step& s) {
    SDL_Event e{};
    switch (s.kind) {
        case Kind::Down:
        case Kind::Up:
            e.type = s.kind == Kind::Down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.which = s.pad;
            e.cbutton.button = static_cast<Uint8>(s.what);
            e.cbutton.state = s.kind == Kind::Down ? SDL_PRESSED : SDL_RELEASED;
            break;
        case Kind::Stick:
        case Kind::OtherAxis:
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = s.pad;
            e.caxis.axis = s.kind == Kind::Stick ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX;
            e.caxis.value = static_cast<Sint16>(s.what);
            break;
        case Kind::Removed:
            e.type = SDL_CONTROLLERDEVICEREMOVED;
            e.cdevice.which = s.pad;
            break;
        default: break;
    }
    return e;
}

class GamepadTable : public testing::TestWithParam<Scenario> {};

TEST_P(GamepadTable, GivesTheKeyboardsKeys) {
    GamepadKeys pad;
    std::vector<std::string> keys;
    Micros looked = 0;
    for (const Step& s : GetParam().steps) {
        const Micros now = Micros{s.ms} * 1000;
        if (s.kind != Kind::Stall)
            for (; looked + 4000 < now; looked += 4000) pad.repeat(looked + 4000, keys);
        looked = now;
        if (s.kind == Kind::Tick || s.kind == Kind::Stall) pad.repeat(now, keys);
        else if (s.kind == Kind::FocusLost) pad.releaseAll();
        else EXPECT_TRUE(pad.feed(eventOf(s), now, keys));
    }
    EXPECT_EQ(joined(keys), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Sdl, GamepadTable, testing::ValuesIn(kScenarios), test::ByName{});

TEST(SdlGamepad, TellsWhenTheNextRepeatIsDue) {
    GamepadKeys pad;
    std::vector<std::string> keys;
    EXPECT_EQ(pad.nextRepeat(), GamepadKeys::kNoRepeat);
    pad.feed(eventOf({1000, Kind::Down, kLeft}), 1'000'000, keys);
    EXPECT_EQ(pad.nextRepeat(), 1'500'000);
    pad.repeat(1'500'000, keys);
    EXPECT_EQ(pad.nextRepeat(), 1'533'333);
    pad.feed(eventOf({1510, Kind::Up, kLeft}), 1'510'000, keys);
    EXPECT_EQ(pad.nextRepeat(), GamepadKeys::kNoRepeat);
}

TEST(SdlGamepad, LeavesOtherEventsToTheWindow) {
    GamepadKeys pad;
    std::vector<std::string> keys;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    EXPECT_FALSE(pad.feed(e, 0, keys));
    EXPECT_TRUE(keys.empty());
}

// Through SDL: a virtual controller, with the standard mapping SDL gives
// it, plugged in while events are being taken, then pulled out.
class VirtualController : public testing::Test {
protected:
    void SetUp() override {
        // No window here: SDL then reports controllers without a focus.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // Attaches a controller with every button and axis of the standard one.
    static int attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    }
    // Takes the events there are, as the window's pump does.
    void pump(Gamepads& pads, Micros now) {
        pads.update(now);
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.feed(e, now, keys);
        pads.repeat(now, keys);
    }
    std::vector<std::string> keys;
};

TEST_F(VirtualController, PluggedInWhileRunningWorksAtOnce) {
    Gamepads pads;
    pump(pads, 0);
    EXPECT_EQ(pads.open(), 0);
    EXPECT_EQ(pads.lookBy(0), GamepadKeys::kNoRepeat) << "no controller, yet the sleeps are cut short";

    const int index = attach();
    ASSERT_GE(index, 0) << SDL_GetError();
    pump(pads, 1000);
    ASSERT_EQ(pads.open(), 1) << "the controller plugged in was not opened";
    EXPECT_LE(pads.lookBy(1000), 1000 + 16'667) << "a sleep would not look at the controller for a frame";
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);

    // The buttons by their place in the standard mapping.
    // The window reads the controllers every 4 ms: the pumps here are 10 ms
    // apart.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pump(pads, 10'000);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    pump(pads, 20'000);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pump(pads, 30'000);
    pump(pads, 530'000);  // held half a second: one repeat
    EXPECT_EQ(joined(keys), "Space p Left Left");

    // Pulled out while the stick is held: no more keys from it.
    keys.clear();
    SDL_JoystickDetachVirtual(index);
    pump(pads, 540'000);
    EXPECT_EQ(pads.open(), 0);
    pump(pads, 3'000'000);
    EXPECT_EQ(joined(keys), "");
    EXPECT_EQ(pads.lookBy(3'000'000), GamepadKeys::kNoRepeat);

    // And plugged in again.
    const int again = attach();
    ASSERT_GE(again, 0) << SDL_GetError();
    pump(pads, 3'001'000);
    EXPECT_EQ(pads.open(), 1);
    SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(again)),
                                 SDL_CONTROLLER_BUTTON_B, 1);
    pump(pads, 3'010'000);
    EXPECT_EQ(joined(keys), "Enter");
    SDL_JoystickDetachVirtual(again);
    pump(pads, 3'020'000);
}

}  // namespace
}  // namespace vk::sdl
