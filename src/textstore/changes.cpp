// The three change primitives: every change of the text goes through deleteText, insertText
// or changeText, which change the tree of blocks, keep the marks right and report to the redraw.
// A change the temporary folder has no room for is refused whole: the text stays as it was.
#include "host/report.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/cutbuffers.h"
#include "textstore/levels.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using textstore::blocks;
using textstore::lines;

namespace {

// Every change of the text made by the primitives.
void noteTextChanged() {
    lines.textChanged = 1;
    lines.editedSinceVersion = true;
}

const char* const NoRoom = "The temporary folder is full: change refused";

// The primitive does not make its change, and says why.
void refuse(const char* why) {
    lines.refused = true;
    lines.refusals++;
    showError("%s", why);
}

void adjustMarksForDelete(Position from, Position to) {
    LineNumber fromLine = lineOf(from), toLine = lineOf(to);
    // Whole lines go, or the lines after the first are joined onto it.
    if (columnOf(from) == 0 && columnOf(to) == 0)
        walkLinesRemoved(fromLine, toLine - fromLine);
    else
        walkLinesRemoved(fromLine + 1, toLine - fromLine);
    for (Position& mark : lines.marks) {
        if (mark < from) continue;
        if (mark < to) {
            mark = NoPosition;
        } else if (lineOf(mark) == toLine) {
            if (fromLine == toLine)
                mark.column -= columnOf(to) - columnOf(from);
            else
                mark = makePosition(fromLine, columnOf(from) + columnOf(mark) - columnOf(to));
        } else {
            mark.line -= toLine - fromLine;
        }
    }
}

void adjustMarksForInsert(Position at, LineNumber feeds, Column tail) {
    LineNumber atLine = lineOf(at);
    // Whole lines come before the line, or the line is split and its first part stays.
    walkLinesInserted(columnOf(at) == 0 && tail == 0 ? atLine : atLine + 1, feeds);
    for (Position& mark : lines.marks) {
        if (mark < at || mark == NoPosition) continue;
        if (lineOf(mark) > atLine)
            mark.line += feeds;
        else if (feeds == 0)
            mark.column += tail;
        else
            mark = makePosition(atLine + feeds, tail + columnOf(mark) - columnOf(at));
    }
}

// Brings a position into the text: a line past the end becomes the line after the last, a
// column past its line's end becomes that end.
Position clampPosition(Position p) {
    LineNumber line = lineOf(p);
    if (line < 1) return makePosition(1, 0);
    if (line > blocks.lineCount) return makePosition(blocks.lineCount + 1, 0);
    Column length = lineLength(line);
    if (columnOf(p) < 0) return makePosition(line, 0);
    return columnOf(p) > length ? makePosition(line, length) : p;
}

// The line feeds of a text and the characters after its last one.
struct TextShape {
    int64_t length;
    LineNumber feeds;
    Column tail;
};

TextShape shapeOf(const char* text) {
    TextShape s{static_cast<int64_t>(std::strlen(text)), 0, 0};
    s.feeds = countLineFeeds(text, s.length);
    if (s.feeds == 0) {
        s.tail = s.length;
    } else {
        const char* last = static_cast<const char*>(memrchr(text, '\n', static_cast<size_t>(s.length)));
        s.tail = s.length - (last - text) - 1;
    }
    return s;
}

// A text never has no line: a deletion of every line leaves one empty line, the cursor on it.
void putBackEmptyLine() {
    textstore::Version& v = blocks.text; // room is reserved first: a change cannot fail part way
    // Room was reserved with the deletion that emptied the text.
    if (!textstore::store().insert(v, 0, "\n", 1)) return;
    noteReplaced(makePosition(1, 0), makePosition(1, 0), makePosition(2, 0));
    textChanged();
    cursor = makePosition(1, 0);
}

// The deletion itself, on positions already clamped. False (nothing done) when it was refused.
bool removeText(Position from, Position to) {
    int64_t lineAt = lineOffset(lineOf(from));
    int64_t a = offsetOf(from);
    int64_t b = lineOf(to) > blocks.lineCount ? blocks.text.bytes() : offsetOf(to);
    textstore::Version& v = blocks.text; // room is reserved first: a change cannot fail part way
    textstore::Store& s = textstore::store();
    // Room for the empty line that an emptied text gets back, too.
    bool emptying = a == 0 && b == v.bytes();
    if (!s.reserve(s.roomForChange(v, true, emptying ? 1 : 0))) {
        refuse(NoRoom);
        return false;
    }
    textstore::Store::Reserved reserved(s);
    if (!s.erase(v, a, b - a)) {
        refuse(NoRoom);
        return false;
    }
    noteTextChanged();
    noteReplaced(from, to, from);
    noteChangedLines(lineOf(from), lineOf(to), lineOf(from), columnOf(from));
    adjustMarksForDelete(from, to);
    if (columnOf(from) == 0 && columnOf(to) == 0) {
        lines.reportCount = lineOf(to) - lineOf(from);
        lines.reportLabel = "deleted";
    }
    textChanged();
    lineStartStays(lineOf(from), lineAt);
    if (blocks.lineCount == 0) putBackEmptyLine();
    return true;
}

// The insertion itself: at lies inside the text or on the line after; put(offset) puts the
// text's bytes into the text at that offset (room is reserved). False (nothing done) when it was
// refused.
template <typename Put>
bool putText(Position at, const TextShape& shape, bool closeLastLine, Put put) {
    LineNumber feeds = shape.feeds + (closeLastLine ? 1 : 0);
    Column tail = closeLastLine ? 0 : shape.tail;
    int64_t lineAt = lineOffset(lineOf(at));
    int64_t offset = offsetOf(at);
    textstore::Version& v = blocks.text; // room is reserved first: a change cannot fail part way
    textstore::Store& s = textstore::store();
    if (!s.reserve(s.roomForChange(v, false, shape.length + 1))) {
        refuse(NoRoom);
        return false;
    }
    textstore::Store::Reserved reserved(s);
    if (!put(offset) || (closeLastLine && !s.insert(v, offset + shape.length, "\n", 1))) {
        refuse(NoRoom);
        return false;
    }
    noteTextChanged();
    if (tail == 0 && columnOf(at) == 0) {
        lines.reportCount = feeds;
        lines.reportLabel = "added";
    }
    LineNumber atLine = lineOf(at);
    noteReplaced(at, at,
                 feeds == 0 ? makePosition(atLine, columnOf(at) + tail)
                            : makePosition(atLine + feeds, tail));
    if ((tail == 0 && columnOf(at) == 0) || feeds == 0)
        noteChangedLines(atLine, atLine, atLine + feeds, columnOf(at));
    else
        noteChangedLines(atLine, atLine + 1, atLine + feeds + 1, columnOf(at));
    adjustMarksForInsert(at, feeds, tail);
    textChanged();
    lineStartStays(lineOf(at), lineAt);
    return true;
}

bool putText(Position at, const char* text, const TextShape& shape, bool closeLastLine) {
    return putText(at, shape, closeLastLine, [&](int64_t offset) {
        return textstore::store().insert(blocks.text, offset, text, shape.length);
    });
}

struct PutPieces {
    textstore::Version* into;
    int64_t at;
    bool ok;
};

bool putPiece(const char* data, int64_t n, void* context) {
    auto* p = static_cast<PutPieces*>(context);
    p->ok = textstore::store().insert(*p->into, p->at, data, n);
    p->at += n;
    return p->ok;
}

} // namespace

