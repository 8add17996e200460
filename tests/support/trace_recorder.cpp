/*
 * Writes down beeps, keys and presented pictures as lines of text, so that two runs can be
 * compared, and passes each call on to the inner platform. An event starts with a header giving
 * the time and pass; a picture adds indented lines for what changed since the last one. Changed
 * cells that read as glyphs become runs of text, the others boxes of pixels with a hash. The last
 * picture's pixels, size, kind and palette are kept between calls, so a picture's lines depend on
 * the one before it. firstDifference then finds where two such traces part.
 */
#include "support/trace_recorder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "console/glyphs.h"
#include "console/keys.h"
#include "console/screen.h"

namespace vk::test {

namespace {

using Shape = std::array<std::uint8_t, kCellHeight>;

// Glyph shapes back to their character; the lowest code wins, and a blank
// cell is 0 (written as blank).
const std::map<Shape, int>& glyphShapes() {
    static const std::map<Shape, int> table = [] {
        std::map<Shape, int> t;
        for (int ch = 255; ch >= 0; --ch) {
            // The block characters are what a filled box looks like, and
            // the game writes none of them: filled cells are pixels.
            if (ch >= 219 && ch <= 223) continue;
            Shape s;
            for (int y = 0; y < kCellHeight; ++y) s[y] = kGlyphs[ch][y];
            t[s] = ch;
        }
        // Set after the loop so that it replaces whichever character has an empty shape.
        t[Shape{}] = 0;
        return t;
    }();
    return table;
}

// What a cell shows: a glyph in one colour (colour 0 for a blank cell), or
// nothing a glyph explains (ch = -1).
struct CellLook {
    int ch = -1;
    int colour = 0;
};

// Reads one cell back into a character by its bit pattern. Colour 0 counts as background, so a
// glyph drawn on any other background is not recognised and the cell is traced as pixels.
CellLook lookOf(const std::uint8_t* pixels, int width, int row, int col) {
    Shape s{};
    int colour = 0;
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            const int a = pixels[(row * kCellHeight + y) * width + col * kCellWidth + x];
            if (a == 0) continue;
            if (colour != 0 && a != colour) return {};
            colour = a;
            // The leftmost pixel is the high bit: x = 0 sets 0x80 and x = 7 sets 0x01.
            s[y] |= std::uint8_t(0x80 >> x);
        }
    const auto it = glyphShapes().find(s);
    if (it == glyphShapes().end()) return {};
    return {it->second, colour};
}

bool cellDiffers(const std::uint8_t* a, const std::uint8_t* b, int width, int row, int col) {
    for (int y = 0; y < kCellHeight; ++y) {
        const std::size_t at = std::size_t(row * kCellHeight + y) * width + col * kCellWidth;
        if (std::memcmp(a + at, b + at, kCellWidth) != 0) return true;
    }
    return false;
}

// Quotes and braces are written as numbers too, because the trace puts text in quotes and codes in
// braces: '{' becomes {123}.
std::string glyphText(int ch) {
    if (ch == 0 || ch == 32) return " ";
    if (ch > 32 && ch < 127 && ch != '"' && ch != '{' && ch != '}') return std::string(1, char(ch));
    return "{" + std::to_string(ch) + "}";
}

std::string columns(int first, int last) {
    if (first == last) return "col " + std::to_string(first);
    return "cols " + std::to_string(first) + "-" + std::to_string(last);
}

// The corners are inclusive. The box's size is not hashed, so a hash is only meaningful beside the
// coordinates printed with it.
std::uint32_t fnv1a(const std::uint8_t* pixels, int width, int x0, int y0, int x1, int y1) {
    std::uint32_t h = 2166136261u;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            h ^= pixels[y * width + x];
            h *= 16777619u;
        }
    return h;
}

}  // namespace

std::string keyName(const std::string& key) {
    // Two bytes with a leading zero are a scan code. Any other string that is not a single byte is
    // named only by its length.
    if (key.size() == 2 && key[0] == '\0') {
        switch (static_cast<unsigned char>(key[1])) {
            case keys::kLeft: return "Left";
            case keys::kRight: return "Right";
            case keys::kUp: return "Up";
            case keys::kDown: return "Down";
            default: return "scan " + std::to_string(static_cast<unsigned char>(key[1]));
        }
    }
    if (key.size() != 1) return "text of " + std::to_string(key.size());
    const int c = static_cast<unsigned char>(key[0]);
    if (c == keys::kSpace) return "Space";
    if (c == keys::kEsc) return "Esc";
    if (c == keys::kEnter) return "Enter";
    if (c == keys::kBackspace) return "Backspace";
    if (c > 32 && c < 127) return "\"" + key + "\"";
    return "char " + std::to_string(c);
}

