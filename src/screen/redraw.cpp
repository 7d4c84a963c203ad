// The redraw: the window over the text, the changed range, and the cursor line's image.
// Only rows that the recorded range says are out of date are painted; inserted and deleted
// lines become row moves where the screen can do them, and the cursor line is brought up to
// date character by character against the image cached for it.
#include "screen/redraw.h"

#include "host/characters.h"
#include "host/console.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace redrawing {

namespace {
State startState() {
    State s{};
    s.topLine = 1;
    s.range = EmptyRange;
    s.regionFirst = 0;
    s.regionLast = BeyondLastLine;
    return s;
}
} // namespace

State state = startState();
LineReader lineReader{lineLength, readLinePart};


} // namespace redrawing

using redrawing::state;

namespace {

constexpr int NumberWidth = 8; // "%6ld |"

bool directVideo() {
    return options::state.pcbios != 0;
}

// Clears the status row (what the mode label and the ruler stand on); the key reader redraws
// the label when the count has moved.
void clearStatusRow(int row) {
    terminal::moveTo(row, 0);
    terminal::clearToEndOfLine();
    state.statusRowClears++;
}

int tabstop() {
    return options::state.tabstop.value > 0 ? options::state.tabstop.value : 8;
}

int numberColumns() {
    return options::state.number ? NumberWidth : 0;
}

// The text columns a row shows.
int textWidth() {
    int w = std::min(screenColumns(), redrawing::MaxWidth) - numberColumns();
    return w > 1 ? w : 1;
}

int lastTextRow() {
    return screenRows() - 2;
}

// Backslash, "f" and one more character: a formatting code (full configuration, charattr on).
bool isFormatCode(const char* p) {
    return options::charattrOn() && p[0] == '\\' && p[1] == 'f' && p[2];
}

// What the redraw reads of a line: the whole line, or for a long line a window onto it from the
// character the row starts with (where the horizontal offset falls) to past the right edge.
struct View {
    const char* text;  // NUL ended
    Column start;      // the byte of the line at text[0]
    int64_t column;    // the screen column at text[0]
    char attribute;    // the formatting code in force at text[0] ('B', 'I', 'U'; 0 none)
    bool startsWithDot; // the line's first byte is "."
    bool window;       // a part of a long line
    bool toEnd;        // text goes on to the line's end
};

View wholeText(const char* text) {
    return {text, 0, 0, 0, text[0] == '.', false, true};
}

bool windowHasCodes(const View& view) {
    if (view.attribute) return true;
    for (const char* p = view.text; *p; p++)
        if (isFormatCode(p)) return true;
    return false;
}

bool hasFormatCodes(const View& view, LineNumber line) {
    if (!options::charattrOn()) return false;
    if (view.window) return windowHasCodes(view);
    const char* text = view.text;
#ifndef TAMZO_REDUCED
    uint32_t counter = textstore::blocks.changeCounter;
    if (state.charattrLine == line && line != 0 && state.seenCounter == counter)
        return state.charattrCodes;
    bool codes = false;
    for (const char* p = text; *p && !codes; p++) codes = isFormatCode(p);
    state.charattrLine = line;
    state.charattrCodes = codes;
    return codes;
#else
    (void)text;
    (void)line;
    return false;
#endif
}

bool hiddenByFormat(const View& view) {
    return options::state.hideformat && view.startsWithDot;
}

bool isControl(unsigned char c) {
    return c < 32 || c == 127;
}

int charWidth(unsigned char c, int64_t column) {
    if (c == '\t' && !options::state.list) return static_cast<int>(tabstop() - column % tabstop());
    return isControl(c) ? 2 : 1;
}

// What one character of a line looks like on the screen. Keys tell images apart: a byte is
// its own key; with utf8 on a character is its code point, with a hash of its combining marks
// above bit 21, the right half of a wide one is WideRight and a placeholder is Placeholder
// plus its byte (none of them a code point).
using ImageKey = uint32_t;
constexpr ImageKey WideRight = 0x1FFFFF;
constexpr ImageKey Placeholder = 0x110000;

enum class GlyphKind : uint8_t { Tab, Control, Byte, Character, Invalid };

struct Glyph {
    int end; // the byte after the character
    int width;
    GlyphKind kind;
    ImageKey key;
};

// With utf8 on: the character at text[i] that is more than one ASCII byte.
[[gnu::noinline]] Glyph characterGlyph(const char* text, int i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int length;
    char32_t code = characters::decode(text, i, true, &length);
    int end = characters::next(text, i, true);
    int w = characters::width(code);
    if (w < 0) return {end, 1, GlyphKind::Invalid, Placeholder + c};
    ImageKey marks = 0;
    for (int k = i + length; k < end;) {
        int markLength;
        marks = marks * 31 + characters::decode(text, k, true, &markLength);
        k += markLength;
    }
    ImageKey key = code | (end > i + length ? (marks % 1023 + 1) << 21 : 0);
    return {end, w == 0 ? 1 : w, GlyphKind::Character, key};
}

inline Glyph glyphAt(const char* text, int i, int64_t column) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t' && !options::state.list)
        return {i + 1, static_cast<int>(tabstop() - column % tabstop()), GlyphKind::Tab, ' '};
    if (isControl(c)) return {i + 1, 2, GlyphKind::Control, c};
    // ASCII followed by ASCII: no combining mark can join it.
    if (!options::utf8Text() || (c < 0x80 && static_cast<unsigned char>(text[i + 1]) < 0x80))
        return {i + 1, 1, GlyphKind::Byte, c};
    return characterGlyph(text, i);
}

