// The visual command loop: one keystroke at a time through the key table, counts, pending
// operators and their ranges, the "." memory, the line report, and moveCursor.
#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"
#include "visual/line_window.h"
#include "visual/paste.h"
#include "visual/selections.h"
#include "visual/visual.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// What visualColumn learnt of one line: the screen column at character starts about every
// ColumnStep bytes, so that a column is counted from the nearest one before it and not from the
// start of a long line. Good while the text and the options that set widths stay as they were.
struct ColumnMemory {
    LineNumber line = 0;
    uint32_t counter = 0;
    int tabstop = 0;
    bool list = false;
    bool utf8 = false;
    bool charattr = false;
    std::vector<std::pair<Column, long>> marks; // (byte offset, screen column), ascending
};

ColumnMemory columnMemory;

} // namespace

namespace visual {

State state = {};
// visualLoop empties loop on each entry but leaves state alone, so the saved line and the desired
// column survive a trip out of visual mode.
LoopState loop = {};

void resetForTests() {
    state = State{};
    loop = LoopState{};
    columnMemory = ColumnMemory{};
}

} // namespace visual

using visual::keyTable;
using visual::loop;
using visual::state;

namespace visual {

bool dotRepeating() {
    return state.dotRepeat != 0;
}

void forgetULine() {
    state.uLine = 0;
}

} // namespace visual

