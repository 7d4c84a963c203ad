// The movements of visual mode: characters, lines, screen lines, words, sentences, paragraphs
// and sections, brackets, marks, character searches, pattern searches, scrolling and "z".
#include "visual/movements.h"

#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "options/options.h"
#include "regex/search.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"
#include "visual/line_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace movements {

// The last character search, written by remember and read by repeatCharSearch. A lastFind of 0
// means that there has been none yet.
State state{};

void resetForTests() {
    state = State{};
}

} // namespace movements

namespace {

using movements::state;

// One line of the text with its length; valid until the next fetch.
struct Line {
    LineNumber number;
    // Points into a buffer that a later fetch may reuse, or into the window. A movement that goes
    // to another line therefore replaces its whole Line and keeps no pointer to the old text.
    const char* text;
    Column length;
};

// A window of one long line that getLine gives in place of the whole line, while a movement runs
// in it (inWindow).
struct LineWindow {
    // While this is set, getLine answers for the one line from the window. inWindow clears it
    // before it falls back to the whole line, or the second run would see the cut text again.
    bool active = false;
    LineNumber line = 0;
    // Holds the bytes and a closing NUL; the storage is kept from one movement to the next.
    std::vector<char> bytes;
    Column length = 0;
};

// There is one window, so a movement run by inWindow must not call inWindow itself: the inner call
// would replace these bytes and clear the flag under the outer one. moveSentence, which calls the
// wrapped word movements, is for that reason not to be wrapped.
LineWindow window;

Line getLine(LineNumber number) {
    // Columns in this Line count from the window's first byte, and the movement takes the window's
    // end for the end of the line. inWindow corrects for both.
    if (window.active && number == window.line) return Line{number, window.bytes.data(), window.length};
    const char* text = fetchLine(number);
    return Line{number, text, static_cast<Column>(std::strlen(text))};
}

// Runs a movement of a long line in a window of the line around the cursor, so that it does not
// copy the whole line. The result stands when it lies on the line and far enough inside the
// window that nothing outside it could have changed it; else the movement runs again on the
// whole line.
template <typename Run>
Position inWindow(Position cursor, Run run) {
    // Bytes taken on each side of the cursor, so a window holds at most 65536.
    constexpr Column Half = 32 * 1024;
    // A result closer than this to a cut end is not accepted: the word may go on beyond the cut,
    // and the cut may fall inside a multibyte character.
    constexpr Column Edge = 1024;
    const LineNumber number = lineOf(cursor);
    const Column length = lineLength(number);
    const Column col = columnOf(cursor);
    // Lines of up to 131072 bytes are used whole, and so is a line whose cursor column lies
    // outside it, since no window can be placed around that.
    if (length <= 4 * Half || col < 0 || col >= length) return run(cursor);
    const Column from = std::max<Column>(0, col - Half);
    const Column to = std::min<Column>(length, col + Half);
    window.bytes.resize(static_cast<size_t>(to - from + 1));
    window.length = std::max<Column>(readLinePart(number, from, window.bytes.data(), to - from), 0);
    window.bytes[static_cast<size_t>(window.length)] = '\0';
    window.line = number;
    window.active = true;
    // In a line of 200000 bytes with the cursor at 100000, from is 67232 and the run starts at
    // column 32768 of the window. A result of 32775 there becomes column 100007 of the line.
    Position result = run(makePosition(number, col - from));
    window.active = false;
    // NoPosition or a place on another line may just mean that the run met the cut end, so neither
    // is accepted here. A read that returned fewer bytes than asked is rejected too.
    if (result != NoPosition && lineOf(result) == number && window.length == to - from) {
        const Column at = columnOf(result);
        // Where the window begins at the line's real start nothing is cut off, and results near it
        // are good; the same goes for the real end below.
        const bool clearOfStart = from == 0 || at >= Edge;
        const bool clearOfEnd = to == length || at <= window.length - Edge;
        if (at >= 0 && clearOfStart && clearOfEnd) return makePosition(number, at + from);
    }
    // The movement may run a second time here, so whatever it changes must bear repeating. The
    // character searches do: remember stores the same values again.
    return run(cursor);
}

LineNumber lineCount() {
    return textstore::blocks.lineCount;
}

// Commands get a count of 0 when none was typed; missing is what the command takes instead.
long countOr(long count, long missing) {
    return count > 0 ? count : missing;
}

// Whitespace in the sense of the word movements: space, tab, newline, carriage return, form feed.
bool isWhite(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The class of the character starting at text[col]: 0 whitespace, 1 word characters
// (non-whitespace for blank-delimited words), 2 punctuation. With utf8 on, letters and digits
// of any script are word characters.
int classAt(const char* text, Column col, bool blankDelimited) {
    // In "a.b" the classes are 1, 2, 1, so w sees three words; with blankDelimited they are all 1,
    // and W sees one.
    if (isWhite(static_cast<unsigned char>(text[col]))) return 0;
    if (blankDelimited || charclass::isWordAt(text, static_cast<int>(col), options::utf8Text()))
        return 1;
    return 2;
}

// col is within the line, whose text sits in a line buffer.
Column nextIndex(const Line& line, Column col) {
    return characters::next(line.text, static_cast<int>(col), options::utf8Text());
}

Column previousIndex(const Line& line, Column col) {
    return characters::previous(line.text, static_cast<int>(col), options::utf8Text());
}

// The byte index of the character covering screen column target, or -1 past the line's end.
int indexAtColumn(const Line& line, long target) {
    // A tabstop of 0 would make the remainder below a division by zero.
    const int tabstop = options::state.tabstop.value > 0 ? options::state.tabstop.value : 8;
    long column = 0;
    for (int i = 0; i < line.length;) {
        unsigned char c = static_cast<unsigned char>(line.text[i]);
        int bytes = 1;
        long width;
        // A backslash, an f and the character after them are passed as one unit of no width, so a
        // screen column never maps to a place inside them.
        if (options::charattrOn() && c == '\\' && i + 2 < line.length && line.text[i + 1] == 'f') {
            width = 0;
            bytes = 3;
        } else if (c == '\t' && !options::state.list) {
            // With a tabstop of 8, a tab at column 3 is 5 wide and reaches to column 7.
            width = tabstop - column % tabstop;
        } else if (c < ' ' || c == 127) {
            // Control characters take two columns, and a tab is counted this way as well when the
            // list option is on.
            width = 2;
        } else {
            characters::Shape shape = characters::shapeAt(line.text, i, options::utf8Text());
            width = shape.width;
            bytes = shape.bytes;
        }
        // Compares the last column a character covers, so each of the targets 3 to 7 finds the tab
        // that spans them. Characters of no width are passed over.
        if (width > 0 && column + width - 1 >= target) return i;
        column += width;
        i += bytes;
    }
    return -1;
}

Position columnMovement(Position cursor, long target) {
    Line line = getLine(lineOf(cursor));
    int index = indexAtColumn(line, target);
    // A target past the end of the line, or any target in an empty one, becomes the end of the
    // line and not a failure.
    if (index < 0) return makePosition(lineOf(cursor), EndOfLineColumn);
    return makePosition(lineOf(cursor), index);
}

} // namespace

// ---- Characters ----

// "h" and "l" step over characters in a window of the line around the cursor: a step in a long
// line costs what it costs in a short one.
Position moveLeft(Position cursor, long count, int, int) {
    long n = countOr(count, 1);
    // Each character takes at least one byte, so a count above the byte column cannot succeed. The
    // movement fails whole: 5h at column 3 does not go to column 0.
    if (n > columnOf(cursor)) return NoPosition;
    if (!options::utf8Text()) return plusColumns(cursor, -n);
    const LineNumber number = lineOf(cursor);
    Column col = std::min(columnOf(cursor), lineLength(number));
    for (long i = 0; i < n; i++) {
        // The byte test above is not enough for multibyte text. After two characters of two bytes
        // each the column is 4, so 3h passes that test and fails here on its third step.
        if (col == 0) return NoPosition;
        col = linewindow::previousCharacter(number, col);
    }
    return makePosition(number, col);
}

Position moveRight(Position cursor, long count, int, int pendingOperator) {
    // Under an operator the row's Inclusive flag adds the last character, so one step is left out:
    // d3l from column 0 targets column 2 and takes three characters. It also lets dl work on the
    // last character of a line, where a plain l fails.
    long steps = countOr(count, 1) - (pendingOperator ? 1 : 0);
    const LineNumber number = lineOf(cursor);
    const Column length = lineLength(number);
    if (!options::utf8Text()) {
        long target = columnOf(cursor) + steps;
        if (target >= length) return NoPosition;
        return makePosition(number, target);
    }
    Column col = columnOf(cursor);
    // Stops at the line's end, so a huge count costs no more than the characters that are left.
    for (long i = 0; i < steps && col < length; i++) col = linewindow::nextCharacter(number, col);
    if (col >= length) return NoPosition;
    return makePosition(number, col);
}

Position moveToFirstNonBlank(Position cursor, long, int, int) {
    Line line = getLine(lineOf(cursor));
    int i = 0;
    while (i < line.length && (line.text[i] == ' ' || line.text[i] == '\t')) i++;
    return makePosition(lineOf(cursor), i);
}

Position moveToEndOfLine(Position cursor, long, int, int) {
    // Reads no line: the special column stands for the end, whatever the length.
    return makePosition(lineOf(cursor), EndOfLineColumn);
}

Position moveToColumn(Position cursor, long count, int, int) {
    return columnMovement(cursor, count > 0 ? count - 1 : 0);
}

Position moveToWindowColumn(Position cursor, long count, int, int) {
    // Counts start at 1, hence the - 1 below, and the offset adds the columns scrolled off at the
    // left. With 80 columns, an offset of 40 and no count the target is column 119.
    long width = count > 0 ? count : options::state.columns.value;
    return columnMovement(cursor, width + redrawing::state.offset - 1);
}

// ---- Lines ----

Position moveLines(Position cursor, long count, int key, int) {
    const LineNumber nlines = lineCount();
    if (key == 'G') {
        // For G the count is a line number and not a distance, and without one it goes to the last
        // line.
        long line = countOr(count, nlines);
        if (line < 1 || line > nlines) {
            showError("Only %ld lines", static_cast<long>(nlines));
            return NoPosition;
        }
        return makePosition(static_cast<LineNumber>(line), 0);
    }
    long n = countOr(count, 1);
    long line = lineOf(cursor);
    switch (key) {
    case 'k':
    case 'P' & 0x1f:
    case '-':
        line -= n;
        break;
    case '_':
        line += n - 1;
        break;
    default: // j ^J ^M ^N +
        line += n;
        break;
    }
    // A count that leads outside the text fails and is not cut down to the lines there are.
    if (line < 1 || line > nlines) return NoPosition;
    // The column may lie past the end of the new line; nothing here fits it to that line.
    return makePosition(static_cast<LineNumber>(line), columnOf(cursor));
}

Position moveToScreenLine(Position, long count, int key, int) {
    const LineNumber top = redrawing::state.topLine > 0 ? redrawing::state.topLine : 1;
    const int rows = screenRows();
    long n = countOr(count, 1);
    long line;
    if (key == 'H')
        line = top + n - 1;
    else if (key == 'L')
        line = top + rows - 1 - n;
    else
        line = top + (rows - 1) / 2;
    if (line < 1) line = 1;
    // In a text shorter than the screen L and M would point below the last line.
    if (line > lineCount()) line = lineCount();
    return makePosition(static_cast<LineNumber>(line), 0);
}

// ---- Words ----

static Position wordForwardWhole(Position cursor, long count, int key, int pendingOperator) {
    const bool blank = key == 'W';
    const LineNumber nlines = lineCount();
    long n = countOr(count, 1);
    Line line = getLine(lineOf(cursor));
    Column col = columnOf(cursor);
    // c w on a blank changes that blank alone (the row is inclusive).
    if (pendingOperator == 'c' && n == 1 && col < line.length &&
        isWhite(static_cast<unsigned char>(line.text[col])))
        return cursor;
    for (long i = 0; i < n; i++) {
        const bool last = i == n - 1;
        if (col < line.length) {
            // Leaves the run of characters the cursor is in. From whitespace it takes one step,
            // and the loop further down passes the rest.
            int kind = classAt(line.text, col, blank);
            col = nextIndex(line, col);
            if (kind != 0)
                while (col < line.length && classAt(line.text, col, blank) == kind)
                    col = nextIndex(line, col);
        }
        // cw ends with the word and spares the blanks behind it: in "foo bar" col is 3 here, the
        // byte before it is column 2, and the inclusive range is "foo".
        if (last && pendingOperator == 'c') break;
        for (;;) {
            while (col < line.length && isWhite(static_cast<unsigned char>(line.text[col]))) col++;
            if (col < line.length) break;
            // Under an operator the last word of a line ends the movement at the line's end, so dw
            // there does not reach into the next line.
            if (last && pendingOperator) break;
            if (line.number >= nlines) return NoPosition;
            line = getLine(line.number + 1);
            col = 0;
        }
    }
    Position found = makePosition(line.number, col);
    // The rows of w and W are inclusive, so an operator gets the last byte before the place found.
    // Returning the place itself would take in the first character of the next word.
    return pendingOperator ? byteBefore(found) : found;
}

// Steps back at least one character, passes whitespace and line ends, then goes to the start of
// the run it has met. From column 4 of "foo bar" it passes the blank at 3, meets "foo" at 2 and
// ends at 0. With nothing but whitespace before the cursor it fails.
static Position wordBackwardWhole(Position cursor, long count, int key, int pendingOperator) {
    (void)pendingOperator;
    const bool blank = key == 'B';
    long n = countOr(count, 1);
    Line line = getLine(lineOf(cursor));
    Column col = columnOf(cursor);
    if (col > line.length) col = line.length;
    for (long i = 0; i < n; i++) {
        if (col > 0) {
            col = previousIndex(line, col);
        } else {
            if (line.number <= 1) return NoPosition;
            line = getLine(line.number - 1);
            col = line.length;
        }
        // A column at the line's length is on no character, so it is handled like whitespace. An
        // empty line satisfies this at column 0 and is stepped over.
        while (col >= line.length || isWhite(static_cast<unsigned char>(line.text[col]))) {
            if (col > 0) {
                col = previousIndex(line, col);
                continue;
            }
            if (line.number <= 1) return NoPosition;
            line = getLine(line.number - 1);
            col = line.length;
        }
        int kind = classAt(line.text, col, blank);
        while (col > 0 && classAt(line.text, previousIndex(line, col), blank) == kind)
            col = previousIndex(line, col);
    }
    return makePosition(line.number, col);
}

static Position wordEndWhole(Position cursor, long count, int key, int pendingOperator) {
    (void)pendingOperator;
    const bool blank = key == 'E';
    const LineNumber nlines = lineCount();
    long n = countOr(count, 1);
    Line line = getLine(lineOf(cursor));
    Column col = columnOf(cursor);
    for (long i = 0; i < n; i++) {
        // The first step is taken before looking at classes, so that e at the end of a word goes
        // on to the next: from column 2 of "foo bar" it ends at 6.
        if (col < line.length) col = nextIndex(line, col);
        while (col >= line.length || isWhite(static_cast<unsigned char>(line.text[col]))) {
            if (col < line.length) {
                col = nextIndex(line, col);
                continue;
            }
            if (line.number >= nlines) return NoPosition;
            line = getLine(line.number + 1);
            col = 0;
        }
        int kind = classAt(line.text, col, blank);
        // Looks one character ahead and stays on the last one of the run, since the row is
        // inclusive and the result must be a character and not the place after it.
        while (nextIndex(line, col) < line.length &&
               classAt(line.text, nextIndex(line, col), blank) == kind)
            col = nextIndex(line, col);
    }
    return makePosition(line.number, col);
}

// ---- Sentences, paragraphs, sections ----

namespace {

// A sentence ends at . ? or !, with any closing brackets or quotes after it, followed by the
// line's end or two spaces. In "e.g. this" neither dot counts, as a single space or a letter
// follows.
bool isSentenceEnd(const Line& line, Column col) {
    char c = line.text[col];
    if (c != '.' && c != '?' && c != '!') return false;
    Column k = col + 1;
    while (k < line.length && (line.text[k] == ')' || line.text[k] == ']' || line.text[k] == '"'))
        k++;
    return k >= line.length ||
           (line.text[k] == ' ' && k + 1 < line.length && line.text[k + 1] == ' ');
}

// A line beginning with "." and one of the two-character names of the macro list.
bool startsMacro(const Line& line, const char* macros) {
    // A line of two bytes may be tested at text[2] below, because the closing NUL is there and the
    // loop never compares it with a NUL of the list.
    if (line.length < 2 || line.text[0] != '.') return false;
    // The names stand in the list without separators, so it is read in steps of two: "abcd"
    // matches .ab and .cd but not .bc.
    for (size_t i = 0; macros[i] && macros[i + 1]; i += 2)
        if (line.text[1] == macros[i] && line.text[2] == macros[i + 1]) return true;
    return false;
}

} // namespace

Position moveSentence(Position cursor, long count, int key, int) {
    const LineNumber nlines = lineCount();
    const bool forward = key == ')';
    Position from = cursor;
    if (!forward) {
        // Going back a word first lets ( at the start of a sentence reach the one before. From
        // inside a sentence the same step stays in it or at its start, and the search below finds
        // the end of the previous sentence.
        from = wordBackward(cursor, 1, 'b', 0);
        if (from == NoPosition) return NoPosition;
    }
    Line line = getLine(lineOf(from));
    Column col = columnOf(from);
    long n = countOr(count, 1);
    for (long i = 0; i < n; i++) {
        do {
            if (forward) {
                col++;
                while (col >= line.length) {
                    if (line.number >= nlines) return NoPosition;
                    line = getLine(line.number + 1);
                    col = 0;
                }
            } else if (col > 0) {
                col--;
            } else {
                do {
                    // The start of the text counts as the start of a sentence, so ( ends there and
                    // does not fail.
                    if (line.number <= 1) return makePosition(1, 0);
                    line = getLine(line.number - 1);
                } while (line.length == 0);
                col = line.length - 1;
            }
        } while (!isSentenceEnd(line, col));
    }
    // The search has stopped on the end mark of a sentence; the start of the next one is the word
    // after it. No operator is passed on, which would shift the result back by a byte.
    return wordForward(makePosition(line.number, col), 1, 'w', 0);
}

namespace {

Position blockMovement(Position cursor, long count, bool forward, bool sections) {
    const LineNumber nlines = lineCount();
    // The option's macro names are a second kind of stop, beside an empty line for paragraphs and
    // a line starting with { for sections.
    const char* macros =
        sections ? options::state.sections.data() : options::state.paragraphs.data();
    auto isStop = [sections](const Line& l) {
        return sections ? l.length > 0 && l.text[0] == '{' : l.length == 0;
    };
    const LineNumber startLine = lineOf(cursor);
    const int step = forward ? 1 : -1;
    LineNumber number = startLine;
    long n = countOr(count, 1);
    for (long i = 0; i < n; i++) {
        while (number >= 1 && number <= nlines && isStop(getLine(number))) number += step;
        for (;;) {
            number += step;
            if (number < 1 || number > nlines) break;
            Line l = getLine(number);
            if (isStop(l) || (number != startLine && startsMacro(l, macros))) break;
        }
        if (number < 1 || number > nlines) break;
    }
    // Running off the text ends at the first or last line, so these movements do not fail for want
    // of a stop.
    if (number > nlines) number = nlines;
    if (number < 1) number = 1;
    return makePosition(number, 0);
}

} // namespace

Position moveParagraph(Position cursor, long count, int key, int) {
    return blockMovement(cursor, count, key == '}', false);
}

Position moveSection(Position cursor, long count, int key, int) {
    // The command is a doubled key: a second key is read here, and anything but the same one
    // cancels it.
    if (getKey(0) != key) return NoPosition;
    return blockMovement(cursor, count, key == ']', true);
}

// ---- Brackets and percentage ----

Position matchBracket(Position cursor, long count, int, int) {
    const LineNumber nlines = lineCount();
    if (count > 0) {
        if (count > 100) {
            showError("can only be from 1%% to 100%%");
            return NoPosition;
        }
        int64_t line = (static_cast<int64_t>(nlines) - 1) * count / 100 + 1;
        return makePosition(static_cast<LineNumber>(line), 0);
    }
    // Each opening bracket stands at an even index with its partner right after it; the direction
    // and the partner below are worked out from that order.
    static constexpr char brackets[] = "()[]{}";
    Line line = getLine(lineOf(cursor));
    Column col = columnOf(cursor);
    while (col < line.length && !std::strchr(brackets, line.text[col])) col++;
    if (col >= line.length) return NoPosition;
    const char bracket = line.text[col];
    const int index = static_cast<int>(std::strchr(brackets, bracket) - brackets);
    const bool forward = index % 2 == 0;
    const char partner = brackets[forward ? index + 1 : index - 1];
    // Counts the brackets of this kind still open. In "(a(b)c)" from column 0 it is 2 at column 2,
    // 1 at column 4 and 0 at column 6, the match. Other kinds of brackets are not looked at.
    int depth = 1;
    for (;;) {
        if (forward) {
            col++;
            while (col >= line.length) {
                if (line.number >= nlines) return NoPosition;
                line = getLine(line.number + 1);
                col = 0;
            }
        } else if (col > 0) {
            col--;
        } else {
            // Empty lines are skipped because they have no last character: col would become -1.
            do {
                if (line.number <= 1) return NoPosition;
                line = getLine(line.number - 1);
            } while (line.length == 0);
            col = line.length - 1;
        }
        if (line.text[col] == bracket)
            depth++;
        else if (line.text[col] == partner && --depth == 0)
            return makePosition(line.number, col);
    }
}

// ---- Marks ----

namespace {

// Finds the place for both mark movements. The names ' and ` mean the previous context and fall
// back to the start of the text, while an unset letter shows an error. Any other name fails
// without a message.
Position markPosition(int name) {
    auto& marks = textstore::lines.marks;
    if (name == '\'' || name == '`') {
        Position p = marks[PreviousContextMark];
        return isSet(p) ? p : makePosition(1, 0);
    }
    if (name >= 'a' && name <= 'z') {
        Position p = marks[static_cast<size_t>(name - 'a')];
        if (p == NoPosition) showError("mark '%c is unset", name);
        return p;
    }
    return NoPosition;
}

} // namespace

// Returns the same place as moveToMark; the flags of its row are what make it a movement by lines.
Position moveToMarkLine(Position, long, int name) {
    return markPosition(name);
}

Position moveToMark(Position, long, int name) {
    return markPosition(name);
}

// ---- Character searches ----

namespace {

void remember(int key, int reverse, int character) {
    // Stored before the search runs, so a search that finds nothing can still be repeated.
    state.lastFind = key;
    state.lastFindReverse = reverse;
    state.lastFindCharacter = character;
}

// Whether the character at text[col] is the key: a code point (with utf8 on) or a byte; a
// key for a byte that starts no character finds that byte.
bool isCharacterAt(const char* text, Column col, int character, bool utf8) {
    // Keys from ByteKey up stand for a single raw byte. It matches where no valid character
    // starts, so it is not found as the first byte of a good one.
    if (character >= ByteKey)
        return static_cast<unsigned char>(text[col]) == character - ByteKey &&
               characters::codeAt(text, static_cast<int>(col), utf8) == characters::Invalid;
    return characters::codeAt(text, static_cast<int>(col), utf8) ==
           static_cast<char32_t>(character);
}

// "f" (forward) or "F" from col: the count-th occurrence, or -1.
// The character is a byte, or with utf8 on a code point; col is a character's start.
Column findOnLine(const Line& line, Column col, long count, int character, bool forward) {
    const bool utf8 = options::utf8Text();
    for (long i = 0; i < count; i++) {
        do {
            // Going back, column 0 is the end of the search: the character there has been tested
            // already, or the cursor stood on it.
            if (!forward && col <= 0) return -1;
            col = forward ? nextIndex(line, col) : previousIndex(line, col);
        } while (col < line.length && !isCharacterAt(line.text, col, character, utf8));
        // Going forward, the line ran out before the count was used up. Nothing is kept of the
        // occurrences passed, so 3f in a line with two targets fails.
        if (col >= line.length) return -1;
    }
    return col;
}

} // namespace

static Position findForwardWhole(Position cursor, long count, int character) {
    remember('f', 'F', character);
    Line line = getLine(lineOf(cursor));
    Column col = findOnLine(line, columnOf(cursor), countOr(count, 1), character, true);
    return col < 0 ? NoPosition : makePosition(lineOf(cursor), col);
}

static Position findBackwardWhole(Position cursor, long count, int character) {
    remember('F', 'f', character);
    Line line = getLine(lineOf(cursor));
    Column col = findOnLine(line, columnOf(cursor), countOr(count, 1), character, false);
    return col < 0 ? NoPosition : makePosition(lineOf(cursor), col);
}

static Position tillForwardWhole(Position cursor, long count, int character) {
    remember('t', 'T', character);
    Line line = getLine(lineOf(cursor));
    // On the last character there is nothing ahead to search.
    if (nextIndex(line, columnOf(cursor)) >= line.length) return NoPosition;
    // The search takes the character right after the cursor too: a target there leaves the
    // cursor where it is.
    Column col = findOnLine(line, columnOf(cursor), countOr(count, 1), character, true);
    // Steps back by a whole character, so that the result is the start of the one before the
    // target even when that takes several bytes.
    return col < 0 ? NoPosition : makePosition(lineOf(cursor), previousIndex(line, col));
}

static Position tillBackwardWhole(Position cursor, long count, int character) {
    remember('T', 't', character);
    if (columnOf(cursor) == 0) return NoPosition;
    Line line = getLine(lineOf(cursor));
    Column col = findOnLine(line, columnOf(cursor), countOr(count, 1), character, false);
    // The mirror of tillForwardWhole: one character forward from the target, toward the cursor.
    return col < 0 ? NoPosition : makePosition(lineOf(cursor), nextIndex(line, col));
}

namespace {

Position runCharSearch(int which, Position cursor, long count, int character) {
    switch (which) {
    case 'f':
        return findForward(cursor, count, character);
    case 'F':
        return findBackward(cursor, count, character);
    case 't':
        return tillForward(cursor, count, character);
    default:
        return tillBackward(cursor, count, character);
    }
}

} // namespace

Position repeatCharSearch(Position cursor, long count, int key, int) {
    if (state.lastFind == 0) {
        showError("No previous f, F, t, or T command");
        return NoPosition;
    }
    if (key == ';') return runCharSearch(state.lastFind, cursor, count, state.lastFindCharacter);
    // The reversed search goes through remember and would store itself as the last one. After fx,
    // a first comma runs F, and without the restore a second comma would run f and go forward
    // again.
    const movements::State saved = state;
    Position result = runCharSearch(state.lastFindReverse, cursor, count, state.lastFindCharacter);
    state = saved;
    return result;
}

// ---- Searches ----

namespace {

Position withOffsetFlags(Position result) {
    // A search with a line offset moves by lines, which the fixed flags of its row cannot say, so
    // the flags are added for this one result. A failed search adds none.
    if (isSet(result) && search::state.offsetUsed) visual::state.extraFlags |= Inclusive | LineMode;
    return result;
}

} // namespace

Position searchLine(Position cursor, char* text) {
    // The first character of the text gives the direction; a null text or any character but ?
    // searches forward.
    if (text && text[0] == '?') return withOffsetFlags(searchBackward(cursor, text));
    return withOffsetFlags(searchForward(cursor, text));
}

Position repeatSearch(Position cursor, long, int key, int) {
    // The second argument reverses the direction of the remembered search. The count is not used.
    return withOffsetFlags(searchAgain(cursor, key == 'N'));
}

Position searchWord(const char* word, Position, long) {
    // The pattern holds the whole word, however long.
    std::string pattern = std::string("/\\<") + word + "\\>";
    terminal::moveTo(screenRows() - 1, 0);
    // The bottom row shows as much of the pattern as it has room for, in whole characters.
    const int room = screenColumns() - 1;
    // Grows by whole characters, so the cut never splits a multibyte one. It limits the echo
    // alone: the search below gets the full pattern.
    int shown = 0;
    for (int i = 0, column = 0; pattern[static_cast<size_t>(i)];) {
        characters::Shape shape = characters::shapeAt(pattern.c_str(), i, options::utf8Text());
        if (column + shape.width > room) break;
        column += shape.width;
        i += shape.bytes;
        shown = i;
    }
    putString(pattern.substr(0, static_cast<size_t>(shown)).c_str());
    terminal::clearToEndOfLine();
    flushOutput();
    return withOffsetFlags(searchForward(cursor, pattern.data()));
}

// ---- Scrolling ----

namespace {

// Moves the window backward (amount > 0 lines up) or forward and keeps the cursor inside it.
Position scrollWindow(Position cursor, long amount, bool forward) {
    const int rows = screenRows();
    const LineNumber nlines = lineCount();
    const LineNumber top = redrawing::state.topLine > 0 ? redrawing::state.topLine : 1;
    LineNumber newTop;
    if (!forward) {
        // With 24 rows the window shows 23 lines, top to top + 22. Scrolling back 11 from a top of
        // 30 gives 19 to 41, and a cursor below 41 is brought to that line.
        long wanted = top - amount;
        if (wanted < 1) {
            wanted = 1;
            cursor = makePosition(1, 0);
        }
        newTop = static_cast<LineNumber>(wanted);
        LineNumber bottom = newTop + rows - 2;
        if (lineOf(cursor) > bottom) cursor = makePosition(bottom, 0);
    } else {
        // Forward scrolling is worked out from the bottom line: from a top of 1 with 24 rows, 11
        // lines give a bottom of 34 and a new top of 12.
        long bottom = top + rows - 2 + amount;
        if (bottom > nlines) {
            bottom = nlines;
            // When the text ends first, the cursor goes to the last line, so further scrolling
            // still moves it toward the end.
            cursor = makePosition(nlines, 0);
        }
        long wanted = bottom - (rows - 2);
        newTop = static_cast<LineNumber>(wanted < 1 ? 1 : wanted);
        if (lineOf(cursor) < newTop) cursor = makePosition(newTop, 0);
    }
    // Spares the redraw when the window stays where it is and just the cursor has moved.
    if (newTop != redrawing::state.topLine) {
        redrawing::state.topLine = newTop;
        redraw(NoPosition);
    }
    return cursor;
}

bool isBackwardScroll(int key) {
    return key == ('B' & 0x1f) || key == ('U' & 0x1f) || key == ('Y' & 0x1f);
}

} // namespace

Position scrollPage(Position cursor, long count, int key, int) {
    // The 2 taken off keeps two lines of the old window in view: with 24 rows one page moves 21
    // lines, and a count of 2 moves 44.
    long amount = countOr(count, 1) * (screenRows() - 1) - 2;
    redraw(NoPosition);
    return scrollWindow(cursor, amount, !isBackwardScroll(key));
}

Position scrollHalf(Position cursor, long count, int key, int) {
    long amount;
    if (count > 0) {
        amount = count < screenRows() - 1 ? count : screenRows() - 1;
        // The count becomes the new scroll option and so holds for later ^D and ^U without one.
        // The option is a byte, so it is stored as at most 255, while this scroll uses the full
        // amount.
        options::state.scroll.value = static_cast<uint8_t>(amount > 255 ? 255 : amount);
    } else {
        amount = options::state.scroll.value;
    }
    return scrollWindow(cursor, amount, !isBackwardScroll(key));
}

Position scrollLine(Position cursor, long count, int key, int) {
    return scrollWindow(cursor, countOr(count, 1), !isBackwardScroll(key));
}

// ---- z ----

Position placeLine(Position cursor, long count, int character) {
    const int rows = screenRows();
    long size = -1;
    while (character >= '0' && character <= '9') {
        size = (size < 0 ? 0 : size * 10) + (character - '0');
        // Holding the size at 100000 keeps a long run of digits from overflowing; such a size is
        // ignored below anyway unless the screen has that many rows.
        if (size > 100000) size = 100000;
        character = getKey(0);
    }
    // A size that does not fit the screen is ignored, and the command goes on with the key after
    // the digits.
    if (size >= 1 && size <= rows - 1) {
        options::state.window.value = static_cast<uint8_t>(size > 255 ? 255 : size);
        int row = options::findOption("window");
        // Records that the window option was set by the user, as the value alone does not show it.
        if (row >= 0) options::status.flags[static_cast<size_t>(row)] |= options::WasSet;
    }
    LineNumber line = lineOf(cursor);
    Position result = cursor;
    if (count > 0) {
        // Unlike G, a line number past the end fails without a message. A size given after the z
        // has taken effect by then.
        if (count > lineCount()) return NoPosition;
        line = static_cast<LineNumber>(count);
        result = makePosition(line, 0);
    }
    long top;
    switch (character) {
    case '+':
    case '\n':
    case '\r':
        top = line;
        break;
    case '.':
    case 'z':
        top = line - rows / 2;
        break;
    case '-':
        top = line - (rows - 1);
        break;
    default:
        // An unknown key leaves the window where it was, as the top line has not been stored yet.
        return NoPosition;
    }
    if (top < 1) top = 1;
    redrawing::state.topLine = static_cast<LineNumber>(top);
    redraw(NoPosition);
    return result;
}

// ---- The word and character movements, in a window of a long line ----

Position wordForward(Position cursor, long count, int key, int pendingOperator) {
    // Called with the key 'w' and no operator by moveSentence as well, so a change here also
    // changes where sentences start.
    return inWindow(cursor,
                    [&](Position at) { return wordForwardWhole(at, count, key, pendingOperator); });
}

Position wordBackward(Position cursor, long count, int key, int pendingOperator) {
    return inWindow(
        cursor, [&](Position at) { return wordBackwardWhole(at, count, key, pendingOperator); });
}

Position wordEnd(Position cursor, long count, int key, int pendingOperator) {
    return inWindow(cursor,
                    [&](Position at) { return wordEndWhole(at, count, key, pendingOperator); });
}

Position findForward(Position cursor, long count, int character) {
    // A target outside the window makes the first run fail, and inWindow then searches the whole
    // line. A character that is not there at all therefore costs both runs.
    return inWindow(cursor, [&](Position at) { return findForwardWhole(at, count, character); });
}

Position findBackward(Position cursor, long count, int character) {
    return inWindow(cursor, [&](Position at) { return findBackwardWhole(at, count, character); });
}

Position tillForward(Position cursor, long count, int character) {
    return inWindow(cursor, [&](Position at) { return tillForwardWhole(at, count, character); });
}

Position tillBackward(Position cursor, long count, int character) {
    // The window's column 0 cannot be mistaken for the start of the line at the cursor: where the
    // window is cut at its start, the cursor stands 32768 bytes into it.
    return inWindow(cursor, [&](Position at) { return tillBackwardWhole(at, count, character); });
}
