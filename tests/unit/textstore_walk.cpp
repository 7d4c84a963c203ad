// The marks of a global command's walk: kept on their lines while lines come and go above,
// between and below them, dropped with the lines deleted, visited in order.
#include "textstore/walk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Change {
    // True sends the row to walkLinesInserted, false to walkLinesRemoved.
    bool insert;
    // The first line of the range, in the numbering left by the changes before it. Inserting one
    // line at 4 pushes a mark on 4 to 5, so the inserted text takes over that number.
    LineNumber line;
    LineNumber count;
};

struct WalkCase {
    const char* what;
    std::vector<LineNumber> marked;
    int visitedFirst; // marks visited before the changes
    std::vector<Change> changes;
    std::vector<LineNumber> visitedAfter;
};

// In the row that moves down first, marks 10 and 20 become 15 and 25 when five lines go in at 1.
// Removing 14 to 16 then drops 15 and pulls 25 back to 22.
const WalkCase cases[] = {
    {"nothing changes", {1, 3, 5}, 0, {}, {1, 3, 5}},
    {"a line below the current one goes", {2, 4, 6}, 1, {{false, 3, 1}}, {3, 5}},
    {"a marked line goes", {2, 4, 6}, 1, {{false, 4, 1}}, {5}},
    {"lines come above every mark", {5, 7}, 0, {{true, 1, 3}}, {8, 10}},
    {"lines come between marks", {2, 4, 6}, 1, {{true, 5, 2}}, {4, 8}},
    {"lines come right before a mark", {2, 4}, 1, {{true, 4, 1}}, {5}},
    {"a range takes two marks", {2, 3, 4, 9}, 1, {{false, 3, 2}}, {7}},
    {"the last line goes", {1, 2}, 1, {{false, 2, 1}}, {}},
    {"every mark goes", {3, 4}, 0, {{false, 1, 10}}, {}},
    {"a move to the end: out, then in below", {1, 3}, 1, {{false, 1, 1}, {true, 4, 1}}, {2}},
    {"moved down, then a change among the marks",
     {10, 20},
     0,
     {{true, 1, 5}, {false, 14, 3}},
     {22}},
    {"up, then down again", {10, 20}, 0, {{false, 1, 4}, {true, 2, 4}, {false, 10, 1}}, {19}},
};

TEST(Walk, EveryMarkStaysOnItsLine) {
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        startWalk();
        for (LineNumber line : c.marked) markWalkLine(line);
        for (int i = 0; i < c.visitedFirst; i++) EXPECT_EQ(nextWalkLine(), c.marked[i]);
        for (const Change& change : c.changes) {
            if (change.insert)
                walkLinesInserted(change.line, change.count);
            else
                walkLinesRemoved(change.line, change.count);
        }
        std::vector<LineNumber> visited;
        // Zero ends the walk, so it can never stand for a marked line.
        for (LineNumber line; (line = nextWalkLine()) != 0;) visited.push_back(line);
        EXPECT_EQ(visited, c.visitedAfter);
        endWalk();
    }
}

TEST(Walk, ChangesOutsideAWalkAreIgnored) {
    startWalk();
    // No line is marked yet, so both calls have nothing to shift and must not create a mark. The
    // mark set afterwards on 4 comes back as 4, unaffected by the earlier insertion.
    walkLinesRemoved(1, 5);
    walkLinesInserted(1, 5);
    EXPECT_EQ(nextWalkLine(), 0);
    markWalkLine(4);
    EXPECT_EQ(nextWalkLine(), 4);
    walkLinesInserted(1, 2); // after the last visit: nothing is left to move
    EXPECT_EQ(nextWalkLine(), 0);
    endWalk();
}

} // namespace