namespace {

constexpr int Escape = 0x1b;
constexpr int ControlV = 0x16;
constexpr int TextLineSize = 132; // the key and up to 130 more characters with the NUL


// The offset of the first character that is neither a space nor a tab (the length when none).
int firstNonBlank(const char* text) {
    int i = 0;
    while (text[i] == ' ' || text[i] == '\t') i++;
    return i;
}

// The first column of the line that is neither a space nor a tab (its length when none), read
// a piece at a time.
Column firstNonBlankOf(LineNumber line, Column length) {
    char piece[256];
    for (Column at = 0; at < length;) {
        Column n = readLinePart(line, at, piece, static_cast<Column>(sizeof piece));
        if (n <= 0) break;
        for (Column k = 0; k < n; k++)
            if (piece[k] != ' ' && piece[k] != '\t') return at + k;
        at += n;
    }
    return length;
}

int tabstop() {
    return options::state.tabstop.value > 0 ? options::state.tabstop.value : 8;
}

#ifndef TAMZO_REDUCED
bool formatCodeAt(const char* p) {
    return options::charattrOn() && p[0] == '\\' && p[1] == 'f' && p[2];
}
#endif

// The screen width of the character at p, standing at the column; the bytes it takes.
int characterWidth(const char* p, int column, int& bytes) {
    bytes = 1;
#ifndef TAMZO_REDUCED
    if (formatCodeAt(p)) {
        bytes = 3;
        return 0;
    }
#endif
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\t' && !options::state.list) return tabstop() - column % tabstop();
    if (c < ' ' || c == 0x7f) return 2;
    characters::Shape shape = characters::shapeAt(p, 0, options::utf8Text());
    bytes = shape.bytes;
    return shape.width;
}

// The offset of the character of text that covers the screen column, or of the last character
// when the line is shorter.
int offsetAtColumn(const char* text, int wanted) {
    int column = 0;
    int last = 0;
    for (int i = 0; text[i];) {
        int bytes;
        int width = characterWidth(text + i, column, bytes);
        if (width > 0 && wanted < column + width) return i;
        if (width > 0 && wanted < column) return last;
        last = i;
        column += width;
        i += bytes;
    }
    return last;
}

void takeULine() {
    if (lineOf(cursor) == state.uLine) return;
    state.uLine = lineOf(cursor);
    Column length = 0;
    const char* text = peekLine(state.uLine, length);
    state.uLineText.assign(text, static_cast<size_t>(length));
}

// Step 2: the line report after a change of many lines.
void reportLines() {
    long count = textstore::lines.reportCount;
    long threshold = options::state.report.value;
    if (count > 0 && count >= threshold && textstore::lines.reportLabel) {
        redraw(cursor);
        showMessage("%ld line%s %s", count, count == 1 ? "" : "s", textstore::lines.reportLabel);
    }
    // Cleared even when nothing was shown, so small changes by separate commands do not add up to
    // a report.
    textstore::lines.reportCount = 0;
}

// The count is a 32-bit number: more digits than it holds leave it at its largest value.
long addDigit(long count, int digit) {
    constexpr long Largest = 2147483647L;
    // Tests before multiplying so the product cannot overflow. For 214748364, the digit 7 still
    // fits and gives 2147483647; the digit 8 makes the limit 214748363, so the result sticks at
    // the largest value, as do further digits.
    if (count > (Largest - digit) / 10) return Largest;
    return count * 10 + digit;
}

// A paste in command mode goes before the cursor, as "P" puts text, in one change; the cursor
// ends on its last character. During a selection nothing may change: it is dropped.
void pasteBeforeCursor() {
#ifndef TAMZO_REDUCED
    if (selections::active()) {
        dropPaste();
        bell();
        return;
    }
#endif
    Position end = putPaste(cursor);
    if (end == NoPosition) return;
    if (columnOf(end) > 0) {
        cursor = makePosition(lineOf(end), linewindow::previousCharacter(lineOf(end), columnOf(end)));
    } else {
        cursor = makePosition(lineOf(end) - 1, EndOfLineColumn);
    }
    cursor = moveCursor(cursor, cursor, 0);
}

// The next command key; a paste that comes first is put in the text, and the operator and the
// count typed before it are dropped.
int readCommandKey() {
    for (;;) {
        int key = getKey(KeyVisualCommand | KeyPasteWanted);
        if (key == KeyPaste) {
            loop.pendingOperator = 0;
            loop.count = 0;
            pasteBeforeCursor();
            reportLines();
            continue;
        }
        if (key >= 0 && key < visual::KeyTableSize) return key;
    }
}

// Step 16: a plain character range that reaches the next line's indentation (or beyond the
// text) stops at the end of the line before.
Position pullBack(Position from, Position to, int rowFlags) {
    constexpr int Kinds = Motion | FrontOfLine | Inclusive | LineMode | SetContextMark;
    if ((rowFlags & Kinds) != Motion || lineOf(to) <= lineOf(from)) return to;
    LineNumber last = textstore::blocks.lineCount;
    bool beyond = lineOf(to) > last;
    if (!beyond && columnOf(to) != firstNonBlank(fetchLine(lineOf(to)))) return to;
    LineNumber previous = lineOf(to) - 1;
    if (previous > last) previous = last;
    return makePosition(previous, lineLength(previous));
}

// The Keyword kind: the word under the cursor, whole; 0 when there is none.
Position wordUnderCursor(std::string& word) {
    word.clear();
    const char* text = fetchLine(lineOf(cursor));
    const Column length = textstore::lines.fetchedLength;
    if (columnOf(cursor) >= length) return NoPosition;
    int at = static_cast<int>(columnOf(cursor)); // within the fetched line
    const bool utf8 = options::utf8Text();
    // With utf8 on a word character is a letter or digit of any script (marks go with it).
    if (!charclass::isWordAt(text, at, utf8)) return NoPosition;
    while (at > 0) {
        int before = characters::previous(text, at, utf8);
        if (!charclass::isWordAt(text, before, utf8)) break;
        at = before;
    }
    int end = at;
    while (text[end] && charclass::isWordAt(text, end, utf8)) end = characters::next(text, end, utf8);
    word.assign(text + at, static_cast<size_t>(end - at));
    return makePosition(lineOf(cursor), at);
}

} // namespace

namespace {

constexpr Column ColumnStep = 16 * 1024;
// Bytes read past a piece, so that a character at its end is whole.
constexpr Column Lookahead = 256;

bool charattrWanted() {
#ifndef TAMZO_REDUCED
    return options::charattrOn();
#else
    return false;
#endif
}

ColumnMemory& memoryFor(LineNumber line) {
    ColumnMemory& m = columnMemory;
    const bool utf8 = options::utf8Text(), list = options::state.list != 0;
    const bool charattr = charattrWanted();
    if (m.line != line || m.counter != textstore::blocks.changeCounter || m.tabstop != tabstop() ||
        m.list != list || m.utf8 != utf8 || m.charattr != charattr || m.marks.empty()) {
        m.line = line;
        m.counter = textstore::blocks.changeCounter;
        m.tabstop = tabstop();
        m.list = list;
        m.utf8 = utf8;
        m.charattr = charattr;
        m.marks.assign(1, {0, 0});
    }
    return m;
}

} // namespace

