#include "console/line_editor.h"

#include <algorithm>

#include "console/draw.h"
#include "console/keys.h"

namespace vk {

namespace {
bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

LineEditor::LineEditor(Screen& screen)
    : screen_(screen), startRow_(screen.cursorRow()), startColumn_(screen.cursorColumn()) {
    // After a prompt that ends in column 80 the wrap stays pending: typed
    // characters go to the next row, but Enter on an empty line moves down
    // only one row, as a new line after such a prompt does.
    mark(true);
}

// The cell of a character of the line. The line's first row is the one it
// starts on; each further row is made the way a new line makes it, so a
// line that runs past the bottom of the scroll area scrolls the screen up
// (and a line begun on the last row goes on at the scroll area's bottom).
void LineEditor::cellOf(std::size_t index, int& row, int& column) {
    const int linear = startColumn_ - 1 + static_cast<int>(index);
    const int segment = linear / kColumns;
    column = linear % kColumns + 1;
    while (rows_ <= segment) addRow();
    row = segment == 0 ? startRow_ : nextRow_ + segment - 1;
}

void LineEditor::addRow() {
    const int bottom = screen_.lastRow() - 1;
    const int previous = rows_ == 1 ? startRow_ : nextRow_ + rows_ - 2;
    if (previous >= bottom) {
        screen_.scrollUp();
        // The scroll area moves up; the last row below it stays put.
        if (startRow_ <= bottom) --startRow_;
        nextRow_ = rows_ == 1 ? bottom : nextRow_ - 1;
    } else if (rows_ == 1) {
        nextRow_ = previous + 1;
    }
    ++rows_;
}

// The cursor mark: an underline (a block in insert mode) drawn by
// exclusive-or in the current colour, so drawing it twice removes it.
void LineEditor::mark(bool on) {
    if (on == marked_) return;
    marked_ = on;
    int row, column;
    cellOf(pos_, row, column);
    if (screen_.kind() == ScreenKind::Text) {
        screen_.setCursor(row, column);
        screen_.showTextCursor(on);
        return;
    }
    if (row > screen_.lastRow()) return;
    SpriteImage bar;
    bar.width = kCellWidth;
    bar.height = insert_ ? kCellHeight / 2 : 2;
    bar.pixels.assign(std::size_t(bar.width) * bar.height, static_cast<std::uint8_t>(screen_.colour()));
    xorSprite(screen_, bar, (column - 1) * kCellWidth, row * kCellHeight - 1 - bar.height);
}

void LineEditor::redraw(std::size_t oldLength) {
    for (std::size_t i = 0; i < line_.size() || i < oldLength; ++i) {
        int row, column;
        cellOf(i, row, column);
        screen_.putAt(row, column, i < line_.size() ? static_cast<std::uint8_t>(line_[i]) : ' ');
    }
}

LineEditor::Outcome LineEditor::typeChar(char c) {
    if (insert_ ? line_.size() >= kMaxLineLength : (pos_ >= line_.size() && line_.size() >= kMaxLineLength))
        return Outcome::Refused;
    if (insert_ || pos_ >= line_.size())
        line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(pos_), c);
    else
        line_[pos_] = c;
    ++pos_;
    return Outcome::Typing;
}

LineEditor::Outcome LineEditor::key(const std::string& k) {
    if (k.empty()) return Outcome::Typing;
    mark(false);
    const std::size_t oldLength = line_.size();
    Outcome out = Outcome::Typing;
    if (keys::isScan(k)) {
        const int code = static_cast<unsigned char>(k[1]);
        bool leavesInsert = true;
        switch (code) {
            case keys::kLeft:
                if (pos_ > 0) --pos_;
                break;
            case keys::kRight:
                if (pos_ < line_.size())
                    ++pos_;
                else if (line_.size() < kMaxLineLength) {
                    line_.push_back(' ');
                    ++pos_;
                } else {
                    out = Outcome::Refused;  // the blank would pass the limit
                }
                break;
            case keys::kCtrlLeft:
                while (pos_ > 0 && !isWordChar(line_[pos_ - 1])) --pos_;
                while (pos_ > 0 && isWordChar(line_[pos_ - 1])) --pos_;
                break;
            case keys::kCtrlRight:
                while (pos_ < line_.size() && isWordChar(line_[pos_])) ++pos_;
                while (pos_ < line_.size() && !isWordChar(line_[pos_])) ++pos_;
                break;
            case keys::kHome: pos_ = 0; break;
            case keys::kEnd: pos_ = line_.size(); break;
            case keys::kCtrlEnd: line_.erase(pos_); break;
            case keys::kDelete:
                leavesInsert = false;
                if (pos_ < line_.size()) line_.erase(pos_, 1);
                break;
            case keys::kInsert:
                leavesInsert = false;
                insert_ = !insert_;
                break;
            default:
                leavesInsert = false;
                out = Outcome::Refused;
        }
        if (leavesInsert) insert_ = false;
    } else {
        const char c = k[0];
        switch (static_cast<unsigned char>(c)) {
            case keys::kEnter: finish(); return Outcome::Entered;
            case keys::kCtrlC: finish(); return Outcome::Break;
            case keys::kBackspace:
                if (pos_ > 0) line_.erase(--pos_, 1);
                else if (!line_.empty()) line_.erase(0, 1);
                break;
            case keys::kEsc:
                line_.clear();
                pos_ = 0;
                insert_ = false;
                break;
            case keys::kTab:
                do {
                    out = typeChar(' ');
                } while (out == Outcome::Typing && pos_ % 8 != 0);
                break;
            default:
                // Ctrl+letter keys that the editor has no use for are refused.
                out = static_cast<unsigned char>(c) < 32 ? Outcome::Refused : typeChar(c);
        }
    }
    redraw(oldLength);
    mark(true);
    return out;
}

void LineEditor::finish() {
    // The new line after Enter: the start of the row after the line's last
    // character. A line that ends in column 80 (or an empty one after a
    // prompt that did) has left the wrap pending, so that is one row down,
    // not two; the row may already be there if the cursor mark went to it.
    const int lastLinear = startColumn_ - 1 + static_cast<int>(line_.size()) - 1;
    const int nextRow = std::max(lastLinear, 0) / kColumns + 1;
    int row, column;
    cellOf(static_cast<std::size_t>(nextRow * kColumns - (startColumn_ - 1)), row, column);
    screen_.setCursor(row, column);
}

std::optional<std::string> parseAnswer(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) return std::string(line.substr(i + 1));
        for (std::size_t j = close + 1; j < line.size(); ++j)
            if (!isBlank(line[j])) return std::nullopt;
        return std::string(line.substr(i + 1, close - i - 1));
    }
    std::string_view rest = line.substr(i);
    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return std::string(rest);
}

}  // namespace vk
