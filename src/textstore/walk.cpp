// The marks of a global command's walk, kept on their lines by the change primitives.
//
// The lines are marked in rising order, and every change keeps that order: a deletion drops
// the marks of its lines and moves the later ones up, an insertion moves the marks from its
// line on down. So when a change lies above every mark still to visit, all of them move by
// the same amount, kept in shift; only a change among them needs a pass over them.
#include "textstore/walk.h"

namespace textstore {

WalkState walk = {};

} // namespace textstore

using textstore::walk;

namespace {

// The first mark still to visit whose line is still in the text (marked.size() when none).
size_t firstLive() {
    size_t i = walk.next;
    while (i < walk.marked.size() && walk.marked[i] == 0) i++;
    walk.next = i;
    return i;
}

// True when every mark still to visit lies at or after the line.
bool allAtOrAfter(LineNumber line) {
    size_t first = firstLive();
    return first == walk.marked.size() || walk.marked[first] + walk.shift >= line;
}

} // namespace

void startWalk() {
    walk.marked.clear();
    walk.next = 0;
    walk.shift = 0;
}

void markWalkLine(LineNumber line) {
    walk.marked.push_back(line); // before any change: the shift is still 0
}

LineNumber nextWalkLine() {
    size_t i = firstLive();
    if (i == walk.marked.size()) return 0;
    walk.next = i + 1;
    return walk.marked[i] + walk.shift;
}

void endWalk() {
    startWalk();
    walk.marked.shrink_to_fit();
}

void walkLinesRemoved(LineNumber first, LineNumber count) {
    if (count <= 0 || walk.next >= walk.marked.size()) return;
    if (allAtOrAfter(first + count)) {
        walk.shift -= count;
        return;
    }
    // Each mark gets its line itself (the shift goes into it), so that 0 stays free.
    for (size_t i = walk.next; i < walk.marked.size(); i++) {
        LineNumber& mark = walk.marked[i];
        if (mark == 0) continue;
        LineNumber line = mark + walk.shift;
        if (line < first)
            mark = line;
        else
            mark = line < first + count ? 0 : line - count;
    }
    walk.shift = 0;
}

void walkLinesInserted(LineNumber at, LineNumber count) {
    if (count <= 0 || walk.next >= walk.marked.size()) return;
    if (allAtOrAfter(at)) {
        walk.shift += count;
        return;
    }
    for (size_t i = walk.next; i < walk.marked.size(); i++) {
        LineNumber& mark = walk.marked[i];
        if (mark == 0) continue;
        LineNumber line = mark + walk.shift;
        mark = line >= at ? line + count : line;
    }
    walk.shift = 0;
}

void walkCarry(LineNumber (*carry)(LineNumber line, void* context), void* context) {
    for (size_t i = walk.next; i < walk.marked.size(); i++) {
        LineNumber& mark = walk.marked[i];
        if (mark != 0) mark = carry(mark + walk.shift, context);
    }
    walk.shift = 0;
}
