// The console video service on a POSIX terminal: an emulated grid of cells (byte and
// attribute) that is brought onto the real terminal by sending only the cells that changed.
// The capability path's OutputBuffer lives here too, since both end in the same stream. The
// terminal's modes are in terminal_modes.cpp, the held interrupt in interrupt_hold.cpp, the
// tones in tones.cpp; which locale the terminal speaks is asked of characters.cpp.
#include "host/console.h"

#include "host/callbacks.h"
#include "host/characters.h"
#include "host/console_glyphs.h"
#include "host/console_internal.h"
#include "host/terminal_modes.h"
#include "options/options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace console {

bool lineWritten = false;
uint32_t newlinesWritten = 0;

void writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

namespace {

constexpr int OutputBufferSize = 4096;
constexpr uint8_t UnknownAttribute = 0xFF; // a cell of `shown` that must be repainted

// PC colour number to ANSI colour digit.
constexpr char AnsiDigit[] = "04261537";

constexpr std::array<uint8_t, 16> InitialAttributes = {
    0x02, 0x0C, 0x0A, 0x01, 0x09, 0x17, 0x20, 0x02, // colour set
    0x07, 0x70, 0x0F, 0x01, 0x0F, 0x70, 0x70, 0x07, // monochrome set
};

struct State {
    bool started = false;
    bool outputTerminal = false;
    bool inputTerminal = false;
    bool utf8 = false;
    int rows = 25;
    int columns = 80;
    std::vector<Cell> grid;  // what the editor has written
    std::vector<Cell> shown; // what the terminal shows (valid in the full-screen state)
    std::vector<uint8_t> dirty;
    int row = 0;
    int column = 0;
    int role = RoleNormal;
    bool monochrome = false;
    std::array<uint8_t, 16> attributes = InitialAttributes;
    bool fullScreen = false;
    bool sizeKnown = false;   // the terminal reported its size
    bool shellScreen = false; // the full-screen state was left: the shell's screen shows
    int terminalRow = -1;     // where the real cursor is; -1 unknown
    int terminalColumn = -1;
    int terminalAttribute = -1;
    int cursorShape = 0; // 0 untouched, 1 thin, 2 thick (as sent)
    std::string pending; // bytes for the terminal, in order
    std::array<char, OutputBufferSize> output{};
    int fill = 0;
    bool shownStale = false; // the capability path wrote over what the grid put there
    int capabilityRow = -1;  // the terminal's cursor after the capability path's bytes
    int capabilityColumn = -1;
    int scrollHeight = 0; // rows that scroll, from the top; 0 = all
    int lineWidth = 0;    // columns after which the teletype wraps; 0 = all
    // With `utf8` on, the bytes of a UTF-8 sequence not yet complete, on either path.
    std::array<char, 5> sequence{};
    int sequenceFill = 0;
    // The characters cells have held, by number (0 is no character): a cell stays as small
    // as a byte cell and equal characters compare as equal numbers.
    std::vector<CellCharacter> characters{CellCharacter{}};
    std::unordered_map<uint64_t, uint16_t> characterNumbers;
};

State state;

volatile sig_atomic_t resizePending = 0;
bool freshLineOwed = false;

void settle();

// The number of a character, given one the first time it is seen; 0 when every number is taken.
uint16_t characterNumber(char32_t code, std::array<char32_t, 2> marks) {
    uint64_t key = uint64_t{code} | (uint64_t{marks[0]} << 21) | (uint64_t{marks[1]} << 42);
    auto found = state.characterNumbers.find(key);
    if (found != state.characterNumbers.end()) return found->second;
    if (state.characters.size() >= WideRight) return 0;
    int w = characters::width(code);
    state.characters.push_back(CellCharacter{code, marks, w == 2 ? 2 : 1});
    uint16_t number = static_cast<uint16_t>(state.characters.size() - 1);
    state.characterNumbers.emplace(key, number);
    return number;
}

const CellCharacter& characterIn(const Cell& cell) {
    return state.characters[cell.character == WideRight ? 0 : cell.character];
}

bool directVideo() {
    return options::state.pcbios != 0;
}

bool utf8Text() {
    return options::state.utf8 != 0;
}

void ensureStarted() {
    if (!state.started) startConsole();
}

Cell blankCell() {
    return Cell{' ', state.attributes[state.role + (state.monochrome ? 8 : 0)]};
}

Cell& gridAt(int row, int column) {
    return state.grid[row * state.columns + column];
}

bool rendering() {
    return state.fullScreen && state.outputTerminal && directVideo();
}

void clearTerminal();
void scrollRows(int top, int bottom, int count);

void markDirty(int row) {
    if (row >= 0 && row < state.rows) state.dirty[row] = 1;
}

// The cell at row, column, about to be written over: a wide character it was half of is
// blanked, so that no half of one stays on the screen. The cell comes back as a plain byte.
Cell& placeCell(int row, int column) {
    Cell& cell = gridAt(row, column);
    if (cell.character == WideRight && column > 0) {
        Cell& left = gridAt(row, column - 1);
        if (left.character != 0) left = Cell{' ', left.attribute};
    } else if (cell.character != 0 && column + 1 < state.columns &&
               gridAt(row, column + 1).character == WideRight) {
        Cell& right = gridAt(row, column + 1);
        right = Cell{' ', right.attribute};
    }
    cell.character = 0;
    return cell;
}

void appendSgr(uint8_t attribute) {
    if (state.terminalAttribute == attribute) return;
    char buf[48];
    int fg = attribute & 7, bg = (attribute >> 4) & 7;
    std::snprintf(buf, sizeof buf, "\033[0;%c%c;4%c%sm", (attribute & 8) ? '9' : '3', AnsiDigit[fg],
                  AnsiDigit[bg], (attribute & 0x80) ? ";5" : "");
    state.pending += buf;
    state.terminalAttribute = attribute;
}

void appendMove(int row, int column) {
    if (state.terminalRow == row && state.terminalColumn == column) return;
    char buf[48];
    if (state.terminalRow == row && column == 0) {
        state.pending += '\r';
    } else if (state.terminalRow == row && state.terminalColumn >= 0 &&
               column > state.terminalColumn) {
        std::snprintf(buf, sizeof buf, "\033[%dC", column - state.terminalColumn);
        state.pending += buf;
    } else if (column == 0) {
        std::snprintf(buf, sizeof buf, "\033[%dH", row + 1);
        state.pending += buf;
    } else {
        std::snprintf(buf, sizeof buf, "\033[%d;%dH", row + 1, column + 1);
        state.pending += buf;
    }
    state.terminalRow = row;
    state.terminalColumn = column;
}

void appendGlyph(uint8_t byte) {
    if (state.utf8) {
        char buf[4];
        int n = glyphUtf8(byte, buf);
        state.pending.append(buf, static_cast<size_t>(n));
    } else {
        state.pending += (byte < 0x20 || byte == 0x7F) ? '?' : static_cast<char>(byte);
    }
}

bool isWideLeft(const Cell& c) {
    return c.character != 0 && c.character != WideRight && characterIn(c).width == 2;
}

// Sends one cell that differs from the terminal and advances the known cursor. The right half
// of a wide character is sent as its left half, which covers both.
void sendCell(int row, int column) {
    Cell c = gridAt(row, column);
    if (c.character == WideRight) {
        if (column > 0 && isWideLeft(gridAt(row, column - 1))) {
            sendCell(row, column - 1);
            return;
        }
        c = Cell{' ', c.attribute};
    }
    appendMove(row, column);
    appendSgr(c.attribute);
    int cells = 1;
    char buf[4];
    if (c.character == 0) {
        appendGlyph(c.byte);
    } else if (isWideLeft(c) && column + 1 >= state.columns) {
        state.pending += ' '; // half a wide character is never shown
    } else {
        const CellCharacter& shown = characterIn(c);
        state.pending.append(buf, static_cast<size_t>(characters::encode(shown.code, buf)));
        for (char32_t mark : shown.marks)
            if (mark) state.pending.append(buf, static_cast<size_t>(characters::encode(mark, buf)));
        if (isWideLeft(c)) {
            cells = 2;
            state.shown[row * state.columns + column + 1] = gridAt(row, column + 1);
        }
    }
    state.shown[row * state.columns + column] = c;
    column += cells - 1;
    if (column + 1 >= state.columns) {
        state.terminalColumn = -1; // pending wrap: position unknown until the next move
        state.terminalRow = -1;
    } else {
        state.terminalColumn = column + 1;
    }
}

bool sameCell(const Cell& a, const Cell& b) {
    return a.byte == b.byte && a.attribute == b.attribute && a.character == b.character;
}

// Brings one row of the terminal up to date with the grid.
void renderRow(int row) {
    const int cols = state.columns;
    Cell* g = &state.grid[row * cols];
    Cell* s = &state.shown[row * cols];
    int first = 0;
    while (first < cols && sameCell(g[first], s[first])) ++first;
    if (first == cols) return;
    int last = cols - 1;
    while (sameCell(g[last], s[last])) --last;

    // A run of blanks of one attribute to the end of the row is cleared with one EL.
    int blankFrom = cols;
    while (blankFrom > 0 && g[blankFrom - 1].byte == ' ' && g[blankFrom - 1].character == 0 &&
           g[blankFrom - 1].attribute == g[cols - 1].attribute)
        --blankFrom;
    int tailChanges = 0;
    for (int c = std::max(blankFrom, first); c <= last; ++c)
        if (!sameCell(g[c], s[c])) ++tailChanges;
    bool useErase = tailChanges > 4;
    int textEnd = useErase ? std::min(last, blankFrom - 1) : last;

    // One cell inserted or deleted in the middle: shift the terminal's row instead of
    // resending the rest of it, when that leaves far fewer cells to send.
    bool characterCells = false;
    for (int c = first; c < cols && !characterCells; ++c)
        characterCells = g[c].character != 0 || s[c].character != 0;
    if (last - first >= 8 && !characterCells) {
        int now = 0, afterInsert = 0, afterDelete = 0;
        for (int c = first; c < cols; ++c) {
            if (!sameCell(g[c], s[c])) ++now;
            Cell inserted = c == first ? Cell{' ', g[first].attribute} : s[c - 1];
            if (!sameCell(g[c], inserted)) ++afterInsert;
            Cell deleted = c + 1 < cols ? s[c + 1] : Cell{' ', g[cols - 1].attribute};
            if (!sameCell(g[c], deleted)) ++afterDelete;
        }
        if (afterInsert + 4 < now && afterInsert <= afterDelete) {
            appendMove(row, first);
            appendSgr(g[first].attribute);
            state.pending += "\033[@";
            std::copy_backward(s + first, s + cols - 1, s + cols);
            s[first] = Cell{' ', g[first].attribute};
            renderRow(row);
            return;
        }
        if (afterDelete + 4 < now) {
            appendMove(row, first);
            appendSgr(g[cols - 1].attribute);
            state.pending += "\033[P";
            std::copy(s + first + 1, s + cols, s + first);
            s[cols - 1] = Cell{' ', g[cols - 1].attribute};
            renderRow(row);
            return;
        }
    }

    for (int c = first; c <= textEnd; ++c) {
        if (sameCell(g[c], s[c])) continue;
        // Rewriting a short run of unchanged cells is cheaper than a cursor move.
        if (state.terminalRow == row && state.terminalColumn >= 0 && state.terminalColumn < c &&
            c - state.terminalColumn <= 3) {
            while (state.terminalRow == row && state.terminalColumn >= 0 &&
                   state.terminalColumn < c)
                sendCell(row, state.terminalColumn);
        }
        sendCell(row, c);
    }
    if (useErase) {
        int from = std::max(blankFrom, first);
        while (sameCell(g[from], s[from])) ++from;
        appendMove(row, from);
        appendSgr(g[cols - 1].attribute);
        state.pending += "\033[K";
        for (int c = from; c < cols; ++c) s[c] = g[cols - 1];
    }
}

void render() {
    settle();
    if (!rendering()) return;
    if (state.shownStale) {
        // Back from the capability path (`pcbios` switched on): repaint everything.
        state.shownStale = false;
        clearTerminal();
    }
    for (int r = 0; r < state.rows; ++r) {
        if (!state.dirty[r]) continue;
        state.dirty[r] = 0;
        renderRow(r);
    }
    appendMove(state.row, std::min(state.column, state.columns - 1));
}

void forgetCapabilityCursor() {
    state.capabilityRow = state.capabilityColumn = -1;
}

// The last row that a newline, a line insertion or deletion, or a reverse scroll moves.
int scrollBottom() {
    return state.scrollHeight > 0 && state.scrollHeight < state.rows ? state.scrollHeight - 1
                                                                     : state.rows - 1;
}

// The column where the teletype wraps: the editor's width when it uses fewer columns than
// the terminal has (the rest of each row stays as it is, blank).
int wrapColumn() {
    return state.lineWidth > 0 && state.lineWidth < state.columns ? state.lineWidth : state.columns;
}

// Rows row..scrollBottom() move (rows below the scrolling ones move alone).
void scrollFrom(int row, int count) {
    int bottom = row <= scrollBottom() ? scrollBottom() : state.rows - 1;
    scrollRows(row, bottom, count);
}

void writePending() {
    if (state.pending.empty()) return;
    forgetCapabilityCursor(); // the direct-video path moved the cursor
    writeAll(STDOUT_FILENO, state.pending.data(), state.pending.size());
    state.pending.clear();
}

// Scrolls rows top..bottom of the grid up (count > 0) or down (count < 0), filling with the
// current role; the terminal is scrolled the same way at once so `shown` stays true.
void scrollRows(int top, int bottom, int count) {
    if (top > bottom || count == 0) return;
    const int cols = state.columns;
    int n = std::min(std::abs(count), bottom - top + 1);
    Cell blank = blankCell();
    auto shift = [&](std::vector<Cell>& cells, Cell fill) {
        if (count > 0) {
            std::copy(cells.begin() + (top + n) * cols, cells.begin() + (bottom + 1) * cols,
                      cells.begin() + top * cols);
            std::fill(cells.begin() + (bottom + 1 - n) * cols, cells.begin() + (bottom + 1) * cols,
                      fill);
        } else {
            std::copy_backward(cells.begin() + top * cols, cells.begin() + (bottom + 1 - n) * cols,
                               cells.begin() + (bottom + 1) * cols);
            std::fill(cells.begin() + top * cols, cells.begin() + (top + n) * cols, fill);
        }
    };
    shift(state.grid, blank);
    if (rendering()) {
        // Rows not yet sent keep their pending changes: move their dirty marks along.
        std::vector<uint8_t> d = state.dirty;
        for (int r = top; r <= bottom; ++r) {
            int from = count > 0 ? r + n : r - n;
            state.dirty[r] = (from >= top && from <= bottom) ? d[from] : 0;
        }
        appendSgr(blank.attribute);
        char buf[48];
        bool whole = top == 0 && bottom == state.rows - 1;
        if (!whole) {
            std::snprintf(buf, sizeof buf, "\033[%d;%dr", top + 1, bottom + 1);
            state.pending += buf;
        }
        std::snprintf(buf, sizeof buf, "\033[%d%c", n, count > 0 ? 'S' : 'T');
        state.pending += buf;
        if (!whole) {
            state.pending += "\033[r";
            state.terminalRow = state.terminalColumn = -1;
        }
        shift(state.shown, blank);
    } else {
        for (int r = top; r <= bottom; ++r) markDirty(r);
    }
}

// The teletype service: writes the character at the cursor and moves it, acting on the
// control characters the console knows.
void teletype(int c) {
    switch (c) {
    case '\n':
        if (state.row == scrollBottom())
            scrollRows(0, state.row, 1);
        else if (state.row + 1 < state.rows)
            ++state.row;
        return;
    case '\r':
        state.column = 0;
        return;
    case '\b':
        if (state.column > 0) --state.column;
        return;
    case '\t':
        do teletype(' ');
        while (state.column % 8 != 0);
        return;
    case '\a':
        writeDirect("\a", 1);
        return;
    default:
        break;
    }
    if (state.column >= wrapColumn()) {
        state.column = 0;
        teletype('\n');
    }
    Cell& cell = placeCell(state.row, state.column);
    cell.byte = static_cast<uint8_t>(c);
    markDirty(state.row);
    ++state.column;
    if (state.column >= wrapColumn()) {
        state.column = 0;
        teletype('\n');
    }
}

// Writes the character of a complete UTF-8 sequence at the cursor: a wide one takes two cells
// (on the next row when one is left), a combining mark joins the character before it.
void putInvalidByte(uint8_t attribute);

void putCharacter(char32_t code, uint8_t attribute) {
    int w = characters::width(code);
    if (w == 0 && state.column > 0 && state.column <= state.columns) {
        int at = state.column - 1;
        if (gridAt(state.row, at).character == WideRight && at > 0) --at;
        Cell& base = gridAt(state.row, at);
        CellCharacter joined =
            base.character == 0 ? CellCharacter{base.byte, {}, 1} : characterIn(base);
        for (char32_t& mark : joined.marks) {
            if (mark == 0) {
                mark = code;
                break;
            }
        }
        if (uint16_t number = characterNumber(joined.code, joined.marks)) base.character = number;
        markDirty(state.row);
        return;
    }
    uint16_t number = characterNumber(code, {});
    if (number == 0) {
        putInvalidByte(attribute);
        return;
    }
    const int wrap = wrapColumn();
    if (state.column >= wrap || (w == 2 && state.column + 1 >= wrap)) {
        if (state.column < wrap) placeCell(state.row, state.column) = blankCell();
        state.column = 0;
        teletype('\n');
    }
    Cell& cell = placeCell(state.row, state.column);
    cell.attribute = attribute;
    cell.byte = '?';
    cell.character = number;
    if (w == 2) {
        Cell& right = placeCell(state.row, state.column + 1);
        right.attribute = attribute;
        right.byte = ' ';
        right.character = WideRight;
        ++state.column;
    }
    markDirty(state.row);
    ++state.column;
    if (state.column >= wrap) {
        state.column = 0;
        teletype('\n');
    }
}

// A byte that starts no well-formed sequence: a "?" in reverse video.
void putInvalidByte(uint8_t attribute) {
    uint8_t reverse = static_cast<uint8_t>(((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
    if (state.column >= wrapColumn()) {
        state.column = 0;
        teletype('\n');
    }
    Cell& cell = placeCell(state.row, state.column);
    cell.attribute = reverse;
    teletype('?');
}

uint8_t writingAttribute() {
#ifndef TAMZO_REDUCED
    return blankCell().attribute;
#else
    if (state.column < state.columns) return gridAt(state.row, state.column).attribute;
    return blankCell().attribute;
#endif
}

// Takes one byte of UTF-8 text on the direct-video path (`utf8` on): the cells are written
// when a sequence is complete, or found to be none.
void feedDirect(unsigned char b);

void settleDirect() {
    while (state.sequenceFill > 0) {
        // A sequence cut short: its first byte is invalid, the rest is taken again.
        std::array<char, 5> bytes = state.sequence;
        int n = state.sequenceFill;
        state.sequenceFill = 0;
        putInvalidByte(writingAttribute());
        for (int i = 1; i < n; i++) feedDirect(static_cast<unsigned char>(bytes[i]));
    }
}

void feedDirect(unsigned char b) {
    if (state.sequenceFill > 0 && (b & 0xC0) != 0x80) settleDirect();
    if (state.sequenceFill == 0) {
        if (b < 0x80) {
            teletype(b);
            return;
        }
        if (b < 0xC2 || b > 0xF4) {
            putInvalidByte(writingAttribute());
            return;
        }
    }
    state.sequence[state.sequenceFill++] = static_cast<char>(b);
    state.sequence[state.sequenceFill] = 0;
    unsigned char lead = static_cast<unsigned char>(state.sequence[0]);
    int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (state.sequenceFill < need) return;
    int length;
    char32_t code = characters::decode(state.sequence.data(), 0, true, &length);
    if (length != need) {
        settleDirect();
        return;
    }
    state.sequenceFill = 0;
    if (characters::width(code) < 0)
        putInvalidByte(writingAttribute());
    else
        putCharacter(code, writingAttribute());
}

// Plain output when standard output is not a terminal: the characters and newlines only.
void lineOutput(int c) {
    if (c == '\r') return;
    if (state.fill >= OutputBufferSize) flushOutput();
    state.output[state.fill++] = static_cast<char>(c);
}

// After the full-screen state is left the terminal shows the shell's screen, where a program's
// output went: characters go there as a teletype writes them, in the shell's own colours for
// the normal role, and the grid keeps the editor's picture for its return.
void shellScreenPutChar(int c) {
    if (c >= 32) {
        if (state.role == RoleNormal) {
            if (state.terminalAttribute != -1) state.pending += "\033[0m";
            state.terminalAttribute = -1;
        } else {
            appendSgr(state.attributes[state.role + (state.monochrome ? 8 : 0)]);
        }
        appendGlyph(static_cast<uint8_t>(c));
    } else {
        state.pending += static_cast<char>(c);
        if (c == '\n') state.pending += '\r';
    }
}

void directPutChar(int c) {
    ensureStarted();
    c &= 0xFF;
    if (state.outputTerminal && state.shellScreen) {
        shellScreenPutChar(c);
        return;
    }
    if (!state.outputTerminal) {
        // Plain lines; the grid still follows, so the cursor column is known.
        lineOutput(c);
        if (c == '\a') return;
    }
    if (utf8Text()) {
        if (c >= 0x80) {
            feedDirect(static_cast<unsigned char>(c));
            return;
        }
        if (state.sequenceFill > 0) settleDirect();
    }
#ifndef TAMZO_REDUCED
    if (c >= 32) {
        if (state.column >= wrapColumn()) {
            state.column = 0;
            teletype('\n');
        }
        placeCell(state.row, state.column) = blankCell();
    }
#endif
    teletype(c);
    if (c == '\n') {
        lineWritten = true;
        teletype('\r');
    }
}

void capabilityByte(int c) {
    state.shownStale = true;
    if (state.fill >= OutputBufferSize) flushOutput();
    state.output[state.fill++] = static_cast<char>(c);
}

// One column on after a character; a character in the last column leaves the cursor where the
// terminal's margin rule puts it, which is not known here.
void advanceCapabilityCursor() {
    if (state.capabilityRow < 0) return;
    if (++state.capabilityColumn >= state.columns) forgetCapabilityCursor();
}

// With `utf8` on the capability path sends a UTF-8 sequence as it is, once it is complete,
// and a "?" for a byte that starts none.
void capabilityPutChar(int c, bool translateNewline);

void settleCapability() {
    while (state.sequenceFill > 0) {
        std::array<char, 5> bytes = state.sequence;
        int n = state.sequenceFill;
        state.sequenceFill = 0;
        capabilityPutChar('?', false);
        for (int i = 1; i < n; i++) capabilityPutChar(static_cast<unsigned char>(bytes[i]), false);
    }
}

bool feedCapability(unsigned char b) {
    if (state.sequenceFill == 0 && (b < 0xC2 || b > 0xF4)) {
        capabilityPutChar('?', false);
        return true;
    }
    state.sequence[state.sequenceFill++] = static_cast<char>(b);
    state.sequence[state.sequenceFill] = 0;
    unsigned char lead = static_cast<unsigned char>(state.sequence[0]);
    int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (state.sequenceFill < need) return true;
    int length;
    char32_t code = characters::decode(state.sequence.data(), 0, true, &length);
    if (length != need || characters::width(code) < 0) {
        settleCapability();
        return true;
    }
    state.sequenceFill = 0;
    for (int i = 0; i < need; ++i) capabilityByte(static_cast<unsigned char>(state.sequence[i]));
    for (int w = characters::width(code); w > 0; --w) advanceCapabilityCursor();
    return true;
}

void capabilityPutChar(int c, bool translateNewline) {
    ensureStarted();
    c &= 0xFF;
    if (utf8Text()) {
        if (c >= 0x80) {
            if (state.sequenceFill > 0 && (c & 0xC0) != 0x80) settleCapability();
            feedCapability(static_cast<unsigned char>(c));
            return;
        }
        if (state.sequenceFill > 0) settleCapability();
    }
    if (c >= 0x80 && state.utf8) {
        char buf[4];
        int n = glyphUtf8(static_cast<uint8_t>(c), buf);
        for (int i = 0; i < n; ++i) capabilityByte(static_cast<unsigned char>(buf[i]));
        advanceCapabilityCursor();
        return;
    }
    capabilityByte(c);
    if (c >= 0x20 && c < 0x7F) {
        advanceCapabilityCursor();
    } else if (c == '\n' && translateNewline && state.outputTerminal) {
        capabilityByte('\r');
        // From the bottom row the newline scrolls: where the cursor stays is left unknown.
        if (state.capabilityRow >= 0 && state.capabilityRow != scrollBottom() &&
            state.capabilityRow + 1 < state.rows) {
            ++state.capabilityRow;
            state.capabilityColumn = 0;
        } else {
            forgetCapabilityCursor();
        }
    } else if (c == '\r' && state.capabilityRow >= 0) {
        state.capabilityColumn = 0;
    } else {
        forgetCapabilityCursor();
    }
}

// A UTF-8 sequence left incomplete by the last byte written is shown as what it is.
void settle() {
    if (state.sequenceFill == 0) return;
    if (directVideo())
        settleDirect();
    else
        settleCapability();
}

void resizeGrid(int rows, int columns) {
    std::vector<Cell> old = state.grid;
    int oldRows = state.rows, oldColumns = state.columns;
    state.rows = rows;
    state.columns = columns;
    Cell blank{' ', state.attributes[state.monochrome ? 8 : 0]};
    state.grid.assign(static_cast<size_t>(rows * columns), blank);
    // Fewer rows: keep the rows that end at the cursor row, where the latest output is.
    int skip = std::max(0, state.row - (rows - 1));
    if (!old.empty()) {
        for (int r = 0; r < std::min(rows, oldRows - skip); ++r)
            for (int c = 0; c < std::min(columns, oldColumns); ++c)
                state.grid[r * columns + c] = old[(r + skip) * oldColumns + c];
    }
    state.row -= skip;
    forgetCapabilityCursor();
    state.shown.assign(static_cast<size_t>(rows * columns), Cell{' ', UnknownAttribute});
    state.dirty.assign(static_cast<size_t>(rows), 1);
    state.row = std::min(state.row, rows - 1);
    state.column = std::min(state.column, columns - 1);
}

// Clears the terminal and notes that it shows blanks of the normal colours, so the next
// render sends only the cells that are not blank.
void clearTerminal() {
    // The colour of the bottom-right cell: most blanks of a screen have it.
    uint8_t attribute =
        state.grid.empty() ? state.attributes[RoleLeaving] : state.grid.back().attribute;
    state.terminalAttribute = -1;
    appendSgr(attribute);
    state.pending += "\033[H\033[2J";
    state.terminalRow = state.terminalColumn = 0;
    std::fill(state.shown.begin(), state.shown.end(), Cell{' ', attribute});
    std::fill(state.dirty.begin(), state.dirty.end(), 1);
}

void onWindowChange(int) {
    resizePending = 1;
}

DisplayMode queryDisplayMode() {
    struct winsize ws {};
    state.sizeKnown = true;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return DisplayMode{ws.ws_row, ws.ws_col, 16};
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        return DisplayMode{ws.ws_row, ws.ws_col, 16};
    state.sizeKnown = false;
    return DisplayMode{25, 80, 16};
}

} // namespace

// ---- services used by the keyboard reader ----

// Handles a pending SIGWINCH: the grid takes the new size and the screen is repainted.
// Returns true when the size changed.
bool handleResize() {
    if (!resizePending) return false;
    resizePending = 0;
    DisplayMode mode = queryDisplayMode();
    if (mode.rows == state.rows && mode.columns == state.columns) return false;
    resizeGrid(mode.rows, mode.columns);
    if (rendering()) clearTerminal();
    if (host::callbacks.resized) host::callbacks.resized(mode.rows, mode.columns);
    flushOutput();
    return true;
}

bool inputIsTerminal() {
    ensureStarted();
    return state.inputTerminal;
}

bool localeIsUtf8() {
    ensureStarted();
    return state.utf8;
}

bool textIsUtf8() {
    return utf8Text();
}

DisplayMode startConsole() {
    if (!state.started) {
        state.started = true;
        state.outputTerminal = isatty(STDOUT_FILENO) != 0;
        state.inputTerminal = isatty(STDIN_FILENO) != 0;
        state.utf8 = characters::localeIsUtf8();
        DisplayMode mode = queryDisplayMode();
        state.monochrome = mode.colours != 16;
        state.grid.clear();
        state.rows = mode.rows;
        state.columns = mode.columns;
        resizeGrid(mode.rows, mode.columns);
        // The cell at the bottom left before the editor wrote anything: the terminal's own
        // colours, which the console reports as 0x07.
        for (Cell& c : state.grid) c.attribute = 0x07;
        state.attributes[RoleLeaving] = gridAt(state.rows - 1, 0).attribute;
        state.row = state.rows - 1;
        state.column = 0;
    }
    return DisplayMode{state.rows, state.columns, state.monochrome ? 2 : 16};
}

bool outputIsTerminal() {
    ensureStarted();
    return state.outputTerminal;
}

bool sizeKnown() {
    ensureStarted();
    return state.sizeKnown;
}

void enterFullScreen() {
    ensureStarted();
    if (state.fullScreen) return;
    enterRawKeyboard();
    struct sigaction sa {};
    sa.sa_handler = onWindowChange;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    flushOutput(); // what was written before goes out as it stands
    forgetCapabilityCursor();
    state.fullScreen = true;
    state.shellScreen = false;
    state.role = RoleNormal;
    if (state.outputTerminal && directVideo()) {
        // The shell's screen is left in its own colours: the switch saves them with the cursor.
        if (state.terminalAttribute != -1) state.pending += "\033[0m";
        state.pending += "\033[?1049h";
        restoreData.alternateOn = 1;
        clearTerminal();
        render();
        writePending();
    }
}

void leaveFullScreen() {
    if (!state.fullScreen) return;
    flushOutput();
    forgetCapabilityCursor();
    if (restoreData.alternateOn) {
        if (restoreData.shapeChanged) state.pending += "\033[0 q";
        state.pending += "\033[0m\033[?1049l";
        writePending();
        restoreData.alternateOn = 0;
        restoreData.shapeChanged = 0;
        state.cursorShape = 0;
    }
    state.terminalAttribute = -1;
    state.terminalRow = state.terminalColumn = -1;
    state.fullScreen = false;
    state.shellScreen = true;
    if (restoreData.rawOn && restoreData.savedValid) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &restoreData.saved);
        restoreData.rawOn = 0;
    }
}

bool inFullScreen() {
    return state.fullScreen;
}

void oweFreshLine(bool owed) {
    freshLineOwed = owed;
}

void checkSize() {
    ensureStarted();
    resizePending = 1;
    handleResize();
}

// ---- direct-video operations ----

void moveTo(int row, int column) {
    ensureStarted();
    settle();
    freshLineOwed = false;
    state.row = std::clamp(row, 0, state.rows - 1);
    state.column = std::clamp(column, 0, state.columns - 1);
}

int cursorRow() {
    ensureStarted();
    return state.row;
}

int cursorColumn() {
    ensureStarted();
    return state.column;
}

void forgetTerminal() {
    ensureStarted();
    state.shownStale = true;
}

void clearScreen() {
    ensureStarted();
    settle();
    std::fill(state.grid.begin(), state.grid.end(), blankCell());
    state.row = state.column = 0;
    if (rendering()) {
        appendSgr(blankCell().attribute);
        state.pending += "\033[2J";
        std::fill(state.shown.begin(), state.shown.end(), blankCell());
        std::fill(state.dirty.begin(), state.dirty.end(), 0);
    } else {
        std::fill(state.dirty.begin(), state.dirty.end(), 1);
    }
}

void clearToEndOfLine() {
    ensureStarted();
    settle();
    if (state.column >= state.columns) return;
    std::fill(state.grid.begin() + state.row * state.columns + state.column,
              state.grid.begin() + (state.row + 1) * state.columns, blankCell());
    markDirty(state.row);
}

void clearToEndOfScreen() {
    ensureStarted();
    clearToEndOfLine();
    if (state.row + 1 < state.rows) scrollRows(state.row + 1, state.rows - 1, state.rows);
}

void insertLine() {
    ensureStarted();
    settle();
    scrollFrom(state.row, -1);
}

void deleteLine() {
    ensureStarted();
    settle();
    scrollFrom(state.row, 1);
}

void reverseScroll() {
    ensureStarted();
    settle();
    scrollRows(0, scrollBottom(), -1);
}

void setScreenArea(int rows, int columns) {
    ensureStarted();
    state.scrollHeight = rows;
    state.lineWidth = columns;
}

void cursorUp() {
    ensureStarted();
    if (state.row > 0) --state.row;
}

namespace {
void sendShape(int shape) {
    if (state.cursorShape == shape) return;
    state.cursorShape = shape;
    if (!rendering()) return;
    state.pending += shape == 1 ? "\033[5 q" : "\033[1 q";
    restoreData.shapeChanged = 1;
}
} // namespace

void thinCursor() {
    ensureStarted();
    sendShape(1);
}

void thickCursor() {
    ensureStarted();
    sendShape(2);
}

void setLeavingAttribute() {
    ensureStarted();
    state.role = RoleLeaving;
    clearToEndOfLine();
}

void setCurrentRole(int role) {
    settle();
    if (role >= 0 && role < 8) state.role = role;
}

int currentRole() {
    return state.role;
}

void setRoleAttribute(int role, uint8_t attribute) {
    if (role < 0 || role > 7) return;
    state.attributes[role + (state.monochrome ? 8 : 0)] = attribute;
}

uint8_t roleAttribute(int role) {
    if (role < 0 || role > 7) return 0;
    return state.attributes[role + (state.monochrome ? 8 : 0)];
}

void writeDirect(const char* bytes, int length) {
    if (length <= 0) return;
    flushOutput(); // what was written before goes first
    writeAll(STDOUT_FILENO, bytes, static_cast<size_t>(length));
    forgetCapabilityCursor();
}

void appendRaw(const char* bytes, int length) {
    if (host::callbacks.captureOutput) {
        if (length > 0) host::callbacks.captureOutput(bytes, length);
        return;
    }
    for (int i = 0; i < length; ++i) capabilityByte(static_cast<unsigned char>(bytes[i]));
    if (length > 0) forgetCapabilityCursor();
}

CursorSpot capabilityCursor() {
    return CursorSpot{state.capabilityRow, state.capabilityColumn};
}

void setCapabilityCursor(int row, int column) {
    ensureStarted();
    bool known = row >= 0 && row < state.rows && column >= 0 && column < state.columns;
    state.capabilityRow = known ? row : -1;
    state.capabilityColumn = known ? column : -1;
}

CellCharacter characterOf(const Cell& cell) {
    return characterIn(cell);
}

Cell cellAt(int row, int column) {
    ensureStarted();
    if (row < 0 || row >= state.rows || column < 0 || column >= state.columns) return Cell{0, 0};
    return gridAt(row, column);
}

// Test support: back to the state before start-up (the terminal is not touched).
void resetForTests() {
    state = State{};
    lineWritten = false;
}

void assumeKeyboardForTests(bool terminal, bool utf8) {
    ensureStarted();
    state.inputTerminal = terminal;
    state.utf8 = utf8;
}

} // namespace console

