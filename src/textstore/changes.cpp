// The three change primitives: every change of the text goes through deleteText, insertText
// or changeText, which rewrite blocks, keep the marks right and report to the redraw.
#include "host/report.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/cutbuffers.h"
#include "textstore/levels.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <algorithm>
#include <cstring>
#include <vector>

using textstore::blocks;
using textstore::lines;

namespace {

constexpr int TextRoom = BlockSize - 1; // text bytes a block holds; byte 2047 stays NUL

// Every change of the text made by the primitives.
void noteTextChanged() {
    lines.textChanged = 1;
    lines.editedSinceVersion = true;
}

const char* const LineTooLong = "Line too long: change refused";
const char* const TextTooLarge = "Text is too large: change refused";

// The primitive does not make its change, and says why.
void refuse(const char* why) {
    lines.refused = true;
    lines.refusals++;
    showError("%s", why);
}

// Characters of the line before its line feed (or before the end of the block's text).
int lengthAt(const char* p, const char* end) {
    if (p >= end) return 0;
    // A block's text holds no NUL: the first one ends it, and only NULs follow.
    const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (feed) return static_cast<int>(static_cast<const char*>(feed) - p);
    return static_cast<int>(strnlen(p, static_cast<size_t>(end - p)));
}

int lineLength(LineNumber line) {
    int k = blockOfLine(line);
    char* data = getBlock(static_cast<uint16_t>(k));
    return lengthAt(lineStartInBlock(data, k, line), data + TextRoom);
}

int lastBlockInUse() {
    return blocks.lineCount > 0 ? blockOfLine(blocks.lineCount) : 0;
}

int lastFeedBefore(const char* data, int end) {
    for (int i = end - 1; i >= 0; i--)
        if (data[i] == '\n') return i;
    return -1;
}

// How many new blocks the insertion algorithm opens when it writes stream (then suffix) from
// byte d of a block whose first d bytes are data. Every line must already fit in a block.
int blocksOpened(const char* data, int d, const char* stream, int streamLength, const char* suffix,
                 int suffixLength) {
    int opened = 0;
    int out = d;
    int lastFeed = lastFeedBefore(data, d);
    for (int part = 0; part < 2; part++) {
        const char* p = part == 0 ? stream : suffix;
        int n = part == 0 ? streamLength : suffixLength;
        for (int i = 0; i < n; i++) {
            if (out >= TextRoom) {
                out -= lastFeed + 1;
                lastFeed = -1;
                opened++;
            }
            if (p[i] == '\n') lastFeed = out;
            out++;
        }
    }
    return opened;
}

// The longest piece between line feeds of the text, and the lengths of its first and last piece.
struct TextShape {
    int length;
    int feeds;
    int first; // characters before the first line feed
    int tail;  // characters after the last line feed
    int longestMiddle;
};

TextShape shapeOf(const char* text) {
    TextShape s{0, 0, 0, 0, 0};
    if (!std::strchr(text, '\n')) {
        // One piece: most changes are inside a line.
        s.length = static_cast<int>(std::strlen(text));
        s.first = s.tail = s.length;
        return s;
    }
    int run = 0;
    for (const char* p = text; *p; p++, s.length++) {
        if (*p != '\n') {
            run++;
            continue;
        }
        if (s.feeds == 0)
            s.first = run;
        else if (run > s.longestMiddle)
            s.longestMiddle = run;
        s.feeds++;
        run = 0;
    }
    if (s.feeds == 0) s.first = run;
    s.tail = run;
    return s;
}

// The lines an insertion of the text at column of a line of the given length produces all fit.
bool insertedLinesFit(int column, int lengthAfter, const TextShape& s) {
    if (s.feeds == 0) return column + s.length + lengthAfter <= MaxLineLength;
    return column + s.first <= MaxLineLength && s.longestMiddle <= MaxLineLength &&
           s.tail + lengthAfter <= MaxLineLength;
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
            mark = 0;
        } else if (lineOf(mark) == toLine) {
            if (fromLine == toLine)
                mark -= columnOf(to) - columnOf(from);
            else
                mark = makePosition(fromLine, columnOf(from) + columnOf(mark) - columnOf(to));
        } else {
            mark -= (toLine - fromLine) * BlockSize;
        }
    }
}