// Long lines. The layout of a line (which screen column each byte falls in) depends on all
// that lies before it in the line, so for a long line the places reached are remembered: a
// checkpoint about every CheckpointSpacing bytes, each the start of a character with its screen
// column. A column is found by reading from the nearest checkpoint before it, never the whole
// line. A change of the line drops the checkpoints from where the change began; the others stay.
constexpr Column CheckpointSpacing = 4096;
constexpr Column ChunkBytes = 65536; // read at a time while walking a line
constexpr Column ChunkMargin = 64;   // a character is not laid out this close to a chunk's end
constexpr size_t LayoutSlots = 4;    // long lines remembered

struct Checkpoint {
    Column byte;
    int64_t column;
    char attribute;
};

struct LineLayout {
    LineNumber line = 0; // 0: slot empty
    Column length = -1;  // -1: changed by a change the store reported (read it again)
    int tabstop = 0;
    bool list = false;
    bool utf8 = false;
    bool codes = false;
    uint64_t used = 0;
    std::vector<Checkpoint> points; // points[0] is the line's start
};

struct LayoutState {
    std::array<LineLayout, LayoutSlots> slots;
    uint64_t uses = 0;
    std::vector<char> chunk;  // the part of a line being walked
    std::vector<char> window; // the part of a long line a row shows
    std::vector<char> whole;  // a short line, read whole
    std::vector<textstore::ChangedLines> taken;
};

LayoutState layouts;

void forgetLayouts() {
    for (auto& slot : layouts.slots) slot = LineLayout{};
}

// The remembered layout of a long line, emptied when the options it depends on changed or the
// line is not the one it was made for.
LineLayout& layoutOf(LineNumber line, Column length) {
    const int tabs = tabstop();
    const bool list = options::state.list != 0;
    const bool utf8 = options::utf8Text();
    const bool codes = options::charattrOn();
    LineLayout* found = nullptr;
    LineLayout* oldest = &layouts.slots[0];
    for (auto& slot : layouts.slots) {
        if (slot.line == line) found = &slot;
        if (slot.used < oldest->used) oldest = &slot;
    }
    LineLayout& l = found ? *found : *oldest;
    bool valid = found && l.tabstop == tabs && l.list == list && l.utf8 == utf8 &&
                 l.codes == codes && (l.length == length || l.length == -1);
    if (!valid) {
        l = LineLayout{};
        l.line = line;
        l.tabstop = tabs;
        l.list = list;
        l.utf8 = utf8;
        l.codes = codes;
        l.points.push_back({0, 0, 0});
    }
    l.length = length;
    l.used = ++layouts.uses;
    return l;
}

// A change of the text, as the store reported it, applied to the remembered layouts: the
// changed line keeps the checkpoints before the change, lines below a change that kept the
// line count are only renumbered, and any other line touched is forgotten.
void applyToLayouts(const textstore::ChangedLines& c) {
    if (c.newLast <= 0) return;
    for (auto& l : layouts.slots) {
        if (l.line == 0 || c.first > l.line) continue;
        if (c.first == l.line) {
            // A character whose start lies before the change may take in what follows it
            // (a combining mark): such a checkpoint goes too.
            size_t keep = 1;
            while (keep < l.points.size() && l.points[keep].byte + 8 <= c.column) keep++;
            l.points.resize(keep);
            l.length = -1;
        } else if (c.oldLast < BeyondLastLine && c.newLast < BeyondLastLine && l.line > c.oldLast) {
            l.line += c.newLast - c.oldLast;
        } else {
            l = LineLayout{};
        }
    }
}

// Where a walk along a line stands: at the start of a character.
using Spot = Checkpoint;

// Walks the line from the checkpoint nearest before the place asked for, until stop(spot,
// glyph) says so or the line ends, and returns the spot it stopped at. Checkpoints are added
// when the walk goes past the last one. byByte: the place is a byte (else a column).
template <typename Stop>
Spot walkLine(LineNumber line, Column length, int64_t place, bool byByte, Stop stop) {
    LineLayout& l = layoutOf(line, length);
    size_t from = 0;
    for (size_t k = l.points.size(); k-- > 0;) {
        if ((byByte ? l.points[k].byte : l.points[k].column) <= place) {
            from = k;
            break;
        }
    }
    const bool extending = from + 1 == l.points.size();
    Spot at = l.points[from];
    auto& chunk = layouts.chunk;
    chunk.resize(static_cast<size_t>(ChunkBytes) + 1);
    while (at.byte < length) {
        Column n = redrawing::lineReader.read(line, at.byte, chunk.data(), ChunkBytes);
        if (n <= 0) break;
        chunk[static_cast<size_t>(n)] = '\0';
        const bool last = at.byte + n >= length;
        const Column usable = last ? n : n - ChunkMargin;
        const char* text = chunk.data();
        int i = 0;
        while (i < usable && text[i]) {
            if (isFormatCode(text + i)) {
                char code = text[i + 2];
                if (code == 'B' || code == 'I' || code == 'U') at.attribute = code;
                if (code == 'R' || code == 'P') at.attribute = 0;
                i += 3;
                continue;
            }
            Spot here{at.byte + i, at.column, at.attribute};
            Glyph g = glyphAt(text, i, at.column);
            if (stop(here, g)) {
                at = here;
                return at;
            }
            at.column += g.width;
            i = g.end;
            if (extending && at.byte + i >= l.points.back().byte + CheckpointSpacing)
                l.points.push_back({at.byte + i, at.column, at.attribute});
        }
        if (i == 0) break; // nothing to lay out (a NUL): stop rather than loop
        at.byte += i;
    }
    if (at.byte > length) at.byte = length;
    return at;
}