std::string TraceRecorder::header(const std::string& what) const {
    char moment[64];
    const Micros t = inner_.time();
    // Microseconds are shown as milliseconds with three decimals: 12045 gives 12.045.
    std::snprintf(moment, sizeof moment, "@ %lld.%03lld ms, pass %ld: ", static_cast<long long>(t / 1000),
                  static_cast<long long>(t % 1000), pass);
    return moment + what;
}

void TraceRecorder::note(const std::string& what) { lines_.push_back(header(what)); }

std::string TraceRecorder::text() const {
    std::string out;
    for (const std::string& l : lines_) out += l + "\n";
    return out;
}

void TraceRecorder::beep() {
    note("beep");
    inner_.beep();
}

void TraceRecorder::pump(Input& into) {
    // Keys already waiting in the input were there before this call; starting from the old size
    // keeps them from being noted again.
    const std::size_t before = into.keys.size();
    inner_.pump(into);
    for (std::size_t i = before; i < into.keys.size(); ++i) note("key " + keyName(into.keys[i]));
}

void TraceRecorder::present(const Picture& picture) {
    const int w = picture.width, h = picture.height;
    const std::size_t size = std::size_t(w) * h;
    lines_.push_back(header(picture.kind == ScreenKind::Graphics ? "graphics" : "text"));
    // A new screen is read against a blank one, and its palette in full.
    const bool fresh = !havePrevious_ || picture.kind != kind_ || w != width_ || h != height_;
    if (fresh) {
        lines_.push_back("  new screen " + std::to_string(w) + " x " + std::to_string(h));
        previous_.assign(size, 0);
    }
    for (int a = 0; a < 16; ++a) {
        const Rgb6 c = picture.palette[a];
        if (!fresh && c == palette_[a]) continue;
        // On a new screen, entries equal to the default palette are left out, so no palette line
        // means default colours.
        if (fresh && c == kDefaultPalette[a]) continue;
        lines_.push_back("  palette " + std::to_string(a) + " = " + std::to_string(c.r) + "," + std::to_string(c.g) +
                         "," + std::to_string(c.b));
    }

    const int rows = h / kCellHeight, cols = w / kCellWidth;
    const std::uint8_t* now = picture.pixels;
    // Taken after the reset above, because assign may move the buffer; previous_ must then stay
    // untouched until the comparison is done.
    const std::uint8_t* was = previous_.data();
    // Changed cells: glyph cells are written as text, the rest gathered into
    // connected boxes of pixels.
    std::vector<int> state(std::size_t(rows) * cols, 0);  // 0 same, 1 glyph, 2 pixels
    std::vector<CellLook> looks(state.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!cellDiffers(now, was, w, r, c)) continue;
            looks[r * cols + c] = lookOf(now, w, r, c);
            state[r * cols + c] = looks[r * cols + c].ch >= 0 ? 1 : 2;
        }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols;) {
            if (state[r * cols + c] != 1) {
                ++c;
                continue;
            }
            // A run of changed glyph cells in one colour (blanks fit any).
            int colour = 0, end = c;
            std::string text;
            for (;;) {
                while (end < cols && state[r * cols + end] == 1) {
                    const CellLook& l = looks[r * cols + end];
                    if (l.ch != 0 && l.ch != 32) {
                        // This leaves end on a cell of another colour. Its state is 1, so no gap
                        // is found there, the outer loop ends too, and that cell starts the next
                        // run.
                        if (colour != 0 && l.colour != colour) break;
                        colour = l.colour;
                    }
                    text += glyphText(l.ch);
                    ++end;
                }
                // Words of one text stay together: a gap of up to three
                // blank cells that did not change joins the next word of
                // the same colour.
                if (colour == 0) break;
                int gap = end;
                while (gap < cols && gap - end < 3 && state[r * cols + gap] == 0 &&
                       lookOf(now, w, r, gap).ch == 0)
                    ++gap;
                // With "AB" in columns 0-1, two unchanged blanks and a changed "CD", end is 2 and
                // gap is 4, so the text continues as "AB  CD". After four blanks the cell at gap
                // is still unchanged, and the run stops.
                if (gap == end || gap >= cols || state[r * cols + gap] != 1) break;
                const CellLook& next = looks[r * cols + gap];
                if (next.ch == 0 || next.ch == 32 || next.colour != colour) break;
                text += std::string(std::size_t(gap - end), ' ');
                end = gap;
            }
            // Blank cells at either end of a text are written as blanks of
            // their own.
            int first = c, last = end;
            // A colour means there is a visible glyph, so both trims stop before the text is
            // empty. Each blank is one character and one column, which keeps first and last in
            // step: a run from 4 to 9 holding "  HI " gives first 6 and last 8, printed as blank
            // 5-6, text 7-8 and blank 9.
            if (colour != 0) {
                while (text.front() == ' ') text.erase(0, 1), ++first;
                while (text.back() == ' ') text.pop_back(), --last;
            }
            auto blanks = [&](int from, int to) {
                if (from < to)
                    lines_.push_back("  row " + std::to_string(r + 1) + ", " + columns(from + 1, to) + ": blank");
            };
            blanks(c, first);
            if (colour != 0)
                lines_.push_back("  row " + std::to_string(r + 1) + ", " + columns(first + 1, last) + ": \"" + text +
                                 "\" colour " + std::to_string(colour));
            // In a run of blanks alone, first is still c and the call above printed nothing, so
            // this one covers the whole run.
            blanks(colour != 0 ? last : c, end);
            // The cell at c is always taken into its run, so end is past c and the loop moves on.
            c = end;
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (state[r * cols + c] != 2) continue;
            // Flood the cells of this box (neighbours in eight directions).
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            std::vector<std::pair<int, int>> todo{{r, c}};
            // Cells are marked when queued, not when visited, so none is queued twice.
            state[r * cols + c] = 3;
            while (!todo.empty()) {
                const auto [cr, cc] = todo.back();
                todo.pop_back();
                for (int y = cr * kCellHeight; y < (cr + 1) * kCellHeight; ++y)
                    for (int x = cc * kCellWidth; x < (cc + 1) * kCellWidth; ++x)
                        if (now[y * w + x] != was[y * w + x]) {
                            x0 = std::min(x0, x), x1 = std::max(x1, x);
                            y0 = std::min(y0, y), y1 = std::max(y1, y);
                        }
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nr = cr + dr, nc = cc + dc;
                        if (nr < 0 || nc < 0 || nr >= rows || nc >= cols || state[nr * cols + nc] != 2) continue;
                        state[nr * cols + nc] = 3;
                        todo.push_back({nr, nc});
                    }
            }
            // The counts and the hash cover the full rectangle, including unchanged pixels and
            // glyph cells inside it. Pixel values index the array directly and must be below 16.
            std::array<int, 16> count{};
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) ++count[now[y * w + x]];
            char buf[96];
            std::snprintf(buf, sizeof buf, "  pixels x %d-%d, y %d-%d: hash %08x,", x0, x1, y0, y1,
                          fnv1a(now, w, x0, y0, x1, y1));
            std::string line = buf;
            for (int a = 0; a < 16; ++a)
                if (count[a]) line += " " + std::to_string(a) + ":" + std::to_string(count[a]);
            lines_.push_back(line);
        }

    havePrevious_ = true;
    kind_ = picture.kind;
    width_ = w;
    height_ = h;
    palette_ = picture.palette;
    // A copy, so that later drawing into the same buffer cannot alter what the next picture is
    // compared with.
    previous_.assign(now, now + size);
    inner_.present(picture);
}

// Returns an empty string when the traces are equal. If one is a prefix of the other, the
// difference is at the first line past the shorter one's end.
std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    const std::size_t n = std::max(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool haveE = i < expected.size(), haveA = i < actual.size();
        if (haveE && haveA && expected[i] == actual[i]) continue;
        auto headerOf = [i](const std::vector<std::string>& lines) {
            // Walks back from line i to the nearest unindented line, the header of the event it
            // belongs to. It is called only for a trace that has line i, so lines is never empty
            // here.
            for (std::size_t j = std::min(i, lines.size() - 1) + 1; j-- > 0;)
                if (lines[j].rfind("  ", 0) != 0) return lines[j];
            return std::string("(start)");
        };
        std::string out = "first difference at line " + std::to_string(i + 1) + " of the trace\n";
        out += "  expected, in " + (haveE ? headerOf(expected) : std::string("(end)")) + "\n      " +
               (haveE ? expected[i] : std::string("nothing: the trace has ended")) + "\n";
        out += "  found, in    " + (haveA ? headerOf(actual) : std::string("(end)")) + "\n      " +
               (haveA ? actual[i] : std::string("nothing: the trace has ended")) + "\n";
        return out;
    }
    return {};
}

}  // namespace vk::test