void deleteText(Position from, Position to) {
    lines.refused = false;
    if (from >= to || blocks.lineCount < 1) return;
    if (lineOf(from) > blocks.lineCount) return;
    from = clampPosition(from);
    to = clampPosition(to);
    // The last line keeps its line feed: the text is always whole lines.
    if (lineOf(to) > blocks.lineCount && columnOf(from) != 0)
        to = makePosition(blocks.lineCount, lineLength(blocks.lineCount));
    if (from >= to) return;
    removeText(from, to);
}

namespace {

// A run of lines one after another that a pass deletes: lines first..first+count-1 as the text
// numbered them before, bytes from offset.
struct GoneRun {
    LineNumber first;
    LineNumber count;
    int64_t offset;
    int64_t bytes;
};

} // namespace

namespace {

// Runs a pass keeps before it erases them: memory stays bounded whatever the text's size.
constexpr size_t RunsAtATime = 4096;

// Erases the runs (lines numbered as the text stands now) in one pass down the tree, and tells
// the redraw, the undo levels, the marks and a global's walk what deleting those lines one after
// another tells them. False (nothing done) when the temporary folder has no room.
bool eraseRuns(const std::vector<GoneRun>& runs) {
    std::vector<textstore::Store::Range> ranges;
    ranges.reserve(runs.size());
    for (const GoneRun& r : runs) ranges.push_back({r.offset, r.bytes});
    textstore::Version& v = blocks.text; // room is reserved first: a change cannot fail part way
    textstore::Store& s = textstore::store();
    bool reservedAll = s.reserve(s.roomForEraseRanges(v, ranges.size()) + s.roomForInsert(v, 1));
    textstore::Store::Reserved reserved(s);
    if (!reservedAll || !s.eraseRanges(v, ranges)) return false;
    if (textstore::callbacks.forgetULine) textstore::callbacks.forgetULine();
    LineNumber before = 0; // lines deleted before the run
    for (const GoneRun& r : runs) {
        LineNumber now = r.first - before;
        for (LineNumber k = 0; k < r.count; k++) {
            noteChangedLines(now, now + 1, now);
            noteReplaced(makePosition(now, 0), makePosition(now + 1, 0), makePosition(now, 0));
        }
        before += r.count;
    }
    noteTextChanged();
    textChanged();
    // Marks on the lines gone are dropped; the others move up past the lines gone before them.
    for (Position& mark : lines.marks) {
        if (mark == NoPosition) continue;
        LineNumber markLine = lineOf(mark);
        auto after = std::upper_bound(runs.begin(), runs.end(), markLine,
                                      [](LineNumber l, const GoneRun& r) { return l < r.first; });
        LineNumber above = 0;
        bool goes = false;
        if (after != runs.begin()) {
            const GoneRun& r = *(after - 1);
            goes = markLine < r.first + r.count;
        }
        for (auto it = runs.begin(); it != after && !goes; ++it) above += it->count;
        if (goes)
            mark = NoPosition;
        else
            mark.line -= above;
    }
    // Lines marked by a global command's walk are kept on their lines, as each deletion does.
    for (size_t i = runs.size(); i > 0; i--) walkLinesRemoved(runs[i - 1].first, runs[i - 1].count);
    return true;
}

} // namespace