// The spot at the first character that starts at or after the byte.
Spot spotAtByte(LineNumber line, Column length, Column byte) {
    return walkLine(line, length, byte, true, [byte](const Spot& s, const Glyph&) {
        return s.byte >= byte;
    });
}

// The spot at the character that shows at the column (or the first after it).
Spot spotAtColumn(LineNumber line, Column length, int64_t column) {
    return walkLine(line, length, column, false, [column](const Spot& s, const Glyph& g) {
        return s.column + g.width > column;
    });
}

// What a row shows of the line: a short line whole; a long one from the character at the
// horizontal offset, far enough to fill the row.
View viewOf(LineNumber line) {
    const Column length = redrawing::lineReader.length(line);
    if (length <= redrawing::LongLine) {
        auto& whole = layouts.whole;
        whole.resize(static_cast<size_t>(length) + 1);
        Column n = redrawing::lineReader.read(line, 0, whole.data(), length);
        whole[static_cast<size_t>(n > 0 ? n : 0)] = '\0';
        return wholeText(whole.data());
    }
    char first = 0;
    redrawing::lineReader.read(line, 0, &first, 1);
    Spot s = spotAtColumn(line, length, state.offset);
    const int64_t right = state.offset + textWidth();
    auto& window = layouts.window;
    Column want = std::max<Column>(4096, 8 * textWidth());
    bool toEnd = false;
    for (;;) {
        Column take = std::min(want, length - s.byte);
        window.resize(static_cast<size_t>(take) + 1);
        Column n = redrawing::lineReader.read(line, s.byte, window.data(), take);
        window[static_cast<size_t>(n > 0 ? n : 0)] = '\0';
        toEnd = s.byte + n >= length;
        if (toEnd) break;
        // Enough when the characters read reach the right edge before the window's end.
        int64_t column = s.column;
        int i = 0;
        while (column < right && i < n - ChunkMargin && window[static_cast<size_t>(i)]) {
            if (isFormatCode(window.data() + i)) {
                i += 3;
                continue;
            }
            Glyph g = glyphAt(window.data(), i, column);
            column += g.width;
            i = g.end;
        }
        if (column >= right) break;
        want *= 2;
    }
    return {window.data(), s.byte, s.column, s.attribute, first == '.', true, toEnd};
}

void lineUpdate(const View& view, LineNumber line, bool compare);

// The "?" shown for a byte that starts no character: reverse video on the console, the
// standout role through the capabilities.
void showPlaceholder() {
    if (directVideo()) {
        putPlaceholder();
        return;
    }
    terminal::standoutOn();
    putChar('?');
    terminal::standoutOff();
}

// Sends the bytes of one character.
void sendCharacter(const char* text, int from, int end) {
    for (int k = from; k < end; k++) putChar(static_cast<unsigned char>(text[k]));
}

bool selectionActive() {
#ifndef TAMZO_REDUCED
    return state.selectionStart != NoPosition;
#else
    return false;
#endif
}

bool inSelection(LineNumber line, Column index) {
#ifndef TAMZO_REDUCED
    if (!isSet(state.selectionStart)) return false;
    if (state.selectionLines)
        return line >= lineOf(state.selectionStart) && line <= lineOf(state.selectionEnd);
    Position p = makePosition(line, index);
    return p >= state.selectionStart && p <= state.selectionEnd;
#else
    (void)line;
    (void)index;
    return false;
#endif
}

void selectionRoleOn() {
#ifndef TAMZO_REDUCED
    if (directVideo())
        console::setCurrentRole(RoleVisible);
    else
        terminal::sendInPlace(terminal::state.roleStart[RoleVisible].data());
#endif
}

void selectionRoleOff() {
    if (directVideo())
        console::setCurrentRole(RoleNormal);
    else
        terminal::sendInPlace(terminal::state.normal.data());
}

// Every line counts as changed (the view moved sideways or jumped).
void markAllChanged() {
    state.range = redrawing::WholeFile;
    state.needed = true;
    state.cachedLine = 0;
}

void showLineNumber(LineNumber line) {
    char number[24];
    std::snprintf(number, sizeof number, "%6ld |", static_cast<long>(line));
    putString(number);
}

// The visible part of the line as the screen shows it, padded with spaces; source holds, for
// each column that starts a character of more than one byte, where it starts in text (-1 for
// the others).
// Returns true when every column holds a plain byte below 128 (what the capability path's
// insert and delete of characters can shift).
using Sources = std::array<int32_t, redrawing::MaxWidth>;

