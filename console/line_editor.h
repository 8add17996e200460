// The edited answer line of a question: the player types and edits a line of
// at most 255 characters, echoed at the screen's cursor, ended by Enter.
// Pure logic over key texts and the screen; the console feeds it keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace vk {

constexpr std::size_t kMaxLineLength = 255;

class LineEditor {
public:
    // The line starts at the screen's cursor.
    explicit LineEditor(Screen& screen);

    enum class Outcome {
        Typing,   // the key was taken
        Refused,  // the key was refused: beep
        Entered,  // Enter: the line is done and the cursor is on the next row
        Break,    // Ctrl+C: end the program at once
    };
    Outcome key(const std::string& keyText);

    const std::string& line() const { return line_; }
    std::size_t position() const { return pos_; }
    bool insertMode() const { return insert_; }

private:
    Outcome typeChar(char c);
    void cellOf(std::size_t index, int& row, int& column);
    void addRow();
    void redraw(std::size_t oldLength);
    void mark(bool on);
    void finish();

    Screen& screen_;
    int startRow_;
    int startColumn_;  // 81 when the prompt left a wrap pending
    int rows_ = 1;     // rows the line has reached so far
    int nextRow_ = 0;  // the row of the line's second row, once it has one
    std::string line_;
    std::size_t pos_ = 0;
    bool insert_ = false;
    bool marked_ = false;
};

// The answer a typed line gives: leading blanks skipped; a quoted answer
// runs to the closing quote, after which only blanks may follow; otherwise
// the answer runs to the end with trailing spaces removed, and a comma makes
// the line malformed. Nothing when malformed ("Redo from start").
std::optional<std::string> parseAnswer(std::string_view line);

}  // namespace vk
