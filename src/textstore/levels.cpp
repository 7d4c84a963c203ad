// The undo levels. Each level copies the used part of the header and its line table (a change
// never rewrites a block, so the blocks a level lists stay as they were), and keeps what its
// change group replaced, so that a mark can follow its line from one level to the next.
#include "textstore/levels.h"

#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little);

namespace textstore {

LevelState undoLevels = {};

} // namespace textstore

using textstore::blocks;
using textstore::lines;
using textstore::undoLevels;

namespace {

void countUses(const UndoLevel& level, int by) {
    auto& uses = undoLevels.uses;
    auto& used = undoLevels.used;
    if (uses.size() < FreeMapBlocks) uses.assign(FreeMapBlocks, 0);
    if (used.size() < FreeMapBlocks / 64) used.assign(FreeMapBlocks / 64, 0);
    for (size_t i = 1; i < level.header.size(); i++) {
        BlockNumber n = level.header[i];
        uses[n] = static_cast<uint16_t>(uses[n] + by);
        uint64_t bit = uint64_t{1} << (n % 64);
        used[n / 64] = uses[n] ? used[n / 64] | bit : used[n / 64] & ~bit;
    }
}

UndoLevel currentText() {
    UndoLevel level;
    int count = textBlockCount();
    level.header.assign(blocks.header.begin(), blocks.header.begin() + count + 1);
    level.lastLine.assign(blocks.lastLine.begin(), blocks.lastLine.begin() + count + 1);
    level.lineCount = blocks.lineCount;
    level.version = lines.version;
    level.cursor = NoPosition;
    return level;
}

void install(const UndoLevel& level) {
    resetBlocks();
    std::copy(level.header.begin(), level.header.end(), blocks.header.begin());
    blocks.lastLine.fill(BeyondLastLine);
    std::copy(level.lastLine.begin(), level.lastLine.end(), blocks.lastLine.begin());
    blocks.lastLine[0] = 0;
    blocks.lineCount = level.lineCount;
}

void dropFront() {
    countUses(undoLevels.levels.front(), -1);
    undoLevels.levels.pop_front();
    undoLevels.at--;
    // The oldest level kept has nothing before it to go back to.
    undoLevels.levels.front().replaced.clear();
    undoLevels.levels.front().replaced.shrink_to_fit();
}

void dropBack() {
    countUses(undoLevels.levels.back(), -1);
    undoLevels.levels.pop_back();
}

// One replacement seen from either side: the text from..before became from..after.
Position carry(Position p, Position from, Position before, Position after) {
    if (p == NoPosition || p < from) return p;
    if (p >= before) {
        if (lineOf(p) == lineOf(before))
            return makePosition(lineOf(after), columnOf(after) + columnOf(p) - columnOf(before));
        return plusLines(p, lineOf(after) - lineOf(before));
    }
    // Inside what was replaced: the line of from is still there unless it went whole (the
    // replacement began at its start and ran past its end).
    if (lineOf(p) == lineOf(from) && (columnOf(from) > 0 || lineOf(before) == lineOf(from)))
        return from;
    return NoPosition;
}

struct Direction {
    const UndoLevel* level;
    bool back;
};

LineNumber carryWalkLine(LineNumber line, void* context) {
    auto* d = static_cast<Direction*>(context);
    Position p = makePosition(line, 0);
    p = d->back ? carryBack(*d->level, p) : carryForward(*d->level, p);
    return p == NoPosition ? 0 : lineOf(p);
}

// Installs level `to`, reached from the current one over `through` (the level whose change is
// undone or redone), and carries the marks and the walk's lines over to it.
void moveTo(size_t to, const UndoLevel& through, bool back) {
    const UndoLevel& target = undoLevels.levels[to];
    for (Position& mark : lines.marks) {
        mark = back ? carryBack(through, mark) : carryForward(through, mark);
        if (mark != NoPosition && (lineOf(mark) < 1 || lineOf(mark) > target.lineCount))
            mark = NoPosition;
    }
    Direction d{&through, back};
    walkCarry(carryWalkLine, &d);
    cursor = through.cursor;
    undoLevels.at = to;
    install(target);
    if (lineOf(cursor) > blocks.lineCount) cursor = makePosition(blocks.lineCount, 0);
    if (lineOf(cursor) < 1) cursor = makePosition(1, 0);
    lines.version = target.version;
}

} // namespace