bool buildImage(const View& view, redrawing::Image& image, int width, Sources* source = nullptr) {
    const char* text = view.text;
    std::fill(image.begin(), image.begin() + width, ' ');
    if (source) std::fill(source->begin(), source->begin() + width, -1);
    bool plain = true;
    int64_t column = view.column;
    const int64_t offset = state.offset;
    const int64_t right = offset + width;
    auto put = [&](ImageKey glyph) {
        int64_t x = column - offset;
        if (x >= 0 && x < width) image[static_cast<size_t>(x)] = glyph;
        column++;
    };
    for (int i = 0; text[i];) {
        if (column >= right) return plain;
        Glyph g = glyphAt(text, i, column);
        switch (g.kind) {
        case GlyphKind::Tab:
            for (int n = g.width; n > 0; n--) put(' ');
            break;
        case GlyphKind::Control:
            put('^');
            put(g.key ^ 0x40);
            break;
        case GlyphKind::Byte:
            put(g.key);
            break;
        case GlyphKind::Invalid:
            put(g.key);
            plain = false;
            break;
        case GlyphKind::Character:
            plain = false;
            if (column < offset || column + g.width > right) {
                // Half a wide character at an edge is shown as a blank.
                for (int n = g.width; n > 0; n--) put(' ');
            } else {
                if (source)
                    (*source)[static_cast<size_t>(column - offset)] = i;
                put(g.key);
                for (int n = g.width; n > 1; n--) put(WideRight);
            }
            break;
        }
        i = g.end;
    }
    if (options::state.list && view.toEnd) put('$');
    return plain;
}