void adjustMarksForInsert(Position at, int feeds, int tail) {
    LineNumber atLine = lineOf(at);
    // Whole lines come before the line, or the line is split and its first part stays.
    walkLinesInserted(columnOf(at) == 0 && tail == 0 ? atLine : atLine + 1, feeds);
    for (Position& mark : lines.marks) {
        if (mark < at || mark == 0) continue;
        if (lineOf(mark) > atLine)
            mark += feeds * BlockSize;
        else if (feeds == 0)
            mark += tail;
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
    int length = lineLength(line);
    return columnOf(p) > length ? makePosition(line, length) : p;
}

// Joins the head of a line that ends block k without a line feed with the rest of that line,
// which begins block k + 1, so that the line lies wholly in one block.
void joinSplitLine(int k) {
    char* data = getBlock(static_cast<uint16_t>(k));
    int used = blockTextLength(data);
    if (used == 0 || data[used - 1] == '\n') return;
    char* next = getBlock(static_cast<uint16_t>(k + 1));
    int nextUsed = blockTextLength(next);
    const char* feed =
        static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(nextUsed)));
    int rest = feed ? static_cast<int>(feed - next) + 1 : nextUsed;
    if (used + rest <= TextRoom) {
        std::memcpy(data + used, next, static_cast<size_t>(rest));
        std::memmove(next, next + rest, static_cast<size_t>(nextUsed - rest));
        std::memset(next + nextUsed - rest, 0, static_cast<size_t>(BlockSize - (nextUsed - rest)));
        markBlockDirty(data);
        markBlockDirty(next);
        return;
    }
    int headStart = lastFeedBefore(data, used) + 1;
    int head = used - headStart;
    if (head + nextUsed <= TextRoom) {
        std::memmove(next + head, next, static_cast<size_t>(nextUsed));
        std::memcpy(next, data + headStart, static_cast<size_t>(head));
        std::memset(data + headStart, 0, static_cast<size_t>(BlockSize - headStart));
        markBlockDirty(next);
        markBlockDirty(data);
        return;
    }
    // Neither block has room: the joined line gets a block of its own (checked beforehand).
    char* middle = insertBlock(static_cast<uint16_t>(k + 1));
    std::memcpy(middle, data + headStart, static_cast<size_t>(head));
    std::memcpy(middle + head, next, static_cast<size_t>(rest));
    std::memset(data + headStart, 0, static_cast<size_t>(BlockSize - headStart));
    std::memmove(next, next + rest, static_cast<size_t>(nextUsed - rest));
    std::memset(next + nextUsed - rest, 0, static_cast<size_t>(BlockSize - (nextUsed - rest)));
    markBlockDirty(middle);
    markBlockDirty(next);
    markBlockDirty(data);
}

// Whether deleting from..to (both inside the text) fits the store's limits.
bool deletionFits(Position from, Position to) {
    LineNumber fromLine = lineOf(from), toLine = lineOf(to);
    if (fromLine == toLine || columnOf(from) == 0) return true;
    int rest = lineLength(toLine) - columnOf(to);
    if (columnOf(from) + rest > MaxLineLength) {
        refuse(LineTooLong);
        return false;
    }
    int ka = blockOfLine(fromLine), kb = blockOfLine(toLine);
    if (kb != ka + 1 || textBlockCount() < MaxTextBlocks) return true;
    char* a = getBlock(static_cast<uint16_t>(ka));
    int headEnd = static_cast<int>(lineStartInBlock(a, ka, fromLine) - a) + columnOf(from);
    char* b = getBlock(static_cast<uint16_t>(kb));
    int toByte = static_cast<int>(lineStartInBlock(b, kb, toLine) - b) + columnOf(to);
    int bAfter = blockTextLength(b) - toByte;
    if (headEnd + rest + 1 > TextRoom && bAfter + columnOf(from) > TextRoom) {
        refuse(TextTooLarge);
        return false;
    }
    return true;
}

