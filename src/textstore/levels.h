// The undo levels: the earlier (and, after an undo, the later) texts the store keeps, each a list
// of blocks of the temporary file as a finished change group left it. Undo and redo move along
// the list; a new change group drops the texts after the one it changed and adds its own; the
// oldest texts are given up when there are more than `undolevels`, or when the temporary file
// needs their blocks. Only this file knows how a text is kept: the callers push, go back, go
// forward and drop the oldest.
#pragma once

#include "textstore/tree.h"

#include "textstore/position.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// What one change primitive did: the text from `from` up to oldEnd (in the text before it)
// became the text from `from` up to newEnd (in the text after it).
struct Replacement {
    Position from;
    Position oldEnd;
    Position newEnd;
};

constexpr size_t MaxReplacements = 4096;

struct UndoLevel {
    textstore::Version text; // the text, sharing its blocks with the levels beside it
    uint32_t version;        // the text's version (lines.version), for the modified mark
    // How the level before this one became this one: the cursor when that change group began,
    // and what its primitives replaced, in the order they ran.
    Position cursor;
    std::vector<Replacement> replaced;
};

namespace textstore {

struct LevelState {
    std::deque<UndoLevel> levels; // oldest first; empty while no text is loaded
    size_t at;                    // the level the current text is (between change groups)
    // What the primitives replaced since the last level was pushed: each replacement while
    // there are at most MaxReplacements, and always the lines they touched, first..oldLast in
    // the text before them and first..newLast now (first 0: none yet). A group of more
    // replacements keeps only those lines: the marks on them are unset by its undo or redo.
    std::vector<Replacement> pending;
    LineNumber first, oldLast, newLast;
};

extern LevelState undoLevels;

} // namespace textstore

// A new text was loaded (or none is): the list holds only the current text.
void startLevels();
// What the primitives replaced since the last level is forgotten: the text was given back as the
// change group found it (a refused change), so the level it makes has nothing to carry.
void forgetReplaced();
// The primitives replaced from..oldEnd by from..newEnd.
void noteReplaced(Position from, Position oldEnd, Position newEnd);
// The end of a change group that changed the text (its blocks are on disk): the levels after
// the current one go, the current text becomes a new level with the cursor the group began at.
void pushLevel(Position cursorAtStart);
// Goes back (forward) one level: the text, line count and cursor of that level are installed,
// the marks carried over. False, with nothing changed, when there is none.
bool goBackLevel();
bool goForwardLevel();
// Gives up the oldest kept level (a later one when the current text is the oldest); false when
// only the current text is left.
bool dropOldestLevel();
// Whether a level other than the current text is kept.
bool levelsToDrop();
// Carries a position of one level's text over to the level before (back) or after it: the
// position on the same line, or 0 when that line is not there.
Position carryBack(const UndoLevel& level, Position p);
Position carryForward(const UndoLevel& level, Position p);