// drawLine; true when it ended the row with a newline.
bool paintLine(const View& view, LineNumber line, bool clearFirst) {
    const char* text = view.text;
    if (options::state.number) showLineNumber(line);
    if (hiddenByFormat(view)) {
        terminal::clearToEndOfLine();
        putChar('\n');
        flushIfLarge();
        return true;
    }
    if (clearFirst) terminal::clearToEndOfLine();
    const int width = textWidth();
    const int64_t offset = state.offset;
    const int64_t right = offset + width;
    int64_t column = view.column;
    int shown = 0;
    bool attribute = false; // a formatting code's attribute is in force
    if (view.attribute) {
        terminal::attributeStart(view.attribute == 'B'   ? RoleBold
                                 : view.attribute == 'I' ? RoleItalics
                                                         : RoleUnderlined);
        attribute = true;
    }
    bool selected = false;
    bool reachedEdge = false;
    auto setSelected = [&](bool on) {
        if (on == selected) return;
        if (on)
            selectionRoleOn();
        else
            selectionRoleOff();
        selected = on;
    };
    auto out = [&](int glyph) {
        putChar(glyph);
        shown++;
    };
    for (int i = 0; text[i]; i++) {
        if (column >= right) {
            reachedEdge = true;
            break;
        }
        if (isFormatCode(text + i)) {
            switch (text[i + 2]) {
            case 'B':
                terminal::attributeStart(RoleBold);
                attribute = true;
                break;
            case 'I':
                terminal::attributeStart(RoleItalics);
                attribute = true;
                break;
            case 'U':
                terminal::attributeStart(RoleUnderlined);
                attribute = true;
                break;
            case 'R':
            case 'P':
                terminal::attributeEnd();
                attribute = false;
                break;
            default:
                break;
            }
            i += 2;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        int64_t start = column;
        Glyph g = glyphAt(text, i, column);
        int w = g.width;
        column += w;
        if (g.end > i + 1 || g.kind == GlyphKind::Invalid) {
            // A character of more than one byte: its bytes go out together. A character that
            // cannot be shown and a byte that starts none are a placeholder.
            int from = i;
            i = g.end - 1;
            if (column <= offset) continue;
            setSelected(inSelection(line, view.start + from));
            if (g.kind == GlyphKind::Invalid) {
                showPlaceholder();
                if (selected) selectionRoleOn();
                shown++;
            } else if (start < offset || column > right) {
                for (int64_t x = std::max(start, offset); x < std::min(column, right); x++)
                    out(' ');
                if (column > right) {
                    reachedEdge = true;
                    break;
                }
            } else {
                sendCharacter(text, from, g.end);
                shown += w;
            }
            continue;
        }
        if (column <= offset) continue;
        setSelected(inSelection(line, view.start + i));
        if (c == '\t' && !options::state.list) {
            int64_t from = std::max(start, offset);
            int64_t to = std::min(column, right);
            bool hardTab = !directVideo() && terminal::state.caps.hardwareTab && !selected &&
                           start >= offset && column <= right && (column - offset) % 8 == 0;
            if (hardTab) {
                putChar('\t');
                shown += static_cast<int>(to - from);
            } else {
                for (int64_t x = from; x < to; x++) out(' ');
            }
            if (column > right) {
                reachedEdge = true;
                break;
            }
        } else if (isControl(c)) {
            if (start >= offset) out('^');
            if (start + 1 < right) out(c ^ 0x40);
        } else {
            out(c);
        }
    }
    if (attribute) terminal::attributeEnd();
    if (options::state.list && view.toEnd && !reachedEdge && shown < width) {
        setSelected(false);
        out('$');
    }
    setSelected(false);
    bool filled = shown >= width;
    bool newline = !(filled && (directVideo() || terminal::autoMargin()));
    if (newline) putChar('\n');
    flushIfLarge();
    return newline;
}

// Shows one row past the end of the file or outside the drawable region.
void paintMarkerRow(int row, char marker) {
    terminal::moveTo(row, 0);
    putChar(marker);
    terminal::clearToEndOfLine();
}

void paintRow(int row) {
    LineNumber line = state.topLine + row;
    if (line > textstore::blocks.lineCount) {
        paintMarkerRow(row, '~');
    } else if (line < state.regionFirst || line > state.regionLast) {
        paintMarkerRow(row, '@');
    } else {
        terminal::moveTo(row, 0);
        paintLine(viewOf(line), line, true);
    }
    if (line == state.cachedLine) state.cachedLine = 0;
}

// Widens the drawable region to hold the cursor line (the `window` option). Returns the
// lines that became drawable, for repainting (first > last when none).
std::pair<LineNumber, LineNumber> widenRegion(LineNumber line) {
    int rows = screenRows();
    int window = options::state.window.value;
    if (window >= rows - 1 || window == 0) {
        state.regionFirst = 0;
        state.regionLast = BeyondLastLine;
        return {1, 0};
    }
    if (line >= state.regionFirst && line <= state.regionLast) return {1, 0};
    LineNumber bottom = state.topLine + lastTextRow();
    LineNumber first = std::max(line - window / 2, state.topLine);
    LineNumber last = std::min(first + std::max(window, 1) - 1, bottom);
    if (last < line) last = line;
    bool empty = state.regionFirst > state.regionLast;
    LineNumber oldFirst = state.regionFirst, oldLast = state.regionLast;
    if (empty) {
        state.regionFirst = first;
        state.regionLast = last;
        return {first, last};
    }
    state.regionFirst = std::min(oldFirst, first);
    state.regionLast = std::max(oldLast, last);
    if (state.regionFirst < oldFirst) return {state.regionFirst, oldFirst - 1};
    return {oldLast + 1, state.regionLast};
}

void repaintChanges(LineNumber cursorLine) {
    const int lastRow = lastTextRow();
    const LineNumber top = state.topLine;
    const LineNumber bottom = top + lastRow;
    redrawing::ChangedRange r = state.range;
    if (r.first >= BeyondLastLine && r.newLast <= 0) r = redrawing::WholeFile;
    bool toEnd = r.oldLast >= BeyondLastLine || r.newLast >= BeyondLastLine;
    LineNumber delta = toEnd ? 0 : r.newLast - r.oldLast;
    std::vector<char> paint(static_cast<size_t>(lastRow + 1), 0);
    auto mark = [&](LineNumber from, LineNumber to) {
        int first = static_cast<int>(std::max<LineNumber>(from, 0));
        int last = static_cast<int>(std::min<LineNumber>(to, lastRow));
        for (int row = first; row <= last; row++) paint[static_cast<size_t>(row)] = 1;
    };
    if (r.first < top) {
        if (delta != 0) toEnd = true;
        if (toEnd)
            mark(0, lastRow);
        else
            mark(0, r.newLast - top);
    } else if (r.first <= bottom) {
        int firstRow = static_cast<int>(r.first - top); // top <= r.first <= bottom
        LineNumber moved = delta > 0 ? delta : -delta;
        bool canMove = !options::state.number && firstRow + moved <= lastRow &&
                       (delta > 0 ? terminal::canInsertLine() : terminal::canDeleteLine());
        if (toEnd || (delta != 0 && !canMove)) {
            mark(firstRow, lastRow);
        } else if (delta > 0) {
            terminal::moveTo(firstRow, 0);
            for (int n = 0; n < moved; n++) terminal::insertLine();
            // The last text row was pushed onto the status row.
            clearStatusRow(lastRow + 1);
            mark(firstRow, r.newLast - top);
        } else if (delta < 0) {
            clearStatusRow(lastRow + 1);
            terminal::moveTo(firstRow, 0);
            for (int n = 0; n < moved; n++) terminal::deleteLine();
            mark(firstRow, r.newLast - top);
            mark(lastRow + 1 - moved, lastRow);
        } else {
            mark(firstRow, r.newLast - top);
        }
        // Rows moved: the cached image moved with its line, or is gone.
        if (delta != 0 && canMove && !toEnd && state.cachedLine >= r.first) {
            if (state.cachedLine <= r.oldLast)
                state.cachedLine = 0;
            else
                state.cachedLine += delta;
        }
    }
    auto [newFirst, newLast] = widenRegion(cursorLine);
    for (LineNumber l = newFirst; l <= newLast; l++) mark(l - top, l - top);
    bool cursorDone = cursorLine >= 1 && cursorLine <= textstore::blocks.lineCount;
    if (cursorDone) lineUpdate(viewOf(cursorLine), cursorLine, true);
    for (int row = 0; row <= lastRow; row++) {
        if (!paint[static_cast<size_t>(row)]) continue;
        if (top + row == cursorLine && cursorDone) continue;
        paintRow(row);
    }
    state.range = redrawing::EmptyRange;
    state.needed = false;
    state.repaintAll = false;
}

// A complete repaint at the next redraw.
void prepareRepaint() {
    // Whatever disturbed the screen may have moved the cursor too.
    console::setCapabilityCursor(-1, -1);
    forgetLayouts();
    LineNumber count = textstore::blocks.lineCount;
    // Rows below a screen shorter than the terminal belong to no one: they are blanked.
    terminal::clearBelowScreen();
    if (state.topLine < 1 || state.topLine > count) {
        state.topLine = 1;
    } else {
        clearStatusRow(screenRows() - 1);
    }
    state.repaintAll = true;
    state.needed = true;
    state.cachedLine = 0;
    state.columnPosition = NoPosition;
#ifndef TAMZO_REDUCED
    state.charattrLine = 0;
    state.selectionStart = state.selectionEnd = NoPosition;
#endif
    state.offset = 0;
    int window = options::state.window.value;
    if (window >= screenRows() - 1 || window == 0) {
        state.regionFirst = 0;
        state.regionLast = BeyondLastLine;
    } else {
        // Rebuilt around the cursor at the repaint.
        state.regionFirst = BeyondLastLine;
        state.regionLast = 0;
    }
    state.range = redrawing::WholeFile;
}

// Moves the window so that the cursor line is on it.
void moveWindow(LineNumber line) {
    const int rows = screenRows();
    const int lastRow = rows - 2;
    LineNumber bottom = state.topLine + lastRow;
    if (line >= state.topLine && line <= bottom) return;
    // Rows are about to move under a range of inserted or deleted lines: paint it instead.
    if (state.range.newLast > 0 && state.range.newLast != state.range.oldLast)
        state.range.oldLast = state.range.newLast = BeyondLastLine;
    bool canOpenTop = directVideo() || terminal::canReverseScroll() || terminal::canInsertLine();
    if (line < state.topLine && state.topLine - line < rows && canOpenTop) {
        if (state.repaintAll) {
            state.topLine = line;
            return;
        }
        while (state.topLine > line) {
            state.topLine--;
            terminal::moveTo(0, 0);
            if (directVideo() || terminal::canReverseScroll())
                terminal::reverseScroll();
            else
                terminal::insertLine();
            terminal::moveTo(0, 0);
            paintLine(viewOf(state.topLine), state.topLine, false);
        }
        // The row pushed onto the status row is not text.
        clearStatusRow(rows - 1);
        return;
    }
    if (line > bottom && line - bottom < rows) {
        if (state.repaintAll) {
            state.topLine = line - lastRow;
            return;
        }
        clearStatusRow(rows - 1);
        while (state.topLine + lastRow < line) {
            state.topLine++;
            LineNumber shown = state.topLine + lastRow;
            // The newline on the status row scrolls the text up by one row; a filled row has
            // scrolled already (the console wraps at once, and so does a terminal with
            // automatic margins), and paintLine then leaves the newline out.
            if (shown > textstore::blocks.lineCount) {
                putChar('~');
                putChar('\n');
            } else if (shown < state.regionFirst || shown > state.regionLast) {
                putChar('@');
                putChar('\n');
            } else {
                paintLine(viewOf(shown), shown, false);
            }
            if (shown == state.cachedLine) state.cachedLine = 0;
        }
        return;
    }
    state.topLine = std::max<LineNumber>(1, line - rows / 2 - 1);
    markAllChanged();
    markTextForRepaint();
}

} // namespace