// A text never has no line: a deletion of every line leaves one empty line, the cursor on it.
void putBackEmptyLine() {
    noteReplaced(makePosition(1, 0), makePosition(1, 0), makePosition(2, 0));
    char* data = insertBlock(1);
    data[0] = '\n';
    markBlockDirty(data);
    cursor = makePosition(1, 0);
}

// The deletion itself, on positions already checked.
void removeText(Position from, Position to) {
    // The line start remembered in a block still holds until a block changes: a deletion in a
    // walk down the text finds its line from where the one before it left off.
    bool remembered = blocks.foundCounter == blocks.changeCounter;
    blocks.changeCounter++;
    if (remembered) blocks.foundCounter = blocks.changeCounter;
    noteTextChanged();
    noteReplaced(from, to, from);
    redrawRange(lineOf(from), lineOf(to), lineOf(from));
    adjustMarksForDelete(from, to);
    if (columnOf(from) == 0 && columnOf(to) == 0) {
        lines.reportCount = lineOf(to) - lineOf(from);
        lines.reportLabel = "deleted";
    }
    int firstBlock = blockOfLine(lineOf(from));
    int k = firstBlock;
    Position m = from;
    bool crossed = false;
    while (m < to && k < HeaderEntries && blocks.lastLine[k] != BeyondLastLine) {
        char* data = getBlock(static_cast<uint16_t>(k));
        int used = blockTextLength(data);
        LineNumber mLine = lineOf(m), toLine = lineOf(to);
        char* mLineStart = lineStartInBlock(data, k, mLine);
        int lineOffset = static_cast<int>(mLineStart - data);
        int d = lineOffset + columnOf(m);
        int e;
        if (blocks.lastLine[k] < toLine) {
            e = used;
            crossed = true;
        } else if (mLine == toLine) {
            e = d + columnOf(to) - columnOf(m);
        } else {
            e = static_cast<int>(lineStartInBlock(data, k, toLine) - data) + columnOf(to);
        }
        if (e > used) e = used;
        // The block loses the line feeds of the bytes taken out.
        auto feeds = static_cast<LineNumber>(countLineFeeds(data + d, e - d));
        std::memmove(data + d, data + e, static_cast<size_t>(used - e));
        std::memset(data + d + used - e, 0, static_cast<size_t>(BlockSize - (d + used - e)));
        to += (mLine - blocks.lastLine[k] - 1) * BlockSize;
        int blockIndex = k;
        bool kept = data[0] != '\0';
        if (kept) k++;
        markBlockChanged(data, -feeds);
        // The bytes before the deletion stayed: the line it began in still starts where it
        // did, which saves the next look-up in this block the walk from the block's start.
        if (kept && d < used - (e - d)) rememberLineStart(blockIndex, mLine, lineOffset);
        m = makePosition(blocks.lastLine[k - 1] + 1, 0);
    }
    if (crossed && columnOf(from) != 0) joinSplitLine(firstBlock);
    if (blocks.lineCount == 0) putBackEmptyLine();
}

