// Redraw: what changed is recorded by the text store, painted by the interpreters.
#pragma once

#include "textstore/lines.h"
#include "textstore/position.h"

#include <array>
#include <cstdint>

// Brings the screen up to date with the cursor at the position; 0 asks for a complete repaint.
uint32_t redraw(Position cursor, bool inputMode = false);

// The screen column of the byte at the position's offset in text (the line's text). A tab
// under the position gives its last column, or its first in input mode.
int screenColumn(Position position, const char* text, bool inputMode);
// The one-line update of the cursor line against the cached image of the line.
void smartLineUpdate(const char* text, LineNumber line, bool compare);
// Paints one whole line from the cursor and ends it with a newline where needed.
void drawLine(const char* text, LineNumber line, bool clearFirst);

namespace redrawing {

constexpr int MaxWidth = 256; // widest screen the line image holds
// What each column of a line shows (see the redraw for the keys).
using Image = std::array<uint32_t, MaxWidth>;

struct ChangedRange {
    LineNumber first;
    LineNumber oldLast;
    LineNumber newLast;
};

constexpr ChangedRange EmptyRange{BeyondLastLine, 0, 0};
constexpr ChangedRange WholeFile{0, BeyondLastLine, BeyondLastLine};

struct State {
    LineNumber topLine;
    int64_t offset; // the first text column shown
    int cursorRow;
    int cursorColumn; // screen column, line numbers included
    ChangedRange range;
    bool needed;            // something was recorded or the window moved
    bool repaintAll;        // a complete repaint was asked for
    LineNumber regionFirst; // lines outside the region show "@"
    LineNumber regionLast;
    LineNumber cachedLine; // 0 = no image
    Image image;
    bool imagePlain; // the image holds plain bytes only
    uint32_t seenCounter;
    uint32_t statusRowClears; // times the redraw cleared the status row
    Position columnPosition;  // column cache: 0 = empty
    int64_t columnValue;
    const char* columnText;
#ifndef TAMZO_REDUCED
    LineNumber charattrLine; // charattr cache: 0 = empty
    bool charattrCodes;
    Position selectionStart; // selection bounds, in order; 0 = no selection
    Position selectionEnd;   // inclusive
    bool selectionLines;     // whole lines from the first to the last line
#endif
};

extern State state;

// Where the redraw reads the lines: the text store, or a test's own lines. A line of any
// length is read in parts: only what the rows on the screen show, and what lies between the
// nearest remembered place in the line and the cursor.
struct LineReader {
    Column (*length)(LineNumber line);
    Column (*read)(LineNumber line, Column from, char* out, Column n);
};
extern LineReader lineReader;

// A line up to this long is read whole; a longer one in windows.
constexpr Column LongLine = 16384;

// Takes the changes the text store kept since the last redraw into the range to repaint (the
// redraw does it first thing).
void takeStoreChanges();

// The screen column of the position in its line, as the cursor stands there (see screenColumn),
// read from the line through lineReader.
int64_t cursorColumn(Position position, bool inputMode);

#ifndef TAMZO_REDUCED
// The marked text shown in the visible role (from and to in either order; 0 ends it). The
// rows it touches are repainted at the next redraw.
void setSelection(Position from, Position to, bool lines);
#endif

// The text store's lines first..oldLast became first..newLast: merged into the range the next
// redraw repaints.
void recordRange(LineNumber first, LineNumber oldLast, LineNumber newLast);

// Back to the start-up state (tests).
void resetForTests();

} // namespace redrawing
