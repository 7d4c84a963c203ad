// The marks of a global command's walk, kept on their lines by the change primitives.
#include "textstore/walk.h"

namespace textstore {

WalkState walk = {};

} // namespace textstore

using textstore::walk;

namespace {

// The first mark from next on whose line is still in the text (marked.size() when none).
size_t firstLive() {
    size_t i = walk.next;
    while (i < walk.marked.size() && walk.marked[i] == 0) i++;
    return i;
}

// Applies the shift to every mark still to visit and learns again whether they rise.
void settle() {
    LineNumber previous = 0;
    walk.rising = true;
    for (size_t i = walk.next; i < walk.marked.size(); i++) {
        LineNumber& mark = walk.marked[i];
        if (mark == 0) continue;
        mark += walk.shift;
        if (mark <= previous) walk.rising = false;
        previous = mark;
    }
    walk.shift = 0;
}

// True when every mark still to visit lies at or after line: they all move alike.
bool allAtOrAfter(LineNumber line) {
    if (!walk.rising) return false;
    size_t first = firstLive();
    return first == walk.marked.size() || walk.marked[first] + walk.shift >= line;
}

} // namespace

void startWalk() {
    walk.marked.clear();
    walk.next = 0;
    walk.shift = 0;
    walk.rising = true;
}

void markWalkLine(LineNumber line) {
    if (!walk.marked.empty() && walk.marked.back() >= line) walk.rising = false;
    walk.marked.push_back(line);
}

LineNumber nextWalkLine() {
    size_t i = firstLive();
    if (i == walk.marked.size()) {
        walk.next = i;
        return 0;
    }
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
    settle();
    for (size_t i = walk.next; i < walk.marked.size(); i++) {
        LineNumber& mark = walk.marked[i];
        if (mark < first) continue;
        mark = mark < first + count ? 0 : mark - count;
    }
    settle();
}

void walkLinesInserted(LineNumber at, LineNumber count) {
    if (count <= 0 || walk.next >= walk.marked.size()) return;
    if (allAtOrAfter(at)) {
        walk.shift += count;
        return;
    }
    settle();
    for (size_t i = walk.next; i < walk.marked.size(); i++)
        if (walk.marked[i] >= at) walk.marked[i] += count;
    settle();
}