// The insertion itself: the text fits (checked), at lies inside the text or on the line after.
void putText(Position at, const char* text, const TextShape& shape, bool closeLastLine) {
    int feeds = shape.feeds + (closeLastLine ? 1 : 0);
    int tail = closeLastLine ? 0 : shape.tail;
    blocks.changeCounter++;
    noteTextChanged();
    if (tail == 0 && columnOf(at) == 0) {
        lines.reportCount = feeds;
        lines.reportLabel = "added";
    }
    LineNumber atLine = lineOf(at);
    noteReplaced(at, at, feeds == 0 ? at + tail : makePosition(atLine + feeds, tail));
    if ((tail == 0 && columnOf(at) == 0) || feeds == 0)
        redrawRange(atLine, atLine, atLine + feeds);
    else
        redrawRange(atLine, atLine + 1, atLine + feeds + 1);
    adjustMarksForInsert(at, feeds, tail);

    int k;
    int d;
    char* data;
    if (atLine > blocks.lineCount) {
        k = lastBlockInUse();
        data = getBlock(static_cast<uint16_t>(k));
        d = blockTextLength(data);
    } else {
        k = blockOfLine(atLine);
        data = getBlock(static_cast<uint16_t>(k));
        d = static_cast<int>(lineStartInBlock(data, k, atLine) - data) + columnOf(at);
    }
    char local[BlockSize];
    std::memcpy(local, data, BlockSize);
    int localUsed = blockTextLength(local);
    int out = d;
    auto put = [&](char c) {
        if (out >= TextRoom) {
            int start = lastFeedBefore(data, out) + 1;
            int held = out - start;
            char hold[BlockSize];
            std::memcpy(hold, data + start, static_cast<size_t>(held));
            std::memset(data + start, 0, static_cast<size_t>(BlockSize - start));
            markBlockDirty(data);
            k++;
            data = insertBlock(static_cast<uint16_t>(k));
            std::memcpy(data, hold, static_cast<size_t>(held));
            out = held;
        }
        data[out++] = c;
    };
    for (const char* p = text; *p; p++) put(*p);
    if (closeLastLine) put('\n');
    for (int i = d; i < localUsed; i++) put(local[i]);

    if (k + 1 < HeaderEntries && blocks.lastLine[k + 1] != BeyondLastLine) {
        char* next = getBlock(static_cast<uint16_t>(k + 1));
        int nextUsed = blockTextLength(next);
        if (blocks.lastLine[k + 1] - blocks.lastLine[k] < 32 && out + nextUsed < TextRoom) {
            std::memcpy(data + out, next, static_cast<size_t>(nextUsed));
            out += nextUsed;
            std::memset(data + out, 0, static_cast<size_t>(BlockSize - out));
            markBlockDirty(data);
            std::memset(next, 0, BlockSize);
            markBlockDirty(next);
            return;
        }
    }
    std::memset(data + out, 0, static_cast<size_t>(BlockSize - out));
    markBlockDirty(data);
}

