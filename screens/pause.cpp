// The pause and the quit question. Both write into row 18 of the panel in
// the colour the main loop left current, and both give the game clock back
// the reading it had when they began, so the time spent in them does not
// count toward the minute.
#include <string>

#include "game/game.h"
#include "screens/screens.h"

namespace vk {

void pauseGame(Game& g) {
    const std::string saved = g.con.readClock();
    g.con.locate(18, 27);
    g.con.printLine("Press Space.");
    // Only Space ends the pause; every other key is taken and lost.
    while (g.con.waitKey() != " ") {
    }
    g.con.locate(18, 27);
    g.con.printLine("            ");
    g.con.setClock(saved);
}

void confirmQuit(Game& g) {
    const std::string saved = g.con.readClock();
    g.con.locate(18, 23);
    const std::string answer = g.con.inputLine("Do you really wanna quit(Y/N)");
    if (answer == "y" || answer == "Y") farewell(g);
    // The blanks cover the panel's interior only: a long answer leaves its
    // characters from column 55 on until the screen is next cleared.
    g.con.locate(18, 23);
    g.con.printLine("                                ");
    g.con.setClock(saved);
}

}  // namespace vk
