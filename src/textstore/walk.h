// The lines a global command has marked and still has to visit. The change primitives keep
// each mark on its line while lines come and go above it, and drop the mark of a line they
// delete; the walk then visits what is left, in the order the lines were marked.
#pragma once

#include "textstore/position.h"

#include <cstddef>
#include <vector>

namespace textstore {

struct WalkState {
    // A mark's line is its entry plus shift; 0 marks a line deleted since it was marked.
    std::vector<LineNumber> marked;
    size_t next;      // the first mark not visited yet
    LineNumber shift; // added to every mark from next on
};

extern WalkState walk;

} // namespace textstore

// Starts a walk over no lines; markWalkLine adds the lines in the order they are to be visited.
void startWalk();
void markWalkLine(LineNumber line);
// The next marked line still in the text, or 0 when none is left.
LineNumber nextWalkLine();
void endWalk();

// Called by the change primitives. count lines are gone from first on: the lines after them
// move up by count.
void walkLinesRemoved(LineNumber first, LineNumber count);
// count lines are new before line at: at and the lines after it move down by count.
void walkLinesInserted(LineNumber at, LineNumber count);
// An undo or a redo brought back another text: each line still to visit becomes carry(line),
// or is dropped when that gives 0.
void walkCarry(LineNumber (*carry)(LineNumber line, void* context), void* context);