long deleteLinesWhere(LineNumber first, LineNumber last, LineVerdict verdict, void* context) {
    LineCuts cut;
    if (!beginLineCuts(cut)) return -1;
    lines.refused = false;
    if (first < 1) first = 1;
    if (last > blocks.lineCount) last = blocks.lineCount;
    // Every line is judged as the text stands, numbered as it was before the pass; the lines that
    // go are erased a few thousand runs at a time, each time in one pass down the tree.
    std::vector<GoneRun> runs; // numbered as the text stands now
    LineNumber total = 0;      // lines deleted
    LineNumber erased = 0;     // of them, already erased
    LineNumber lastGone = 0;   // the line the last deleted one leaves the cursor on
    bool refusedRoom = false;
    LineCuts cutsErased = cut; // the cuts of the lines erased so far, should a batch be refused
    std::string withFeed;      // a line and its line feed, for the numbered buffers
    for (LineNumber line = first; line <= last; line++) {
        LineNumber now = line - erased;
        Column length;
        int64_t start = lines.nextLine == now && lines.nextCounter == blocks.changeCounter
                            ? lines.nextOffset
                            : lineOffset(now);
        const char* text = peekLine(now, length);
        int says = verdict(line, text, length, context);
        if (says < 0) break;
        if (says == 0) continue;
        bool joinsRun = !runs.empty() && runs.back().first + runs.back().count == now;
        if (!joinsRun && runs.size() == RunsAtATime) {
            // The line is copied before the batch goes: it may lie in a block the batch changes.
            withFeed.assign(text, static_cast<size_t>(length));
            if (!eraseRuns(runs)) {
                refusedRoom = true;
                break;
            }
            for (const GoneRun& r : runs) erased += r.count;
            runs.clear();
            cutsErased = cut;
            // Numbered as the text stands after those deletions.
            now = line - erased;
            start = lineOffset(now);
        } else {
            withFeed.assign(text, static_cast<size_t>(length));
        }
        withFeed += '\n';
        addLineCut(cut, withFeed.data(), static_cast<long>(withFeed.size()));
        if (joinsRun) {
            runs.back().count++;
            runs.back().bytes += length + 1;
        } else {
            runs.push_back({now, 1, start, length + 1});
        }
        total++;
        lastGone = line - (total - 1);
    }
    if (!refusedRoom && !runs.empty()) {
        if (eraseRuns(runs)) {
            for (const GoneRun& r : runs) erased += r.count;
        } else {
            refusedRoom = true;
        }
    }
    if (refusedRoom) {
        refuse(NoRoom);
        // The cuts of lines that stayed are not kept.
        cut = cutsErased;
        if (erased == 0) {
            finishLineCuts(cut);
            return 0;
        }
        total = erased;
    }
    if (total == 0) {
        finishLineCuts(cut);
        return 0;
    }
    cursor = makePosition(lastGone, 0);
    if (blocks.lineCount == 0) {
        putBackEmptyLine();
    } else if (lastGone > blocks.lineCount) {
        cursor = makePosition(blocks.lineCount, 0);
    }
    finishLineCuts(cut);
    lines.reportCount = static_cast<long>(total);
    lines.reportLabel = "deleted";
    return static_cast<long>(total);
}