// ---- the character output shared by both paths ----

namespace console {
namespace {
// The fresh line that output owes, before the character c.
void payFreshLine(int c) {
    if (!freshLineOwed) return;
    freshLineOwed = false;
    if ((c & 0xFF) != '\n') putChar('\n');
}
} // namespace
} // namespace console

void putChar(int c) {
    console::payFreshLine(c);
    if ((c & 0xFF) == '\n') ++console::newlinesWritten;
    if (host::callbacks.captureOutput) {
        char byte = static_cast<char>(c);
        host::callbacks.captureOutput(&byte, 1);
        return;
    }
    if (console::directVideo())
        console::directPutChar(c);
    else
        console::capabilityPutChar(c, true);
}

void putPlaceholder() {
    if (host::callbacks.captureOutput) {
        host::callbacks.captureOutput("?", 1);
        return;
    }
    console::ensureStarted();
    console::settle();
    console::putInvalidByte(console::writingAttribute());
}

void putString(const char* s) {
    if (*s) console::payFreshLine(static_cast<unsigned char>(*s));
    for (const char* p = s; *p; ++p)
        if (*p == '\n') ++console::newlinesWritten;
    if (host::callbacks.captureOutput) {
        host::callbacks.captureOutput(s, static_cast<int>(std::strlen(s)));
        return;
    }
    if (console::directVideo()) {
        while (*s) console::directPutChar(static_cast<unsigned char>(*s++));
    } else {
        while (*s) console::capabilityPutChar(static_cast<unsigned char>(*s++), false);
    }
}

void flushOutput() {
    using console::state;
    console::settle();
    if (state.fill > 0) {
        console::writeAll(STDOUT_FILENO, state.output.data(), static_cast<size_t>(state.fill));
        state.fill = 0;
    }
    console::render();
    console::writePending();
}

int flushIfLarge() {
    using console::state;
    int pending = state.fill;
    if (pending > 2000) {
        console::writeAll(STDOUT_FILENO, state.output.data(), static_cast<size_t>(state.fill));
        state.fill = 0;
    }
    if (state.pending.size() > 2000) console::writePending();
    return pending;
}

void exitWithTerminalRestored(int status) {
    if (host::callbacks.leavingScreen) host::callbacks.leavingScreen();
    console::exitConsole();
    std::exit(status);
}