namespace redrawing {

void recordRange(LineNumber first, LineNumber oldLast, LineNumber newLast) {
    auto& r = state.range;
    textstore::ChangedLines merged{r.first, r.oldLast, r.newLast, 0};
    textstore::mergeChangedLines(merged, {first, oldLast, newLast, 0});
    r = {merged.first, merged.oldLast, merged.newLast};
    state.needed = true;
}

void resetForTests() {
    state = startState();
    forgetLayouts();
    takeChangedLines(layouts.taken); // what the store kept before belongs to no screen
    layouts.taken.clear();
}

void takeStoreChanges() {
    auto& taken = layouts.taken;
    takeChangedLines(taken);
    for (const auto& c : taken) {
        applyToLayouts(c);
        recordRange(c.first, c.oldLast, c.newLast);
    }
    taken.clear();
}

int64_t cursorColumn(Position position, bool inputMode) {
    const LineNumber line = lineOf(position);
    const Column length = lineReader.length(line);
    if (length <= LongLine) return screenColumn(position, viewOf(line).text, inputMode);
    const Column at = std::max<Column>(0, columnOf(position));
    Spot s = spotAtByte(line, length, at);
    int64_t column = s.column;
    if (s.byte == at && at < length && !options::state.list && !inputMode) {
        char c = 0;
        lineReader.read(line, at, &c, 1);
        if (c == '\t') column += charWidth('\t', column) - 1;
    }
    return column;
}

} // namespace redrawing