void insertVersion(Position at, textstore::Store& from, const textstore::Version& text) {
    lines.refused = false;
    if (text.bytes() == 0 || blocks.lineCount < 1) return;
    at = clampPosition(at);
    TextShape shape{text.bytes(), text.feeds(), 0};
    shape.tail = text.bytes() - from.lineStart(text, text.feeds() + 1);
    bool closeLastLine = lineOf(at) > blocks.lineCount && shape.tail > 0;
    putText(at, shape, closeLastLine, [&](int64_t offset) {
        PutPieces p{&blocks.text, offset, true};
        return from.forEachPiece(text, 0, text.bytes(), putPiece, &p) && p.ok;
    });
}

void insertText(Position at, const char* text) {
    lines.refused = false;
    if (!text || !*text || blocks.lineCount < 1) return;
    at = clampPosition(at);
    TextShape shape = shapeOf(text);
    // Text added after the last line is closed by a line feed, as every line of the text is.
    bool closeLastLine = lineOf(at) > blocks.lineCount && shape.tail > 0;
    putText(at, text, shape, closeLastLine);
}

void changeText(Position from, Position to, const char* text) {
    lines.refused = false;
    if (blocks.lineCount < 1) return;
    if (!text) text = "";
    LineNumber line = lineOf(from);
    if (line >= 1 && line == lineOf(to) && line <= blocks.lineCount) {
        // Both ends on one line of the text: one look at its length clamps them both.
        Column length = lineLength(line);
        if (columnOf(from) > length) from = makePosition(line, length);
        if (columnOf(to) > length) to = makePosition(line, length);
    } else {
        from = clampPosition(from);
        to = clampPosition(to);
        if (lineOf(to) > blocks.lineCount && columnOf(from) != 0)
            to = makePosition(blocks.lineCount, lineLength(blocks.lineCount));
    }
    if (to < from) to = from;
    TextShape shape = shapeOf(text);
    if (from == to && shape.length == 0) return;
    // One character for another that is the same changes nothing.
    if (lineOf(from) == lineOf(to) && columnOf(to) == columnOf(from) + 1 && shape.length == 1 &&
        text[0] != '\n' && lineOf(from) <= blocks.lineCount) {
        Column length;
        const char* p = peekLine(lineOf(from), length);
        if (columnOf(from) < length && p[columnOf(from)] == text[0]) return;
        // One character over another: the marks stay where they are.
        if (columnOf(from) < length) {
            int64_t at = offsetOf(from);
            textstore::Version& v = blocks.text; // room is reserved first: a change cannot fail part way
            textstore::Store& s = textstore::store();
            if (!s.reserve(s.roomForChange(v, true, 1))) {
                refuse(NoRoom);
                return;
            }
            textstore::Store::Reserved reserved(s);
            s.erase(v, at, 1);
            s.insert(v, at, text, 1);
            int64_t lineAt = at - columnOf(from);
            beginChange(false);
            noteTextChanged();
            noteReplaced(from, to, to);
            textChanged();
            lineStartStays(lineOf(from), lineAt);
            endChange();
            noteChangedLines(lineOf(from), lineOf(to), lineOf(from), columnOf(from));
            return;
        }
    }
    // Both halves get their room first: the change happens whole or not at all.
    textstore::Store& s = textstore::store();
    if (!s.reserve(s.roomForChange(blocks.text, from < to, shape.length + 1))) {
        refuse(NoRoom);
        return;
    }
    textstore::Store::Reserved reserved(s);
    if (from < to && shape.length > 0 && shape.feeds == 0 && lineOf(from) == lineOf(to) &&
        lineOf(from) <= blocks.lineCount) {
        // A piece of one line for a text without line feeds (a substitute): one pass down the
        // tree, told as the deletion and the insertion it stands for.
        beginChange(false);
        LineNumber at = lineOf(from);
        int64_t lineAt = lineOffset(at);
        int64_t a = offsetOf(from), b = offsetOf(to);
        s.replace(blocks.text, a, b - a, text, shape.length);
        noteTextChanged();
        noteReplaced(from, to, from);
        noteChangedLines(at, at, at, columnOf(from));
        adjustMarksForDelete(from, to);
        noteReplaced(from, from, makePosition(at, columnOf(from) + shape.length));
        noteChangedLines(at, at, at, columnOf(from));
        adjustMarksForInsert(from, 0, shape.length);
        textChanged();
        lineStartStays(at, lineAt);
        lines.reportLabel = "changed";
        endChange();
        return;
    }
    beginChange(false);
    bool done = true;
    if (from < to) done = removeText(from, to);
    if (done && shape.length > 0) {
        // The deletion may have left a text whose last line is the line of from.
        bool close = lineOf(from) > blocks.lineCount && shape.tail > 0;
        putText(from, text, shape, close);
    }
    lines.reportLabel = "changed";
    endChange();
}
