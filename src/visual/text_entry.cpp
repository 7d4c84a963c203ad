// Text entry in visual mode: the engine that reads typed text until Escape, and the insert,
// append, open, overtype, change and substitute commands that start it.
#include "visual/text_entry.h"

#include "ex/commands.h"
#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"
#include "visual/line_window.h"
#include "visual/movements.h"
#include "visual/operators.h"
#include "visual/paste.h"
#include "visual/selections.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace textentry {

State state{};

void resetForTests() {
    state = State{};
}

} // namespace textentry

namespace {

constexpr int Ctrl(char c) {
    return c & 0x1f;
}
constexpr int Escape = 27;

// The position of the character after (or before) the one at p, on p's line: a window of the
// line around p is read, never the whole line.
Position characterAfter(Position p) {
    return makePosition(lineOf(p), linewindow::nextCharacter(lineOf(p), columnOf(p)));
}

Position characterBefore(Position p) {
    return makePosition(lineOf(p), linewindow::previousCharacter(lineOf(p), columnOf(p)));
}

// The number of leading spaces and tabs of the text.
int leadingBlanks(const char* text) {
    int n = 0;
    while (text[n] == ' ' || text[n] == '\t') n++;
    return n;
}

bool selectionActive() {
#ifndef TAMZO_REDUCED
    return visual::state.selectionMark != NoPosition;
#else
    return false;
#endif
}

// One piece of typing: where it began, where the next character goes, and the end of the old
// text still to be replaced.
struct Entry {
    Position start;
    Position cursor;
    Position end;
    int mode;
    bool changeOpen;
};

// What has been typed survives a crash: before a wait for the next key, and after every
// KeysBetweenKeeps keys taken without one, the open change goes to the temporary file as if the
// entry ended here.
constexpr int KeysBetweenKeeps = 200;

void keepTypedText(const Entry& e) {
    static int keysSinceKept = 0;
    if (++keysSinceKept < KeysBetweenKeeps && keysWaiting()) return;
    keysSinceKept = 0;
    if (e.changeOpen) keepOpenChange(e.cursor, e.end);
}

void openChange(Entry& e) {
    if (!e.changeOpen) {
        beginChange(false);
        e.changeOpen = true;
    }
}

// Deletes the old text between the cursor and end, so that end is the cursor again.
void dropOldText(Entry& e) {
    if (e.cursor < e.end) {
        openChange(e);
        deleteText(e.cursor, e.end);
    }
    e.end = e.cursor;
}

// Puts text at the cursor: over the old text up to end when there is some, inserted otherwise.
void placeText(Entry& e, const char* text) {
    if (e.cursor < e.end)
        changeText(e.cursor, e.end, text);
    else
        insertText(e.cursor, text);
}

// The word that ends at the cursor, for abbreviations; counted from start on start's line.
// Copied, because reading the key may redraw and so fetch other lines. Only the end of the line
// before the cursor is read, as far back as the longest abbreviation and a character more: a
// word longer than that matches no abbreviation and is given as none.
const char* wordBeforeCursor(const Entry& e, int& length) {
    static std::string word;
    length = 0;
    size_t longest = 0;
    for (const keys::KeyMap& entry : keys::state.abbreviations)
        longest = std::max(longest, entry.keys.size());
    if (longest == 0) return "";
    const LineNumber line = lineOf(e.cursor);
    const Column col = std::min(columnOf(e.cursor), lineLength(line));
    const Column from = lineOf(e.start) == line ? std::min(columnOf(e.start), col) : 0;
    const Column reach = static_cast<Column>(longest) + 8;
    const Column windowFrom = std::max(from, col - reach);
    word.assign(static_cast<size_t>(col - windowFrom) + 1, '\0');
    Column got = readLinePart(line, windowFrom, word.data(), col - windowFrom);
    word.resize(static_cast<size_t>(std::max<Column>(got, 0)));
    const char* text = word.c_str();
    const bool utf8 = options::utf8Text();
    int i = static_cast<int>(word.size());
    // With utf8 on letters and digits of any script, whole characters.
    while (i > 0) {
        int before = characters::previous(text, i, utf8);
        if (!charclass::isWordAt(text, before, utf8)) break;
        i = before;
    }
    // The word may go on before the window: longer than any abbreviation.
    if (i == 0 && windowFrom > from) return "";
    length = static_cast<int>(word.size()) - i;
    return text + i;
}

void typeOrdinary(Entry& e, int key) {
    char text[5] = {};
    int size = keyText(key, text);
    // A character the text store refuses (the line is full) is dropped: the cursor stays.
    if (e.cursor >= e.end && e.mode == Inserting) {
        insertText(e.cursor, text);
        if (textstore::lines.refused) return;
        e.cursor = plusColumns(e.cursor, size);
        e.end = e.cursor;
        return;
    }
    const char* line = fetchLine(lineOf(e.cursor));
    int length = static_cast<int>(std::strlen(line));
    if (columnOf(e.cursor) >= length) {
        insertText(e.cursor, text);
    } else {
        Position over = characterAfter(e.cursor); // the whole character typed over
        int typed = digraphOver(line, columnOf(e.cursor), key);
        if (typed != key) {
            size = keyText(typed, text);
            text[size] = '\0';
        }
        changeText(e.cursor, over, text);
        // The old text to replace ends where it did, counted in the new line's bytes.
        if (e.end > e.cursor && lineOf(e.end) == lineOf(e.cursor))
            e.end = plusColumns(e.end, size - (columnOf(over) - columnOf(e.cursor)));
    }
    if (textstore::lines.refused) return;
    e.cursor = plusColumns(e.cursor, size);
    if (e.end < e.cursor) e.end = e.cursor;
}

// After a closing bracket: shows the matching one for a moment when it is on the screen.
void showMatch(const Entry& e) {
    redraw(e.cursor, true);
    Position match = matchBracket(byteBefore(e.cursor), 0, '%', 0);
    if (match == NoPosition) return;
    const LineNumber top = redrawing::state.topLine;
    if (lineOf(match) < top || lineOf(match) > top + screenRows() - 2) return;
    redraw(match, true);
    flushOutput();
    sleepMilliseconds(1);
}

// Breaks the line at its last blank before the cursor when the cursor is past the margin.
void wrapLine(Entry& e) {
    const int margin = options::state.wrapmargin.value;
    if (margin == 0) return;
    const LineNumber line = lineOf(e.cursor);
    const char* text = fetchLine(line);
    int length = static_cast<int>(std::strlen(text));
    int col = static_cast<int>(std::min<Column>(columnOf(e.cursor), length));
    if (screenColumn(makePosition(line, col), text, true) <= screenColumns() - margin) return;
    int blank = col - 1;
    while (blank >= 0 && text[blank] != ' ' && text[blank] != '\t') blank--;
    if (blank < 0) return;
    int first = blank;
    while (first > 0 && (text[first - 1] == ' ' || text[first - 1] == '\t')) first--;
    if (first == 0) return; // only the indentation is blank: nowhere to break
    auto& work = textentry::state.work;
    int indent = options::state.autoindent ? leadingBlanks(text) : 0;
    work.assign(1, '\n');
    work.append(text, static_cast<size_t>(indent));
    const int cut = blank + 1;
    auto moved = [&](Position p) {
        if (lineOf(p) != line || columnOf(p) < cut) return p;
        return makePosition(line + 1, indent + columnOf(p) - cut);
    };
    Position cursor = moved(e.cursor), end = moved(e.end), start = moved(e.start);
    openChange(e);
    changeText(makePosition(line, first), makePosition(line, cut), work.c_str());
    e.cursor = cursor;
    e.end = end;
    e.start = start;
}

void lineBreak(Entry& e) {
    auto& work = textentry::state.work;
    LineNumber line = lineOf(e.cursor);
    const char* text = fetchLine(line);
    int length = static_cast<int>(std::strlen(text));
    int indent = options::state.autoindent ? leadingBlanks(text) : 0;
    work.assign(1, '\n');
    work.append(text, static_cast<size_t>(indent));
    if (options::state.autoindent && length > 0 && indent == length &&
        columnOf(e.cursor) <= length) {
        // A line of nothing but blanks is left empty.
        Position from = makePosition(line, 0);
        if (e.end > e.cursor && lineOf(e.end) == line)
            e.end = from;
        else if (e.end > e.cursor)
            e.end = plusColumns(e.end, -length);
        deleteText(from, makePosition(line, length));
        e.cursor = from;
        if (e.end < e.cursor) e.end = e.cursor;
        if (lineOf(e.start) == line && e.start > from) e.start = from;
    }
    placeText(e, work.c_str());
    if (textstore::lines.refused) return; // no new line: the cursor stays where it was
    e.cursor = makePosition(line + 1, indent);
    e.end = e.cursor;
}

void shiftLine(Entry& e, bool right) {
    dropOldText(e);
    auto& marks = textstore::lines.marks;
    const Position saved = marks[CutWorkMarkStart];
    marks[CutWorkMarkStart] = e.cursor;
    char none[1] = {'\0'};
    Position line = lineStart(e.cursor);
    cmd_shift(line, line, right ? CmdShiftRight : CmdShiftLeft, 1, none);
    Position kept = marks[CutWorkMarkStart];
    marks[CutWorkMarkStart] = saved;
    if (kept == NoPosition || lineOf(kept) != lineOf(line))
        kept = plusColumns(line, leadingBlanks(fetchLine(lineOf(line))));
    e.cursor = e.end = kept;
}

void putBack(Entry& e, bool dotBuffer) {
    dropOldText(e);
    if (dotBuffer) selectCutBuffer('.');
    Position last = pasteText(e.cursor, false, true);
    if (isSet(last)) e.cursor = e.end = byteAfter(last);
}

void literalNext(Entry& e) {
    placeText(e, "^");
    if (textstore::lines.refused) return; // the line is full: nothing to type over
    redraw(e.cursor, true);
    int key = wholeCharacter(getKey(0));
    if (key == '\n') key = '\r';
    if (key == 0) {
        // A NUL cannot be held in a line: the "^" goes again.
        deleteText(e.cursor, byteAfter(e.cursor));
        bell();
        return;
    }
    char text[5] = {};
    int size = keyText(key, text);
    changeText(e.cursor, byteAfter(e.cursor), text);
    if (textstore::lines.refused) {
        deleteText(e.cursor, byteAfter(e.cursor));
        return;
    }
    e.cursor = plusColumns(e.cursor, size);
    if (e.end < e.cursor) e.end = e.cursor;
}

// The word of the line that ends at the cursor (for "K" after control-O), whole.
Position keywordAtCursor(const Entry& e) {
    static std::string word;
    const char* text = fetchLine(lineOf(e.cursor));
    int len = static_cast<int>(std::strlen(text));
    int col = static_cast<int>(std::min<Column>(columnOf(e.cursor), len));
    int from = col;
    while (from > 0 && charclass::isWordChar(static_cast<unsigned char>(text[from - 1]))) from--;
    if (col == from) return NoPosition;
    word.assign(text + from, static_cast<size_t>(col - from));
    return runKeywordProgram(word.c_str(), makePosition(lineOf(e.cursor), from), 0);
}

// Control-O: one command of visual mode without leaving text entry.
void controlO(Entry& e) {
    int key = getKey(0);
    Position result = NoPosition;
    uint16_t flags = 0;
    bool movement = true;
    switch (key) {
    case 'h':
        result = moveLeft(e.cursor, 1, key, 0);
        break;
    case 'j':
    case 'k':
        moveCursor(e.cursor, e.cursor, 0); // the column to keep is where the cursor is now
        result = moveLines(e.cursor, 1, key, 0);
        flags = KeepColumn;
        break;
    case 'l':
        result = moveRight(e.cursor, 1, key, 0);
        break;
    case 'b':
    case 'B':
        result = wordBackward(e.cursor, 1, key, 0);
        break;
    case 'w':
    case 'W':
        result = wordForward(e.cursor, 1, key, 0);
        break;
    case '^':
        result = moveToFirstNonBlank(e.cursor, 1, key, 0);
        break;
    case '$':
        result = moveToEndOfLine(e.cursor, 1, key, 0);
        break;
    case Ctrl('B'):
    case Ctrl('F'):
        result = scrollPage(e.cursor, 1, key, 0);
        break;
    default:
        movement = false;
        break;
    }
    if (movement) {
        Position moved = moveCursor(e.cursor, result, flags);
        bool canPass = lineLength(lineOf(moved)) > 0;
        // "$" stands after the last character; "l" moves one character, and steps after
        // the last character when the movement itself cannot go there.
        if (result != NoPosition && canPass && key == '$')
            moved = characterAfter(moved);
        else if (result == NoPosition && key == 'l' && canPass &&
                 columnOf(e.cursor) < lineLength(lineOf(e.cursor)))
            moved = characterAfter(e.cursor); // "l" on the last character steps after it
        e.start = e.cursor = e.end = moved;
        return;
    }
    switch (key) {
    case 'i':
        e.mode = e.mode == Inserting ? Overtyping : Inserting;
        e.start = e.end = e.cursor;
        break;
    case 'K':
        keywordAtCursor(e);
        break;
    case 'x':
#ifndef TAMZO_REDUCED
        if (selectionActive()) {
            bell();
            break;
        }
#endif
        if (columnOf(e.cursor) < lineLength(lineOf(e.cursor))) {
            Position after = characterAfter(e.cursor);
            beginChange(false);
            cutText(e.cursor, after);
            deleteText(e.cursor, after);
            endChange();
        } else {
            bell();
        }
        e.start = e.end = e.cursor;
        break;
#ifndef TAMZO_REDUCED
    case 'v':
    case 'V':
        selections::toggle(e.cursor, key);
        break;
    case 'y':
    case 'd':
    case '\\': {
        Position at = selections::actInTextEntry(key, e.cursor);
        if (isSet(at)) e.start = e.cursor = e.end = at;
        break;
    }
    case 'p':
    case 'P': {
        visual::state.selectionMark = NoPosition;
        redrawing::setSelection(NoPosition, NoPosition, false);
        beginChange(false);
        Position put = pasteText(e.cursor, key == 'p', false);
        endChange();
        if (isSet(put)) e.start = e.cursor = e.end = put;
        break;
    }
#endif
    default:
        break;
    }
}

// A paste goes in at the cursor as it was pasted, in the change of this entry; typing goes on
// after it. Old text still to be replaced goes first, as typing would take it.
void takePaste(Entry& e) {
    if (selectionActive()) {
        dropPaste();
        showError("Can't modify text during a selection");
        bell();
        return;
    }
    openChange(e);
    dropOldText(e);
    Position end = putPaste(e.cursor);
    if (isSet(end)) e.cursor = e.end = end;
    if (textstore::lines.refused) showPending();
    textstore::lines.refused = false;
}

Position stepLeft(Position p) {
    return columnOf(p) > 0 ? characterBefore(p) : p;
}

// The engine without the final step left, so that the counted insert commands can go on where
// the text ended. yanked: the caller has already yanked start..end.
Position enterText(Position start, Position end, int mode, bool openedAbove, bool yanked) {
    if (start != end && !yanked) cutText(start, end);
    if (visual::state.dotRepeat) {
        beginChange(false);
        if (start != end) deleteText(start, end);
        selectCutBuffer('.');
        Position last = pasteText(start, false, true);
        endChange();
        return isSet(last) ? byteAfter(last) : start;
    }
    Entry e{start, start, end, mode, true};
    if (start != end) {
        if (lineOf(start) == lineOf(end)) {
            // The last character of the old text shows "$".
            Position last = characterBefore(end);
            changeText(last, end, "$");
            e.end = byteAfter(last);
        } else {
            deleteText(start, end);
            e.end = start;
        }
    }
    if (options::state.autoindent && columnOf(e.cursor) == 0) {
        LineNumber line = lineOf(e.cursor);
        LineNumber reference = openedAbove ? line + 1 : line - 1;
        if (reference >= 1 && reference <= textstore::blocks.lineCount && lineLength(line) == 0) {
            auto& work = textentry::state.work;
            const char* text = fetchLine(reference);
            int n = leadingBlanks(text);
            work.assign(text, static_cast<size_t>(n));
            if (n > 0) {
                insertText(e.cursor, work.c_str());
                e.cursor = plusColumns(e.cursor, n);
                if (e.end < e.cursor) e.end = e.cursor;
            }
        }
    }
    bool quitAfter = false;
    for (;;) {
        cursor = e.cursor;
#ifndef TAMZO_REDUCED
        selections::show(e.cursor);
#endif
        redraw(e.cursor, true);
        int wordLength = 0;
        const char* word = wordBeforeCursor(e, wordLength);
        keepTypedText(e);
        int key = getKey(e.mode | KeyPasteWanted, word, wordLength);
        textstore::lines.refused = false;
        if (key == KeyPaste) {
            takePaste(e);
            continue;
        }
#ifndef TAMZO_REDUCED
        if (selectionActive() && key == Escape) {
            // Escape ends the selection; the text and the typing position stay as they are.
            selections::end();
            continue;
        }
#endif
        if (selectionActive() && key != Ctrl('O')) {
            showError("Can't modify text during a selection");
            bell();
            continue;
        }
        if (key == Ctrl('O')) {
            if (e.changeOpen) {
                dropOldText(e);
                endChange();
                e.changeOpen = false;
            }
        } else if (key != Escape) {
            openChange(e);
        }
        wrapLine(e);
        bool done = false;
        switch (key) {
        case Escape:
            if (options::state.autoindent) {
                LineNumber line = lineOf(e.cursor);
                const char* text = fetchLine(line);
                int length = static_cast<int>(std::strlen(text));
                if (length > 0 && leadingBlanks(text) == length) {
                    e.cursor = makePosition(line, 0);
                    if (e.end < makePosition(line, length)) e.end = makePosition(line, length);
                    if (e.start > e.cursor && lineOf(e.start) == line) e.start = e.cursor;
                }
            }
            done = true;
            break;
        case Ctrl('Z'):
            if (getKey(0) == Ctrl('Z')) {
                quitAfter = true;
                done = true;
            }
            break;
        case Ctrl('H'):
            if (e.cursor <= e.start)
                bell();
            else if (columnOf(e.cursor) == 0)
                e.cursor = makePosition(lineOf(e.cursor) - 1, lineLength(lineOf(e.cursor) - 1));
            else
                e.cursor = std::max(characterBefore(e.cursor), e.start);
            break;
        case Ctrl('W'): {
            Position back = wordBackward(e.cursor, 1, 'b', 0);
            if (back == NoPosition || lineOf(back) != lineOf(e.cursor) || back < e.start)
                bell();
            else
                e.cursor = back;
            break;
        }
        case Ctrl('U'):
            e.cursor = lineOf(e.cursor) == lineOf(e.start) ? e.start : lineStart(e.cursor);
            break;
        case Ctrl('J'):
        case Ctrl('M'):
            lineBreak(e);
            break;
        case Ctrl('D'):
        case Ctrl('T'):
            shiftLine(e, key == Ctrl('T'));
            break;
        case Ctrl('A'):
        case Ctrl('P'):
            putBack(e, key == Ctrl('A'));
            break;
        case Ctrl('V'):
            literalNext(e);
            break;
        case Ctrl('L'):
        case Ctrl('R'):
            redraw(NoPosition);
            break;
        case Ctrl('O'):
            controlO(e);
            break;
        default:
            typeOrdinary(e, wholeCharacter(key));
            if (options::state.showmatch && (key == ')' || key == '}' || key == ']')) showMatch(e);
            break;
        }
        // A refused change shows its message at once and rings the bell: waiting for a key
        // here would take the next Escape as the answer and leave the user typing.
        if (textstore::lines.refused) {
            showPending();
            bell();
        }
        if (done) break;
    }
    if (e.cursor < e.end) {
        openChange(e);
        deleteText(e.cursor, e.end);
        e.end = e.cursor;
    }
    // The calling command closes the change it opened: keep one open for it.
    openChange(e);
    syncBlocks();
    if (e.start < e.cursor) {
        selectCutBuffer('.');
        cutText(e.start, e.cursor);
    } else {
        freeCutBuffer(textstore::cuts.named[DotBuffer]); // nothing typed: "." replays nothing
    }
    if (quitAfter) {
        cursor = stepLeft(e.cursor);
        abortChange();
        writeAndQuit(cursor, 0, 'Z');
        beginChange(false); // for the caller's endChange
    }
    return e.cursor;
}

Position finishEntry(Position result) {
    result = stepLeft(result);
    cursor = result;
    redraw(result, true);
    textstore::lines.reportCount = 0;
    return result;
}

} // namespace

