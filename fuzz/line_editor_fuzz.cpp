// The answer line over any key sequence: every line ends in an answer or is
// malformed and asked again, no line passes 255 characters, nothing is
// written outside the screen (the sanitizers watch the screen's memory) and
// the cursor always stays in the grid.
//
// The input's first bytes choose the screen, where the question starts and
// how long its prompt is; the rest are keys: byte 0 and the next byte form a
// key without a character (its scan code), any other byte is a character.
// Half the inputs go through the console's own question loop on the
// headless platform, the other half drive the editor key by key.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/headless/headless_platform.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t next() { return empty() ? 0 : data_[at_++]; }
    std::string key() {
        const std::uint8_t b = next();
        if (b != 0) return std::string(1, static_cast<char>(b));
        return std::string{'\0', static_cast<char>(next())};
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void checkCursor(const vk::Screen& screen) {
    check(screen.cursorRow() >= 1 && screen.cursorRow() <= screen.lastRow());
    check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= vk::kColumns + 1);
}

void checkAnswer(const std::string& line, const std::string& answer) {
    check(answer.size() <= vk::kMaxLineLength);
    check(line.find(answer) != std::string::npos);
}

// The editor key by key, asked again the way the console asks a malformed
// line again, and a new question after each answer.
void driveEditor(vk::Screen& screen, const std::string& prompt, Bytes& in) {
    screen.write(prompt);
    std::optional<vk::LineEditor> editor(std::in_place, screen);
    while (!in.empty()) {
        const vk::LineEditor::Outcome out = editor->key(in.key());
        check(editor->line().size() <= vk::kMaxLineLength);
        check(editor->position() <= editor->line().size());
        checkCursor(screen);
        if (out == vk::LineEditor::Outcome::Break) return;
        if (out != vk::LineEditor::Outcome::Entered) continue;
        if (auto answer = vk::parseAnswer(editor->line())) {
            checkAnswer(editor->line(), *answer);
        } else {
            screen.newLine();
            screen.write("Redo from start");
            screen.newLine();
        }
        screen.write(prompt);
        checkCursor(screen);
        editor.emplace(screen);
    }
}

// The console's question: keys come from the headless keyboard; when they
// run out the player has gone and the program is stopped.
void askConsole(bool textScreen, int row, int column, const std::string& prompt, Bytes& in) {
    vk::HeadlessPlatform platform;
    platform.idleLimit = 0;
    while (!in.empty()) platform.typeWhenIdle(in.key());
    vk::Console con(platform);
    if (!textScreen) con.openGraphicsScreen();
    con.screen().setCursor(row, column);
    try {
        for (;;) {
            const std::string answer = con.inputLine(prompt);
            check(answer.size() <= vk::kMaxLineLength);
            checkCursor(con.screen());
        }
    } catch (const vk::ProgramEnd& end) {
        check(end.kind == vk::EndKind::Stopped);
    }
    checkCursor(con.screen());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const std::uint8_t mode = in.next();
    const bool textScreen = mode & 1;
    const bool throughConsole = mode & 2;
    const int lastRow = textScreen ? vk::kTextRows : vk::kGraphicsRows;
    const int row = in.next() % lastRow + 1;
    const int column = in.next() % (vk::kColumns + 1) + 1;
    const std::string prompt(in.next() % 100, 'Q');
    if (throughConsole) {
        askConsole(textScreen, row, column, prompt, in);
        return 0;
    }
    vk::Screen screen;
    if (!textScreen) screen.openGraphics();
    screen.setColour(mode >> 4);
    screen.setCursor(row, column);
    driveEditor(screen, prompt, in);
    return 0;
}