Position carryBack(const UndoLevel& level, Position p) {
    for (size_t i = level.replaced.size(); i > 0 && p != NoPosition; i--) {
        const Replacement& r = level.replaced[i - 1];
        p = carry(p, r.from, r.newEnd, r.oldEnd);
    }
    return p;
}

Position carryForward(const UndoLevel& level, Position p) {
    for (size_t i = 0; i < level.replaced.size() && p != NoPosition; i++) {
        const Replacement& r = level.replaced[i];
        p = carry(p, r.from, r.oldEnd, r.newEnd);
    }
    return p;
}

void startLevels() {
    undoLevels.levels.clear();
    undoLevels.pending.clear();
    undoLevels.first = 0;
    undoLevels.uses.assign(FreeMapBlocks, 0);
    undoLevels.used.assign(FreeMapBlocks / 64, 0);
    undoLevels.at = 0;
    if (blocks.lineCount < 1) return;
    undoLevels.levels.push_back(currentText());
    countUses(undoLevels.levels.back(), 1);
}

void noteReplaced(Position from, Position oldEnd, Position newEnd) {
    auto& u = undoLevels;
    if (u.pending.size() <= MaxReplacements) u.pending.push_back({from, oldEnd, newEnd});
    LineNumber a = lineOf(from), before = lineOf(oldEnd), after = lineOf(newEnd);
    if (u.first == 0) {
        u.first = a;
        u.oldLast = before;
        u.newLast = after;
        return;
    }
    // A line below the touched ones is the line oldLast - newLast further down in the text
    // before them.
    if (before > u.newLast) {
        u.oldLast += before - u.newLast;
        u.newLast = after;
    } else {
        u.newLast += after - before;
    }
    u.first = std::min(u.first, a);
}

void forgetReplaced() {
    undoLevels.pending.clear();
    undoLevels.first = 0;
}

void pushLevel(Position cursorAtStart) {
    auto& levels = undoLevels.levels;
    if (levels.empty()) {
        startLevels();
        return;
    }
    while (levels.size() > undoLevels.at + 1) dropBack();
    UndoLevel level = currentText();
    level.cursor = cursorAtStart;
    if (undoLevels.pending.size() > MaxReplacements)
        level.replaced = {{makePosition(undoLevels.first, 0),
                           makePosition(undoLevels.oldLast + 1, 0),
                           makePosition(undoLevels.newLast + 1, 0)}};
    else
        level.replaced.swap(undoLevels.pending);
    undoLevels.first = 0;
    countUses(level, 1);
    levels.push_back(std::move(level));
    undoLevels.at = levels.size() - 1;
    size_t kept = static_cast<size_t>(options::state.undolevels.value) + 1;
    while (levels.size() > kept && undoLevels.at > 0) dropFront();
    undoLevels.pending.clear();
}

bool goBackLevel() {
    if (undoLevels.at == 0 || undoLevels.levels.empty()) return false;
    const UndoLevel& through = undoLevels.levels[undoLevels.at];
    moveTo(undoLevels.at - 1, through, true);
    return true;
}

bool goForwardLevel() {
    if (undoLevels.at + 1 >= undoLevels.levels.size()) return false;
    const UndoLevel& through = undoLevels.levels[undoLevels.at + 1];
    moveTo(undoLevels.at + 1, through, false);
    return true;
}

bool levelsToDrop() {
    return undoLevels.levels.size() > 1;
}

bool dropOldestLevel() {
    if (undoLevels.at > 0) {
        dropFront();
        return true;
    }
    if (undoLevels.levels.size() > 1) {
        dropBack();
        return true;
    }
    return false;
}

void markLevelBlocksUsed(uint8_t* freeMap) {
    // The map's bytes in number order, eight to a word: on this little-endian host word i of
    // the map holds numbers 64 i .. 64 i + 63 in the order of `used`.
    for (size_t i = 0; i < undoLevels.used.size(); i++) {
        if (undoLevels.used[i] == 0) continue;
        uint64_t word;
        std::memcpy(&word, freeMap + 8 * i, sizeof word);
        word &= ~undoLevels.used[i];
        std::memcpy(freeMap + 8 * i, &word, sizeof word);
    }
}
