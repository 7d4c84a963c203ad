// Line access: a line where its block holds it, a copy of a line, and the current-line cache.
#include "textstore/lines.h"

#include "textstore/blocks.h"
#include "textstore/callbacks.h"

#include <algorithm>
#include <cstring>

namespace textstore {

// Turns line numbers and positions into byte offsets and line text by asking the store about
// blocks.text, and remembers recent answers so that neighbouring lines are cheap to find.
// lineOffset is the centre: peekLine, lineLength, readLinePart and offsetOf start from it, and
// peekLine leaves it the start of the following line. A remembered value is stored with the change
// counter it was found under and counts only while blocks.changeCounter is still the same.
// Separately, the changed line ranges are gathered here until the redraw takes them.
LineState lines = {};

namespace {

// A line that spans blocks, copied out whole for peekLine.
std::vector<char> joinedLine;

} // namespace

} // namespace textstore

Position cursor = NoPosition;

using textstore::blocks;
using textstore::lines;

namespace {

// The length of the line that starts at offset: its bytes up to its line feed, found from the
// block that holds the offset on.
Column lengthFrom(int64_t offset, LineNumber line) {
    textstore::Store& s = textstore::store();
    textstore::BlockSpot spot = s.spotOf(blocks.text, offset);
    const char* data = s.blockData(spot.block);
    int64_t in = offset - spot.blockStart;
    const void* feed = std::memchr(data + in, '\n', static_cast<size_t>(spot.length - in));
    if (feed) return static_cast<const char*>(feed) - (data + in);
    // No feed in the rest of this block, so the line ends in a later one and its end comes from
    // the next line's start, less one for the feed: a line at 100 with the next at 180 is 79 long.
    return s.lineStart(blocks.text, line + 1) - 1 - offset;
}

void rememberStart(LineNumber line, int64_t offset) {
    lines.knownLine = line;
    lines.knownOffset = offset;
    lines.knownCounter = blocks.changeCounter;
}

} // namespace

int64_t lineOffset(LineNumber line) {
    if (!blocks.file || line <= 1) return 0;
    if (line > blocks.lineCount) return blocks.text.bytes();
    if (lines.knownCounter == blocks.changeCounter && lines.knownLine != 0) {
        if (line == lines.knownLine) return lines.knownOffset;
        if (line == lines.knownLine + 1) {
            int64_t offset = lines.knownOffset + lengthFrom(lines.knownOffset, lines.knownLine) + 1;
            rememberStart(line, offset);
            return offset;
        }
    }
    if (lines.nextLine == line && lines.nextCounter == blocks.changeCounter) return lines.nextOffset;
    int64_t offset = textstore::store().lineStart(blocks.text, line);
    rememberStart(line, offset);
    return offset;
}

// Called once the change has moved the counter on: the start is stored again under the new
// counter, without which lineOffset would have to search the tree.
void lineStartStays(LineNumber line, int64_t offset) {
    if (line >= 1 && line <= blocks.lineCount) rememberStart(line, offset);
}

const char* peekLine(LineNumber line, Column& length) {
    length = 0;
    if (line < 1 || line > blocks.lineCount || !blocks.file) return "";
    textstore::Store& s = textstore::store();
    int64_t start = lineOffset(line);
    textstore::BlockSpot spot = s.spotOf(blocks.text, start);
    const char* data = s.blockData(spot.block);
    int64_t in = start - spot.blockStart;
    const char* p = data + in;
    const void* feed = std::memchr(p, '\n', static_cast<size_t>(spot.length - in));
    if (feed) {
        length = static_cast<const char*>(feed) - p;
    } else {
        // The line goes on into the blocks after this one.
        int64_t end = s.lineStart(blocks.text, line + 1) - 1;
        length = end - start;
        auto& joined = textstore::joinedLine;
        // One byte more than the line, for the NUL. The buffer is shared, so the next line that
        // spans blocks overwrites this one.
        joined.resize(static_cast<size_t>(length) + 1);
        s.read(blocks.text, start, length, joined.data());
        joined[static_cast<size_t>(length)] = '\0';
        p = joined.data();
    }
    lines.nextLine = line + 1;
    lines.nextOffset = start + length + 1;
    lines.nextCounter = blocks.changeCounter;
    return p;
}

Column lineLength(LineNumber line) {
    if (line < 1 || line > blocks.lineCount || !blocks.file) return 0;
    int64_t start = lineOffset(line);
    return lengthFrom(start, line);
}

