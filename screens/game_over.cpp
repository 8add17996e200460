// The end of a one-minute game: the count, a beaten hiscore saved with the
// player's name, and the question of another game.
#include <string>

#include "game/game.h"
#include "screens/screens.h"

namespace vk {

void gameOver(Game& g) {
    Console& con = g.con;
    con.clearScreen();
    con.printInline("You shot down");
    con.printNumberInline(g.s.planesShot);
    con.printLine("planes.");
    con.printLine("");
    // Strictly beaten: equalling the hiscore does not take it over.
    if (g.s.hiscore < g.s.planesShot) {
        con.printLine("Congratulations, you have beaten the hiscore!");
        // The prompt's limit is advice only; the whole answer is kept.
        const std::string name = con.inputLine("Name(max 10 characters):");
        saveHiscore(g, name);
    }
    con.printLine("");
    const std::string answer = con.inputLine("Do you want to play again?");
    if (answer == "y" || answer == "Y") return;
    farewell(g);
}

void farewell(Game& g) {
    g.con.enterTextMode();
    g.con.printLine("Thank you for playing VINDKAMPEN.");
    endProgram();
}

}  // namespace vk