Position inputText(Position start, Position end, int mode, bool openedAbove) {
    return finishEntry(enterText(start, end, mode, openedAbove, false));
}

// ---- The commands that start text entry ----

namespace {

// The change is open already when the command has made one (the line of "o" and "O").
Position insertCounted(Position at, long count, int key, bool changeOpen = false) {
    const long n = count > 0 ? count : 1;
    const int savedDot = visual::state.dotRepeat;
    if (!changeOpen) beginChange(false);
    Position p = at;
    for (long i = 0; i < n; i++) {
        p = enterText(p, p, Inserting, key == 'O', false);
        visual::state.dotRepeat = 1;
    }
    visual::state.dotRepeat = savedDot;
    Position result = finishEntry(p);
    endChange();
    if (key == 'i' && options::state.inputmode && EditorMode == Visual)
        showMessage("Now in command mode!  To return to input mode, hit <i>");
    return result;
}

} // namespace

Position insertBefore(Position cursor, long count, int key, int) {
    return insertCounted(cursor, count, key);
}

Position appendAfter(Position cursor, long count, int key, int) {
    Position at = lineLength(lineOf(cursor)) > 0 ? characterAfter(cursor) : cursor;
    return insertCounted(at, count, key);
}

Position insertAtFront(Position cursor, long count, int key, int) {
    return insertCounted(makePosition(lineOf(cursor), leadingBlanks(fetchLine(lineOf(cursor)))),
                         count, key);
}