// Checks an insertion of text at the (clamped) position: lines and blocks. deleteFirst is the
// end of a deletion from at that will come first (0 for none), for changeText.
bool insertionFits(Position at, const TextShape& shape, const char* text, bool closeLastLine,
                   Position deleteEnd) {
    LineNumber line = lineOf(at);
    int lengthAfter = 0;
    if (line <= blocks.lineCount) {
        LineNumber endLine = deleteEnd ? lineOf(deleteEnd) : line;
        int endColumn = deleteEnd ? columnOf(deleteEnd) : columnOf(at);
        lengthAfter = endLine <= blocks.lineCount ? lineLength(endLine) - endColumn : 0;
    }
    TextShape s = shape;
    if (closeLastLine) {
        if (s.feeds == 0)
            s.first = s.length;
        else if (s.tail > s.longestMiddle)
            s.longestMiddle = s.tail;
        s.feeds++;
        s.tail = 0;
    }
    if (!insertedLinesFit(columnOf(at), lengthAfter, s)) {
        refuse(LineTooLong);
        return false;
    }
    // The lines a deletion first takes out, as whole lines or joined onto the line of at.
    LineNumber removed = 0;
    if (deleteEnd) removed = std::min(lineOf(deleteEnd), blocks.lineCount + 1) - line;
    if (static_cast<long>(blocks.lineCount) - removed + s.feeds > MaxTextLines) {
        refuse(TextTooLarge);
        return false;
    }
    // Most texts are far from the block limit; only near it is the insertion simulated.
    // Two neighbouring blocks written by an insertion hold at least a block's text, so the
    // blocks opened are bounded by twice the bytes written over a block's size.
    int inUse = textBlockCount();
    int worstCase = 2 * (shape.length + 2 * BlockSize) / BlockSize + 2 + (deleteEnd ? 2 : 0);
    if (inUse + worstCase <= MaxTextBlocks) return true;
    int k, d;
    char* data;
    if (line > blocks.lineCount) {
        k = lastBlockInUse();
        data = getBlock(static_cast<uint16_t>(k));
        d = blockTextLength(data);
    } else {
        k = blockOfLine(line);
        data = getBlock(static_cast<uint16_t>(k));
        d = static_cast<int>(lineStartInBlock(data, k, line) - data) + columnOf(at);
    }
    char suffix[BlockSize + 1];
    int suffixLength;
    // A deletion first may empty the block (the text then goes into a neighbour, with its
    // lines after it) or join a line across blocks: allow two blocks for that.
    int extra = deleteEnd ? 2 : 0;
    if (deleteEnd && blockOfLine(lineOf(deleteEnd)) != k && lineOf(deleteEnd) <= blocks.lineCount) {
        // A deletion across blocks leaves at most the rest of its last line after the text.
        int kb = blockOfLine(lineOf(deleteEnd));
        char* b = getBlock(static_cast<uint16_t>(kb));
        char* p = lineStartInBlock(b, kb, lineOf(deleteEnd)) + columnOf(deleteEnd);
        suffixLength = lengthAt(p, b + TextRoom);
        std::memcpy(suffix, p, static_cast<size_t>(suffixLength));
        suffix[suffixLength++] = '\n';
        data = getBlock(static_cast<uint16_t>(k));
    } else {
        int used = blockTextLength(data);
        int e = d;
        if (deleteEnd && lineOf(deleteEnd) > blocks.lineCount)
            e = used;
        else if (deleteEnd)
            e = static_cast<int>(lineStartInBlock(data, k, lineOf(deleteEnd)) - data) +
                columnOf(deleteEnd);
        if (e > used) e = used;
        suffixLength = used - e;
        std::memcpy(suffix, data + e, static_cast<size_t>(suffixLength));
    }
    int closing = closeLastLine ? 1 : 0;
    char stream[1] = {'\n'};
    int opened;
    if (closing) {
        // The closing line feed follows the text; simulate text and feed as one stream.
        opened = blocksOpened(data, d, text, shape.length, stream, 1);
    } else {
        opened = blocksOpened(data, d, text, shape.length, suffix, suffixLength);
    }
    if (inUse + opened + extra > MaxTextBlocks) {
        refuse(TextTooLarge);
        return false;
    }
    return true;
}

// A change inside one line whose new text holds no line feed, made in place in the line's
// block: the same text, marks and redraw range as deleting and then inserting, in one pass
// over the block. False (nothing done) when the block or the line has no room for it.
bool changeInPlace(Position from, Position to, const char* text, int length) {
    LineNumber line = lineOf(from);
    int removed = columnOf(to) - columnOf(from);
    if (removed == 0 && length == 0) return false;
    int k = blockOfLine(line);
    char* data = getBlock(static_cast<uint16_t>(k));
    int start = static_cast<int>(lineStartInBlock(data, k, line) - data);
    // As many characters come in as go out (a substitute of the same length): nothing after
    // them moves, and the block's length need not be known.
    bool sameLength = removed == length;
    int used = sameLength ? 0 : blockTextLength(data);
    if (!sameLength && lengthAt(data + start, data + used) - removed + length > MaxLineLength)
        return false;
    if (!sameLength && used - removed + length > BlockSize - 1) return false;
    beginChange(false);
    data = getBlock(static_cast<uint16_t>(k)); // the same slot: it is the most recent one
    int d = start + columnOf(from);
    blocks.changeCounter++;
    noteTextChanged();
    noteReplaced(from, to, from + length);
    redrawRange(line, line, line);
    if (removed > 0) adjustMarksForDelete(from, to);
    if (length > 0) adjustMarksForInsert(from, 0, length);
    if (!sameLength) {
        std::memmove(data + d + length, data + d + removed,
                     static_cast<size_t>(used - d - removed));
        int newUsed = used - removed + length;
        std::memset(data + newUsed, 0, static_cast<size_t>(BlockSize - newUsed));
    }
    std::memcpy(data + d, text, static_cast<size_t>(length));
    // The line keeps its line feed and the new text brings none: the block's lines stay, and
    // so does every line start up to this line's.
    markBlockRewritten(data);
    rememberLineStart(k, line, start);
    lines.reportLabel = "changed";
    endChange();
    return true;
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
    if (!deletionFits(from, to)) return;
    removeText(from, to);
}