int screenColumn(Position position, const char* text, bool inputMode) {
    const Column target = columnOf(position);
    int i = 0;
    int column = 0;
    const bool codes = options::charattrOn();
    const uint32_t counter = textstore::blocks.changeCounter;
    if (!codes && state.columnPosition != NoPosition &&
        lineOf(state.columnPosition) == lineOf(position) &&
        columnOf(state.columnPosition) <= target && state.seenCounter == counter &&
        state.columnText == text) {
        i = static_cast<int>(columnOf(state.columnPosition)); // a column reached below
        column = state.columnValue;
    }
    while (i < target && text[i]) {
        if (isFormatCode(text + i)) {
            i += 3;
            continue;
        }
        Glyph g = glyphAt(text, i, column);
        column += g.width;
        i = g.end;
    }
    if (!codes && state.seenCounter == counter) {
        state.columnPosition = makePosition(lineOf(position), i);
        state.columnValue = column;
        state.columnText = text;
    }
    if (i == target && text[i] == '\t' && !options::state.list && !inputMode)
        column += charWidth('\t', column) - 1;
    return column;
}

void drawLine(const char* text, LineNumber line, bool clearFirst) {
    paintLine(wholeText(text), line, clearFirst);
}

void smartLineUpdate(const char* text, LineNumber line, bool compare) {
    lineUpdate(wholeText(text), line, compare);
}

namespace {

void lineUpdate(const View& view, LineNumber line, bool compare) {
    const char* text = view.text;
    const LineNumber distance = line - state.topLine;
    if (distance < 0 || distance > lastTextRow()) return;
    const int row = static_cast<int>(distance);
    if (hasFormatCodes(view, line) || hiddenByFormat(view) || selectionActive()) {
        terminal::moveTo(row, 0);
        paintLine(view, line, true);
        state.cachedLine = 0;
        return;
    }
    const int width = textWidth();
    const int base = numberColumns();
    redrawing::Image image;
    Sources source;
    const bool utf8 = options::utf8Text();
    const bool plainImage = buildImage(view, image, width, utf8 ? &source : nullptr);
    int newEnd = width;
    while (newEnd > 0 && image[static_cast<size_t>(newEnd - 1)] == ' ') newEnd--;
    if (!compare) {
        std::copy_n(image.begin(), width, state.image.begin());
        state.imagePlain = plainImage;
        state.cachedLine = line;
        return;
    }
    // Sends what column x of the new image shows; returns the column after it.
    auto emit = [&](int x) {
        ImageKey key = image[static_cast<size_t>(x)];
        int32_t from = utf8 ? source[static_cast<size_t>(x)] : -1;
        if (from >= 0) {
            sendCharacter(text, from, characters::next(text, from, true));
        } else if (key >= Placeholder && key < Placeholder + 0x100) {
            showPlaceholder();
        } else {
            putChar(static_cast<int>(key));
            return x + 1;
        }
        int after = x + 1;
        while (after < width && image[static_cast<size_t>(after)] == WideRight) after++;
        return after;
    };
    if (state.cachedLine != line) {
        terminal::moveTo(row, 0);
        if (options::state.number) showLineNumber(line);
        for (int x = 0; x < newEnd;) x = emit(x);
        if (newEnd < width) terminal::clearToEndOfLine();
        std::copy_n(image.begin(), width, state.image.begin());
        state.imagePlain = plainImage;
        state.cachedLine = line;
        return;
    }
    auto& old = state.image;
    // Plain cells only: a byte per column, which inserting and deleting characters can shift.
    const bool plain = plainImage && state.imagePlain;
    int j = 0;
    while (j < newEnd && old[static_cast<size_t>(j)] == image[static_cast<size_t>(j)]) j++;
    int at = -1; // where the screen cursor is in the image; -1 not known
    if (!directVideo()) {
        // A cursor already on this row (where the last redraw left it) is carried from there.
        console::CursorSpot spot = console::capabilityCursor();
        if (spot.row == row && spot.column >= base && spot.column - base <= width)
            at = spot.column - base;
    }
    auto carryTo = [&](int x) {
        if (at == x) return;
        if (plain && at >= 0 && x > at && x - at <= 4) {
            for (int k = at; k < x; k++) putChar(static_cast<int>(image[static_cast<size_t>(k)]));
        } else {
            terminal::moveTo(row, base + x);
        }
        at = x;
    };
    const bool capability = !directVideo();
    const bool canInsert =
        plain && capability && (*terminal::state.caps.ic || *terminal::state.caps.im);
    const bool canDelete = plain && capability && terminal::state.caps.dc;
    for (; j < newEnd; j++) {
        ImageKey& o = old[static_cast<size_t>(j)];
        ImageKey n = image[static_cast<size_t>(j)];
        if (o == n) continue;
        if (n == WideRight) {
            // The right half changed alone: the whole character goes again.
            j--;
            while (j > 0 && image[static_cast<size_t>(j)] == WideRight) j--;
            carryTo(j);
            int after = emit(j);
            for (int x = j; x < after; x++)
                old[static_cast<size_t>(x)] = image[static_cast<size_t>(x)];
            at = after;
            j = after - 1;
            continue;
        }
        carryTo(j);
        if (canInsert && j + 1 < width && o == image[static_cast<size_t>(j + 1)]) {
            terminal::insertCharacter(static_cast<int>(n));
            std::memmove(&old[static_cast<size_t>(j + 1)], &old[static_cast<size_t>(j)],
                         static_cast<size_t>(width - j - 1) * sizeof(ImageKey));
            o = n;
            at = j + 1;
        } else if (canDelete && j + 1 < width && n == old[static_cast<size_t>(j + 1)]) {
            terminal::deleteCharacter();
            std::memmove(&old[static_cast<size_t>(j)], &old[static_cast<size_t>(j + 1)],
                         static_cast<size_t>(width - j - 1) * sizeof(ImageKey));
            old[static_cast<size_t>(width - 1)] = ' ';
            j--; // compare this column again
        } else {
            int after = emit(j);
            for (int x = j; x < after; x++)
                old[static_cast<size_t>(x)] = image[static_cast<size_t>(x)];
            at = after;
            j = after - 1;
        }
    }
    bool tail = false;
    for (int x = newEnd; x < width; x++) tail = tail || old[static_cast<size_t>(x)] != ' ';
    if (tail) {
        if (at != newEnd) terminal::moveTo(row, base + newEnd);
        terminal::clearToEndOfLine();
    }
    std::copy_n(image.begin(), width, state.image.begin());
    state.imagePlain = plainImage;
}

} // namespace