Column readLinePart(LineNumber line, Column from, char* out, Column n) {
    if (line < 1 || line > blocks.lineCount || !blocks.file || from < 0 || n <= 0) return 0;
    Column length = lineLength(line);
    if (from >= length) return 0;
    Column take = length - from < n ? length - from : n;
    textstore::store().read(blocks.text, lineOffset(line) + from, take, out);
    return take;
}

int64_t offsetOf(Position p) {
    LineNumber line = lineOf(p);
    if (line < 1) return 0;
    if (line > blocks.lineCount) return blocks.text.bytes();
    int64_t start = lineOffset(line);
    Column length = lengthFrom(start, line);
    Column column = columnOf(p);
    if (column < 0) column = 0;
    return start + (column > length ? length : column);
}

char* fetchLine(LineNumber line) {
    Column length;
    const char* text = peekLine(line, length);
    auto& buffer = lines.lineBuffer;
    // The buffer only grows, and growing may move it, so a pointer from an earlier fetchLine does
    // not outlive the next call.
    if (buffer.size() < static_cast<size_t>(length) + 1) buffer.resize(static_cast<size_t>(length) + 1);
    char* out = buffer.data();
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    lines.fetchedLength = length;
    // currentText points into the buffer just overwritten, so the current-line cache is void; 0 is
    // the counter that fetchCurrentLine never accepts.
    lines.currentCounter = 0;
    return out;
}

void fetchCurrentLine(LineNumber line) {
    if (lines.currentLine == line && lines.currentCounter == blocks.changeCounter &&
        lines.currentCounter != 0)
        return;
    char* text = fetchLine(line);
    lines.currentText = text;
    lines.currentLength = lines.fetchedLength;
    lines.currentLine = line;
    // Set after fetchLine, which has just zeroed it.
    lines.currentCounter = blocks.changeCounter;
}

void textstore::mergeChangedLines(ChangedLines& r, const ChangedLines& c) {
    if (r.newLast <= 0) {
        r = c;
        return;
    }
    LineNumber firstBefore = r.first;
    Column columnBefore = r.column;
    if (r.first == c.first && r.oldLast < BeyondLastLine && r.newLast < BeyondLastLine &&
        c.oldLast < BeyondLastLine && c.newLast < BeyondLastLine) {
        // The recorded change took first..oldLast to first..newLast; this one takes lines of
        // the changed text. Expressed in the lines before both:
        if (c.oldLast <= r.newLast) {
            // The later change lies within the lines the first one left: 5..7 became 5..9, then
            // 5..6 became 5..5, which together is 5..7 to 5..8.
            r.newLast += c.newLast - c.oldLast;
        } else {
            // The later change reaches past them, so the excess is added to the old lines: 5..7
            // became 5..6, then 5..9 became 5..5, which together is 5..10 to 5..5.
            r.oldLast += c.oldLast - r.newLast;
            r.newLast = c.newLast;
        }
        // An oldLast before first means that no old line was replaced; the range then starts at
        // the line above, or covers the whole text when there is none.
        if (r.oldLast < r.first) r.first = r.oldLast;
        if (r.first <= 0) r = {0, BeyondLastLine, BeyondLastLine, 0};
    } else {
        r.first = std::min(c.first, r.first);
        r.oldLast = r.newLast = BeyondLastLine;
    }
    // Where the change began on the first line: the earlier of the two that start there.
    Column column = -1;
    if (r.first == firstBefore) column = columnBefore;
    if (r.first == c.first) column = column < 0 ? c.column : std::min(column, c.column);
    r.column = column < 0 ? 0 : column;
}

void noteChangedLines(LineNumber first, LineNumber oldLast, LineNumber newLast, Column column) {
    auto& kept = lines.changed;
    if (kept.size() >= textstore::KeptChanges) {
        // Too many to keep one by one: the oldest become one range.
        textstore::ChangedLines folded{BeyondLastLine, 0, 0, 0};
        // folded starts with newLast 0, no range, so the first merge simply copies the oldest
        // change.
        for (const auto& c : kept) textstore::mergeChangedLines(folded, c);
        kept.clear();
        kept.push_back(folded);
    }
    kept.push_back({first, oldLast, newLast, column < 0 ? 0 : column});
}

void takeChangedLines(std::vector<textstore::ChangedLines>& out) {
    out.clear();
    out.swap(lines.changed);
}

void markTextForRepaint() {
    blocks.changeCounter++;
}
