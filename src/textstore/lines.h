// Lines, the three change primitives, change groups and undo.
#pragma once

#include "textstore/position.h"
#include "textstore/tree.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int MarkCount = 29;
constexpr int PreviousContextMark = 26;
constexpr int CutWorkMarkStart = 27; // the paste position
constexpr int CutWorkMarkEnd = 28;   // the end of an appended cut

namespace textstore {

// Lines first..oldLast of the text became first..newLast; on the first of them the text before
// column is as it was. No range: newLast 0 or less.
struct ChangedLines {
    LineNumber first;
    LineNumber oldLast;
    LineNumber newLast;
    Column column;
};

// Folds a later change into the range of the changes before it, so that the range still holds
// every line that changed: with the same first line, as one change of the lines before both;
// with another, from the smaller first line to the end of the text (oldLast and newLast
// BeyondLastLine).
void mergeChangedLines(ChangedLines& into, const ChangedLines& later);

// The changes kept for the redraw, in order, until it takes them; this many at most, the
// oldest folded into one beyond.
constexpr size_t KeptChanges = 4096;

struct LineState {
    // The line fetchLine copied out last, ended by a NUL; it grows with the longest line.
    std::vector<char> lineBuffer;
    Column fetchedLength; // the length of the line fetchLine put in lineBuffer last
    // Sequential-read memory of peekLine: where the next line starts.
    LineNumber nextLine;
    int64_t nextOffset;
    uint32_t nextCounter;
    // The start of one line, known for the text as it stands (the change counter then): a change
    // leaves the start of the line it begins on where it was, and the lines after it are found
    // from it.
    LineNumber knownLine;
    int64_t knownOffset;
    uint32_t knownCounter;
    // Current-line cache of fetchCurrentLine.
    LineNumber currentLine;
    uint32_t currentCounter;
    const char* currentText;
    Column currentLength;
    std::array<Position, MarkCount> marks;
    uint16_t textChanged;
    long reportCount;
    const char* reportLabel;
    int16_t changeDepth;
    Position savedCursor;
    // Set when the last primitive refused its change (the text would not fit the store).
    bool refused;
    // Every refusal of the store counts here: a change that does not fit, a text that cannot
    // be written whole. A command tells from it that it was refused; refusalsAtGroupStart is
    // the count when the outermost change group began, and savedMarks the marks then.
    uint32_t refusals;
    uint32_t refusalsAtGroupStart;
    std::array<Position, MarkCount> savedMarks;
    // Which text the store holds. Each change group that changed the text gives it a new
    // version, and undo swaps it with the version it goes back to. The text is marked as
    // modified while its version differs from the one last written to its file.
    bool editedSinceVersion; // the primitives changed the text since the version was last given
    uint32_t version;        // the version held
    uint32_t undoVersion;    // the version undo goes back to
    uint32_t writtenVersion; // the version last loaded from or written to the text's file
    uint32_t versionsGiven;  // the last version given
    std::vector<ChangedLines> changed; // what changed since the redraw took the changes
};

extern LineState lines;

} // namespace textstore

extern Position cursor;

char* fetchLine(LineNumber line);
// The line's characters where its block holds them, without a copy and not ended by a NUL:
// length gets their count. Valid until the next call into the store.
const char* peekLine(LineNumber line, Column& length);
// Up to n bytes of a line from column from on, copied to out (not NUL ended); returns the bytes
// copied (0 past the line's end). What a window onto a long line reads, instead of the line.
Column readLinePart(LineNumber line, Column from, char* out, Column n);
// The length of a line (0 for a line not in the text).
Column lineLength(LineNumber line);
// Where a line starts in the text, as a byte offset (the text's end for the line after it).
int64_t lineOffset(LineNumber line);
// After a change of the text: the line still starts at offset (a change never moves the start of
// the line it begins on), so that the lines near it are found from there.
void lineStartStays(LineNumber line, int64_t offset);
// The byte offset of a position in the text (a column past its line's end is clamped to it).
int64_t offsetOf(Position p);
// The lines first..oldLast became first..newLast, the first of them from column on: kept for
// the redraw, which takes the changes when it paints.
void noteChangedLines(LineNumber first, LineNumber oldLast, LineNumber newLast, Column column = 0);
// Moves the changes noted since the last call to out (oldest first) and forgets them.
void takeChangedLines(std::vector<textstore::ChangedLines>& out);
// The text shows otherwise than before (an option it is shown by changed): whatever was
// computed from its lines is out of date. Counts as a change for the change counter.
void markTextForRepaint();

void fetchCurrentLine(LineNumber line);
void beginChange(bool forUndo);
void endChange();
void abortChange();
// Whether a primitive refused a change since the outermost change group began.
bool changeGroupRefused();
// Puts back the text as the outermost open change group found it: its blocks, line table and
// line count, the cursor and the marks. The group stays open. A command that a primitive
// refused part way calls it, so that the refusal leaves the text exactly as it was.
void giveBackChange();
// Goes back one finished change group (undo) or forward again over an undo (redo): true when
// another text was installed, false with a message otherwise.
bool undoChange();
bool redoChange();
// Whether the primitives have changed the text since its version was last given.
bool textEditsPending();
// An operation that deleted again all it had inserted (a refused or empty read) gives back the
// mark it found (editsBefore, from textEditsPending): its change group does not count as a
// change of the text, which stays unmodified, and an empty text stays empty.
void takeBackEdits(bool editsBefore);
// The text was just loaded from its file, or written whole to it: it is unmodified, and stays
// so until it differs from what the file holds.
void markTextWritten();
// The text is what its file held when it was loaded or last written whole to it, and nothing has
// changed it since, not even in the change group still open.
bool textIsAsItsFileHoldsIt();
// While a change group stays open (text entry), makes what the group has changed so far the text
// a crash gives back: the blocks, then block 0 as a finished group would leave them, without
// ending the group, so undo still goes back to where the group began. The characters from..to
// (the old text the typing has not replaced yet) are left out of what is written, as ending the
// entry deletes them, when they lie in one block; the store itself is not changed. Nothing is
// done outside a change group.
void keepOpenChange(Position from, Position to);
void deleteText(Position from, Position to);
// Says whether a line goes (1), stays (0) or whether the pass stops here (-1), from its text
// (length characters where its block holds them, not ended by a NUL).
using LineVerdict = int (*)(LineNumber line, const char* text, Column length, void* context);
// Deletes each line from first to last the verdict sends away, each cut into the numbered
// buffers, in one pass down the blocks: the text, the cuts, the marks, the cursor and what the
// redraw is told end as deleting those lines one after another with "d" leaves them. A stop
// keeps the deletions made before it. Returns the lines deleted, or -1 (nothing judged, nothing
// done) when the cuts have to go through cutText one by one.
long deleteLinesWhere(LineNumber first, LineNumber last, LineVerdict verdict, void* context);
void insertText(Position at, const char* text);
// insertText for a text held as a version in a store (a cut buffer's), of any length.
void insertVersion(Position at, textstore::Store& from, const textstore::Version& text);
void changeText(Position from, Position to, const char* text);