long deleteLinesWhere(LineNumber first, LineNumber last, LineVerdict verdict, void* context) {
    LineCuts cut;
    if (!beginLineCuts(cut)) return -1;
    lines.refused = false;
    if (first < 1) first = 1;
    if (last > blocks.lineCount) last = blocks.lineCount;
    std::vector<LineNumber> gone; // the lines deleted, as the text numbered them before
    bool stopped = false;
    LineNumber line = first; // the next line to judge, as the text numbered it before
    while (line <= last && !stopped) {
        LineNumber removed = static_cast<LineNumber>(gone.size());
        int k = blockOfLine(line - removed);
        char* data = getBlock(static_cast<uint16_t>(k));
        int used = blockTextLength(data);
        // The block's lines are copied over themselves, those that go left out. A line is
        // judged where it lies: only lines before it have been moved.
        LineNumber at = blocks.lastLine[k - 1] + 1 + removed; // the line p starts, numbered before
        LineNumber blockLast = blocks.lastLine[k] + removed;
        LineNumber taken = 0;
        const char* p = data;
        const char* end = data + used;
        const char* keep = p; // the kept lines not moved yet start here
        char* out = data;
        for (; p < end && at <= blockLast; at++) {
            const char* feed = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* after = feed ? feed + 1 : end;
            int says = 0;
            if (at >= line && at <= last) {
                says = verdict(at, p, static_cast<int>((feed ? feed : end) - p), context);
                if (says < 0) {
                    stopped = true;
                    break;
                }
            }
            if (says == 0) {
                p = after;
                continue;
            }
            if (p > keep && out != keep) std::memmove(out, keep, static_cast<size_t>(p - keep));
            out += p - keep;
            addLineCut(cut, p, static_cast<int>(after - p));
            // What the one deletion of this line tells the redraw, in the lines as they are
            // after the deletions before it.
            LineNumber now = at - removed - taken;
            redrawRange(now, now + 1, now);
            noteReplaced(makePosition(now, 0), makePosition(now + 1, 0), makePosition(now, 0));
            blocks.changeCounter++;
            noteTextChanged();
            gone.push_back(at);
            taken++;
            p = after;
            keep = p;
        }
        if (taken > 0) {
            if (out != keep) std::memmove(out, keep, static_cast<size_t>(end - keep));
            out += end - keep;
            std::memset(out, 0, static_cast<size_t>(data + BlockSize - out));
            markBlockChanged(data, -taken); // an emptied block leaves the header
        }
        // A block whose lines end before its table says ends the pass rather than be looked
        // at again.
        if (at == line) break;
        line = at;
    }
    if (gone.empty()) {
        finishLineCuts(cut);
        return 0;
    }
    if (textstore::callbacks.forgetULine) textstore::callbacks.forgetULine();
    // Marks on the lines gone are dropped; the others move up past the lines gone before them.
    for (Position& mark : lines.marks) {
        if (mark == 0) continue;
        LineNumber markLine = lineOf(mark);
        auto before = std::lower_bound(gone.begin(), gone.end(), markLine);
        if (before != gone.end() && *before == markLine)
            mark = 0;
        else
            mark -= static_cast<Position>(before - gone.begin()) * BlockSize;
    }
    // Lines marked by a global command's walk are kept on their lines, as each deletion does.
    for (size_t i = gone.size(); i > 0; i--) walkLinesRemoved(gone[i - 1], 1);
    LineNumber lastGone = gone.back() - static_cast<LineNumber>(gone.size() - 1);
    cursor = makePosition(lastGone, 0);
    if (blocks.lineCount == 0) {
        putBackEmptyLine();
    } else if (lastGone > blocks.lineCount) {
        cursor = makePosition(blocks.lineCount, 0);
    }
    finishLineCuts(cut);
    lines.reportCount = static_cast<long>(gone.size());
    lines.reportLabel = "deleted";
    return static_cast<long>(gone.size());
}

