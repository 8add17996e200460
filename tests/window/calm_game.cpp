#include "calm_game.h"

#include "console/console.h"
#include "console/pace.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"

namespace vk::test {

namespace {

// How a candidate's run ends: the plane came into the columns, or the
// time went by without it.
struct PlaneCame {};
struct TimeOver {};

// Play time is counted in passes, as the plane's path is: a window that
// falls behind real time on a busy machine runs fewer passes in its
// seconds, never more.
bool staysAway(const std::filesystem::path& hiscore, TimeOfDay t, int first, int last, long passes) {
    HeadlessPlatform platform(t);
    platform.keepPictures = false;
    Console con(platform);
    Game g(con);
    g.hiscorePath = hiscore;
    int waits = 0;
    platform.onIdle = [&] {
        // Space at the title, the mission taken; nothing more is asked
        // before the minute is over.
        if (waits++ == 0) platform.typeWhenIdle(" ");
        else if (waits == 2) platform.typeTextWhenIdle("j\r");
        else platform.requestStop(StopRequest::WindowClosed);
    };
    long played = 0;
    g.afterPass = [&](Game& game) {
        if (game.s.planeCol >= first && game.s.planeCol <= last) throw PlaneCame{};
        if (++played >= passes) throw TimeOver{};
    };
    try {
        runToTheEnd(g);
    } catch (const PlaneCame&) {
        return false;
    } catch (const TimeOver&) {
        return true;
    }
    return false;  // the program ended some other way: no game to play
}

}  // namespace

std::optional<TimeOfDay> calmGame(const std::filesystem::path& hiscore, int first, int last, int seconds) {
    const long passes = seconds * 1'000'000L / kPassCost;
    // Seven hundredths apart: nearer times often give the same seed.
    for (int i = 0; i < 20000; ++i) {
        const int hundredths = 12 * 360000 + i * 7;
        const TimeOfDay t{hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
        if (staysAway(hiscore, t, first, last, passes)) return t;
    }
    return std::nullopt;
}

}  // namespace vk::test