namespace visual {

void lineChangedFrom(LineNumber line, Column column, uint32_t counterBefore) {
    ColumnMemory& m = columnMemory;
    if (m.line != line || m.counter != counterBefore) {
        m.marks.clear();
        return;
    }
    // The columns before the change still hold.
    while (!m.marks.empty() && m.marks.back().first > column) m.marks.pop_back();
    m.counter = textstore::blocks.changeCounter;
}

} // namespace visual

int visualColumn(Position position) {
    const LineNumber line = lineOf(position);
    const Column end = columnOf(position);
    const Column length = lineLength(line);
    ColumnMemory& m = memoryFor(line);
    auto mark = std::upper_bound(m.marks.begin(), m.marks.end(), std::make_pair(end, LONG_MAX));
    --mark;
    Column i = mark->first;
    long column = mark->second;
    static std::vector<char> piece;
    Column pieceFrom = 0, pieceLength = 0;
    auto readPiece = [&](Column from) {
        piece.resize(static_cast<size_t>(ColumnStep + Lookahead + 1));
        pieceFrom = from;
        pieceLength = readLinePart(line, from, piece.data(), ColumnStep + Lookahead);
        if (pieceLength < 0) pieceLength = 0;
        piece[static_cast<size_t>(pieceLength)] = '\0';
    };
    readPiece(i);
    while (i <= end && i < length) {
        if (i - pieceFrom >= ColumnStep && pieceFrom + pieceLength < length) readPiece(i);
        if (i >= m.marks.back().first + ColumnStep) m.marks.emplace_back(i, column);
        const char* p = piece.data() + (i - pieceFrom);
        const unsigned char c = static_cast<unsigned char>(*p);
        int bytes = 1, width = 1;
        // Printable ASCII before ASCII: one column, one byte.
        if (c < 0x20 || c >= 0x7f || (c == '\\' && m.charattr) ||
            static_cast<unsigned char>(p[1]) >= 0x80)
            width = characterWidth(p, static_cast<int>(column), bytes);
        if (i + bytes > end) return width > 0 ? static_cast<int>(column + width - 1)
                                              : static_cast<int>(column);
        column += width;
        i += bytes;
    }
    return static_cast<int>(column);
}

Position moveCursor(Position from, Position destination, uint16_t flags) {
    if (destination == NoPosition) {
        bell();
        return from;
    }
    if (flags & SetContextMark) textstore::lines.marks[PreviousContextMark] = from;
    LineNumber last = textstore::blocks.lineCount;
    if (last < 1) last = 1;
    if (lineOf(destination) > last)
        destination = makePosition(last, 0);
    else if (lineOf(destination) < 1)
        destination = makePosition(1, 0);
    const LineNumber line = lineOf(destination);
    // Only the parts of the line the cursor needs are read: a long line is never copied here
    // but to keep a column.
    const Column length = lineLength(line);
    if (flags & FrontOfLine) destination = makePosition(line, firstNonBlankOf(line, length));
    // The cursor rests on the first byte of a character, never inside one.
    auto lastCharacter = [&]() {
        return length > 0 ? linewindow::characterStart(line, length - 1) : 0;
    };
    if (flags & KeepColumn) {
        Column offset = state.desiredColumn >= DesiredColumnEnd
                            ? lastCharacter()
                            : offsetAtColumn(fetchLine(line), state.desiredColumn);
        return makePosition(line, offset);
    }
    if (columnOf(destination) == EndOfLineColumn) {
        state.desiredColumn = DesiredColumnEnd;
        return makePosition(line, lastCharacter());
    }
    Column offset = columnOf(destination);
    if (offset > length - 1)
        offset = lastCharacter();
    else if (options::utf8Text())
        offset = linewindow::characterStart(line, offset);
    destination = makePosition(line, offset);
    state.desiredColumn = length > 0 ? visualColumn(destination) : 0;
    return destination;
}