void insertText(Position at, const char* text) {
    lines.refused = false;
    if (!text || !*text || blocks.lineCount < 1) return;
    at = clampPosition(at);
    TextShape shape = shapeOf(text);
    // Text added after the last line is closed by a line feed, as every line of the text is.
    bool closeLastLine = lineOf(at) > blocks.lineCount && shape.tail > 0;
    if (!insertionFits(at, shape, text, closeLastLine, 0)) return;
    putText(at, text, shape, closeLastLine);
}

void changeText(Position from, Position to, const char* text) {
    lines.refused = false;
    if (blocks.lineCount < 1) return;
    if (!text) text = "";
    LineNumber line = lineOf(from);
    if (line >= 1 && line == lineOf(to) && line <= blocks.lineCount) {
        // Both ends on one line of the text: one look at its length clamps them both.
        int length = lineLength(line);
        if (columnOf(from) > length) from = makePosition(line, length);
        if (columnOf(to) > length) to = makePosition(line, length);
    } else {
        from = clampPosition(from);
        to = clampPosition(to);
        if (lineOf(to) > blocks.lineCount && columnOf(from) != 0)
            to = makePosition(blocks.lineCount, lineLength(blocks.lineCount));
    }
    if (to < from) to = from;
    if (to == from + 1 && text[0] && text[0] != '\n' && !text[1] &&
        lineOf(from) <= blocks.lineCount) {
        int k = blockOfLine(lineOf(from));
        char* data = getBlock(static_cast<uint16_t>(k));
        char* p = lineStartInBlock(data, k, lineOf(from)) + columnOf(from);
        if (*p != '\n') {
            if (*p == text[0]) return;
            blocks.changeCounter++;
            noteTextChanged();
            noteReplaced(from, from + 1, from + 1);
            beginChange(false);
            data = getBlock(static_cast<uint16_t>(k));
            p = lineStartInBlock(data, k, lineOf(from)) + columnOf(from);
            *p = text[0];
            markBlockRewritten(data);
            endChange();
            redrawRange(lineOf(from), lineOf(to), lineOf(from));
            return;
        }
    }
    TextShape shape = shapeOf(text);
    if (shape.feeds == 0 && lineOf(from) == lineOf(to) && lineOf(from) <= blocks.lineCount &&
        changeInPlace(from, to, text, shape.length))
        return;
    // Check both halves before touching anything: the change happens whole or not at all.
    if (from < to && !deletionFits(from, to)) return;
    bool closeLastLine = lineOf(from) > blocks.lineCount && shape.tail > 0;
    if (shape.length > 0 && !insertionFits(from, shape, text, closeLastLine, from < to ? to : 0))
        return;
    beginChange(false);
    if (from < to) removeText(from, to);
    if (shape.length > 0) {
        // The deletion may have left a text whose last line is the line of from.
        Position at = from;
        bool close = lineOf(at) > blocks.lineCount && shape.tail > 0;
        putText(at, text, shape, close);
    }
    lines.reportLabel = "changed";
    endChange();
}