uint32_t redraw(Position cursorPosition, bool inputMode) {
    PaintingRows painting;
    redrawing::takeStoreChanges();
    if (cursorPosition == NoPosition) {
        prepareRepaint();
        return textstore::blocks.changeCounter;
    }
    const LineNumber count = textstore::blocks.lineCount;
    LineNumber line = lineOf(cursorPosition);
    if (count < 1 || line < 1) {
        // No text: the window shows "~" rows only.
        if (state.needed) {
            for (int row = 0; row <= lastTextRow(); row++) paintMarkerRow(row, '~');
            state.range = redrawing::EmptyRange;
            state.needed = state.repaintAll = false;
        }
        terminal::moveTo(0, 0);
        flushIfLarge();
        return textstore::blocks.changeCounter;
    }
    if (line > count) line = count;
    const int64_t column =
        redrawing::cursorColumn(makePosition(line, columnOf(cursorPosition)), inputMode);
    const int sidescroll =
        options::state.sidescroll.value > 0 ? options::state.sidescroll.value : 1;
    const int width = textWidth();
    // A wide character under the cursor is shown whole.
    int cursorWidth = 1;
    if (options::utf8Text() && column + 1 >= state.offset + width) {
        Column at = columnOf(cursorPosition);
        char under[64];
        Column n = at >= 0 ? redrawing::lineReader.read(line, at, under, sizeof under - 1) : 0;
        under[n > 0 ? n : 0] = '\0';
        if (n > 0 && static_cast<unsigned char>(under[0]) >= 0x80)
            cursorWidth = std::min(glyphAt(under, 0, column).width, width);
    }
    // The offset moves by whole steps of sidescroll until the cursor is in view.
    if (column < state.offset) {
        int64_t steps = (state.offset - column + sidescroll - 1) / sidescroll;
        state.offset = std::max<int64_t>(0, state.offset - steps * sidescroll);
        markAllChanged();
    }
    if (column + cursorWidth - 1 > state.offset + width - 1) {
        int64_t steps = (column + cursorWidth - state.offset - width + sidescroll - 1) / sidescroll;
        state.offset += steps * sidescroll;
        markAllChanged();
    }
    moveWindow(line);
    const uint32_t counter = textstore::blocks.changeCounter;
    if (state.needed) {
        repaintChanges(line);
    } else {
        bool moved = counter != state.seenCounter;
        bool outside = line < state.regionFirst || line > state.regionLast;
        if (outside) {
            auto [first, last] = widenRegion(line);
            if (first <= last) {
                redrawing::recordRange(first, last, last);
                repaintChanges(line);
            }
        } else if (moved || selectionActive() || state.cachedLine != line) {
            lineUpdate(viewOf(line), line, moved);
        }
    }
    state.seenCounter = textstore::blocks.changeCounter;
    state.cursorRow = static_cast<int>(line - state.topLine); // the cursor's line is shown
    state.cursorColumn = static_cast<int>(column - state.offset) + numberColumns();
    if (!directVideo()) terminal::sendInPlace(terminal::state.normal.data());
    terminal::moveTo(state.cursorRow, state.cursorColumn);
    flushIfLarge();
    return state.seenCounter;
}

#ifndef TAMZO_REDUCED
void redrawing::setSelection(Position from, Position to, bool lines) {
    auto linesOf = [](Position a, Position b) {
        return std::pair<LineNumber, LineNumber>{lineOf(std::min(a, b)), lineOf(std::max(a, b))};
    };
    // What the text store changed before the selection comes first, as it happened first.
    takeStoreChanges();
    if (isSet(state.selectionStart)) {
        auto [a, b] = linesOf(state.selectionStart, state.selectionEnd);
        recordRange(a, b, b);
    }
    if (!isSet(from) || !isSet(to)) {
        state.selectionStart = state.selectionEnd = NoPosition;
        return;
    }
    state.selectionStart = std::min(from, to);
    state.selectionEnd = std::max(from, to);
    state.selectionLines = lines;
    auto [a, b] = linesOf(from, to);
    recordRange(a, b, b);
    state.cachedLine = 0;
}
#endif