void visualLoop() {
    wantBracketedPaste(true);
    redraw(NoPosition);
    loop = visual::LoopState{};
    int firstKey = options::state.inputmode ? 'i' : 0;
    static char line[TextLineSize];
    static std::string word; // the word under the cursor, whole

    while (EditorMode == Visual) {
        // A break key pressed while the last command ran (a program it started was stopped by
        // it) is dealt with now, before the next command, and only once.
        checkInterrupt();
        // 1, 2
        if (lineOf(cursor) != state.uLine) state.uLine = 0;
        reportLines();
#ifndef TAMZO_REDUCED
        selections::show(cursor);
#endif

        // 3-5
        int key = firstKey ? firstKey : readCommandKey();
        firstKey = 0;
        if (loop.pendingOperator && key == loop.pendingOperator) key = '_';
        const VisualKeyEntry* row = &keyTable[static_cast<size_t>(key)];
        int kind = row->argument & 0x0f;

        // 6: "&", "S" and "Y" act on lines at once
        if (!loop.pendingOperator && kind == ArgOperator &&
            (key == '&' || (key >= 'A' && key <= 'Z'))) {
            loop.start = cursor;
            loop.pendingOperator = key;
            key = '_';
            row = &keyTable['_'];
            kind = row->argument & 0x0f;
        }
        const VisualKeyEntry* opRow =
            loop.pendingOperator ? &keyTable[static_cast<size_t>(loop.pendingOperator)] : nullptr;

#ifndef TAMZO_REDUCED
        // 7: during a selection only the keys marked for it work; Escape ends it, leaving the
        // text and the cursor as they are
        if (selections::active() && key == Escape) {
            selections::end();
            loop.pendingOperator = 0;
            loop.count = 0;
            continue;
        }
        if (selections::active() && !(row->flags & InSelection)) {
            bell();
            loop.pendingOperator = 0;
            loop.count = 0;
            continue;
        }
#endif
        // 8
        if (loop.pendingOperator && !(row->flags & (Motion | AfterOperator))) {
            bell();
            loop.pendingOperator = 0;
            loop.count = 0;
            continue;
        }

        // 9
        bool changes = (row->flags & ChangesText) || (opRow && (opRow->flags & ChangesText));
#ifndef TAMZO_REDUCED
        if (selections::active()) changes = false;
#endif
        if (changes) {
            loop.dot =
                visual::DotMemory{key, loop.pendingOperator, 0, static_cast<uint16_t>(loop.count)};
            takeULine();
        }

        // 10
        if (key == '.') {
            key = loop.dot.key;
            row = &keyTable[static_cast<size_t>(key & 0x7f)];
            kind = row->argument & 0x0f;
            loop.pendingOperator = loop.dot.pendingOperator;
            if (loop.pendingOperator) loop.start = cursor;
            opRow = loop.pendingOperator ? &keyTable[static_cast<size_t>(loop.pendingOperator)]
                                         : nullptr;
            if (loop.count == 0) loop.count = loop.dot.count;
            state.dotRepeat = 1;
            takeULine();
        } else {
            state.dotRepeat = 0;
        }

        // 11
        Position destination = cursor;
        state.extraFlags = 0;
        bool countTyping = false;
        switch (kind) {
        case ArgNone:
            if (row->handler.none)
                destination = row->handler.none();
            else
                bell();
            loop.count = 0;
            break;
        case ArgCursor:
            destination = row->handler.cursor(cursor, loop.count, key, loop.pendingOperator);
            loop.count = 0;
            break;
        case ArgNextChar: {
            int character;
            if (state.dotRepeat) {
                character = loop.dot.character;
            } else {
                character = getKey(visual::rowContext(*row));
                if (character == ControlV)
                    character = getKey(0);
                else if (character == Escape)
                    character = -1;
                character = wholeCharacter(character);
            }
            if (character < 0) {
                loop.count = 0;
                destination = NoPosition;
                break;
            }
            if ((row->flags & ChangesText) || (opRow && (opRow->flags & ChangesText)))
                loop.dot.character = character;
            destination = row->handler.nextChar(cursor, loop.count, character);
            loop.count = 0;
            break;
        }
        case ArgOperator:
            loop.pendingOperator = key;
            loop.start = cursor;
#ifndef TAMZO_REDUCED
            // On a selection the operator acts at once, with the range flags of "v" or "V".
            if (selections::active()) {
                destination = state.selectionMark;
                loop.count = 0;
                opRow = row;
                key = state.selectionKind == 1 ? 'V' : 'v';
                row = &keyTable[static_cast<size_t>(key)];
                kind = row->argument & 0x0f;
            }
#endif
            break;
        case ArgToEndOfLine:
            loop.pendingOperator = key;
            loop.start = cursor;
            opRow = row;
            if (lineLength(lineOf(cursor)) == 0) {
                key = '0';
            } else {
                key = '$';
                destination = keyTable['$'].handler.cursor(cursor, 1, '$', loop.pendingOperator);
            }
            loop.count = 0;
            row = &keyTable[static_cast<size_t>(key)];
            kind = row->argument & 0x0f;
            break;
        case ArgZero:
            if (loop.count == 0) {
                destination = lineStart(cursor);
            } else {
                loop.count = addDigit(loop.count, 0);
                countTyping = true;
            }
            break;
        case ArgDigit:
            loop.count = addDigit(loop.count, key - '0');
            countTyping = true;
            break;
        case ArgTextLine:
            do {
                line[0] = static_cast<char>(key);
                bool colon = EditorMode == VisualColon;
                if (readCommandLine(key, line + 1, TextLineSize - 1) < 0) {
                    if (console::lineWritten || colon) redraw(NoPosition);
                    host::switchToVisualMode();
                } else {
                    terminal::moveTo(screenRows() - 1, 0);
                    flushOutput();
                    destination = row->handler.textLine(cursor, line);
                }
            } while (EditorMode == VisualColon);
            loop.count = 0;
            break;
        case ArgKeyword: {
            Position at = wordUnderCursor(word);
            destination =
                isSet(at) ? row->handler.keyword(word.c_str(), at, loop.count) : NoPosition;
            loop.count = 0;
            break;
        }
        default:
            bell();
            loop.count = 0;
            break;
        }

        // 12
        if (EditorMode != Visual) break;

        // 13
        uint16_t flags =
            kind == ArgOperator ? 0 : static_cast<uint16_t>(row->flags | state.extraFlags);
        if (destination == NoPosition) {
            bell();
            if (loop.pendingOperator) {
                loop.pendingOperator = 0;
                loop.count = 0;
            }
            continue;
        }
        destination = moveCursor(cursor, destination, flags);

        // 14
        if (!loop.pendingOperator) {
            cursor = destination;
            continue;
        }
        // 15
        bool selected = false;
#ifndef TAMZO_REDUCED
        selected = selections::active();
#endif
        if ((!(row->flags & Motion) && !selected) || countTyping) continue;

#ifndef TAMZO_REDUCED
        // 16: applying the operator ends the selection
        if (selected) selections::end();
#endif
        cursor = loop.start;
        Position from = loop.start;
        Position to = destination;
        if (from > to) {
            Position t = from;
            from = to;
            to = t;
        }
        to = pullBack(from, to, row->flags);

        // 17
        int rangeFlags = opRow->flags | row->flags | state.extraFlags;
        bool inclusive = rangeFlags & Inclusive;
        bool lineMode = rangeFlags & LineMode;
        if (inclusive && lineMode) {
            to = makePosition(lineOf(to) + 1, 0);
            from = lineStart(from);
        } else if (lineMode) {
            from = lineStart(from);
            to = lineStart(to);
        } else if (inclusive) {
            // The whole character at the end of the range.
            const char* text = fetchLine(lineOf(to));
            Column at = columnOf(to);
            if (options::utf8Text() && at < static_cast<Column>(std::strlen(text)))
                to = makePosition(lineOf(to), characters::next(text, static_cast<int>(at), true));
            else
                to = byteAfter(to);
        }
        destination = opRow->handler.op(from, to);

        // 18
        if (EditorMode == Visual) {
            moveCursor(cursor, cursor, 0);
            cursor = moveCursor(cursor, destination, opRow->flags);
        }
        loop.pendingOperator = 0;
    }
    state.dotRepeat = 0;
    wantBracketedPaste(false);
}