Position appendAtEnd(Position cursor, long count, int key, int) {
    return insertCounted(makePosition(lineOf(cursor), lineLength(lineOf(cursor))), count, key);
}

Position openBelow(Position cursor, long count, int key, int) {
    const LineNumber below = lineOf(cursor) + 1;
    beginChange(false);
    insertText(makePosition(below, 0), "\n");
    return insertCounted(makePosition(below, 0), count, key, true);
}

Position openAbove(Position cursor, long count, int key, int) {
    beginChange(false);
    insertText(lineStart(cursor), "\n");
    return insertCounted(lineStart(cursor), count, key, true);
}

Position overtype(Position cursor, long, int, int) {
    if (visual::state.dotRepeat) {
        const Column width = textentry::state.overtypeWidth;
        if (width < 0) {
            showError("Can't repeat a multi-line overtype command");
            return NoPosition;
        }
        if (width == 0) return cursor;
        return substituteCharacters(cursor, width, 's', 0);
    }
    beginChange(false);
    Position result = inputText(cursor, cursor, Overtyping, false);
    endChange();
    textentry::state.overtypeWidth =
        lineOf(result) == lineOf(cursor) && result >= byteBefore(cursor)
            ? columnOf(result) - columnOf(cursor) + 1
            : -1;
    if (options::utf8Text() && textentry::state.overtypeWidth > 0) {
        // "." types over as many characters as this typed.
        const char* text = fetchLine(lineOf(cursor));
        int count = 0;
        for (Column i = columnOf(cursor); i <= columnOf(result) && text[i];
             i = characters::next(text, static_cast<int>(i), true))
            count++;
        textentry::state.overtypeWidth = count;
    }
    return result;
}

Position substituteCharacters(Position cursor, long count, int, int) {
    long n = count > 0 ? count : 1;
    long left = lineLength(lineOf(cursor)) - columnOf(cursor);
    if (left < 0) left = 0;
    if (n > left) n = left;
    Position end = plusColumns(cursor, n);
    if (options::utf8Text()) {
        // n whole characters.
        end = cursor;
        for (long k = 0; k < n && columnOf(end) < lineLength(lineOf(cursor)); k++)
            end = characterAfter(end);
    }
    beginChange(false);
    if (end != cursor) cutText(cursor, end);
    Position result = finishEntry(enterText(cursor, end, Inserting, false, true));
    endChange();
    return result;
}

Position changeOperator(Position from, Position to) {
    if (to < from) std::swap(from, to);
    Position end = to;
    if (columnOf(from) == 0 && columnOf(to) == 0 && from != to) {
        LineNumber last = lineOf(to) - 1;
        if (last > textstore::blocks.lineCount) last = textstore::blocks.lineCount;
        end = makePosition(last, lineLength(last));
    }
    beginChange(false);
    cutText(from, to);
    Position result = finishEntry(enterText(from, end, Inserting, false, true));
    endChange();
    return result;
}
