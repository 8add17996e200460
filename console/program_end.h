// The ends of the program. Every end unwinds to main as a ProgramEnd, which
// closes the window, writes the text screen's last words to the terminal and
// returns the exit status. Nothing in the game calls exit().
#pragma once

#include <string>

namespace vk {

enum class EndKind {
    Normal,     // one of the game's own ends, exit status 0
    ErrorStop,  // a failure of the hiscore file, after "Hit any key"
    Stopped,    // the window closed, Ctrl+Break, Ctrl+C at a question, a signal
};

struct ProgramEnd {
    EndKind kind = EndKind::Normal;
    int status = 0;
    std::string message;  // the error stop's failure, for standard error
};

[[noreturn]] inline void endProgram() { throw ProgramEnd{EndKind::Normal, 0, {}}; }

}  // namespace vk
