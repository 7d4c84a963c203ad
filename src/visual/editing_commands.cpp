// The editing commands of visual mode (x, X, r, ~, J, p, P, u, U, #) and the commands that
// hand work to other subsystems (:, Q, ^G, ^L, ^R, ^^, ^], *, @, ", m, ZZ, K).
#include "ex/commands.h"
#include "ex/ex.h"
#include "ex/shell_commands.h"
#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "regex/search.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/lines.h"
#include "visual/line_window.h"
#include "visual/movements.h"
#include "visual/visual.h"
#include "visual/operators.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long countOrOne(long count) {
    return count > 0 ? count : 1;
}

// A work area for names handed to ex commands (the alternate file's name, a cut buffer run as
// keys): each is bounded where it comes from and checked here.
char workText[BlockSize + 1];
// The text "r" and "~" build: as long as the piece of the line they replace.
std::string builtText;

// The byte offset n characters on from the offset from (at most the end of the text), and the
// characters actually stepped over.
Column charactersOn(const char* text, Column from, long n, long* stepped = nullptr) {
    long k = 0;
    for (; k < n && text[from]; k++)
        from = characters::next(text, static_cast<int>(from), options::utf8Text());
    if (stepped) *stepped = k;
    return from;
}

} // namespace

Position deleteCharacters(Position at, long count, int key, int pendingOperator) {
    (void)key;
    (void)pendingOperator;
    long n = countOrOne(count);
    const LineNumber line = lineOf(at);
    long left = lineLength(line) - columnOf(at);
    if (n > left) n = left;
    if (n <= 0) return NoPosition;
    if (options::utf8Text()) {
        // A few characters are stepped over in a window of the line; many, in the whole line.
        constexpr long FewCharacters = 64;
        if (n <= FewCharacters) {
            Column end = columnOf(at);
            for (long k = 0; k < n && end < lineLength(line); k++)
                end = linewindow::nextCharacter(line, end);
            n = end - columnOf(at);
        } else {
            n = charactersOn(fetchLine(line), columnOf(at), n) - columnOf(at);
        }
    }
    const uint32_t before = textstore::blocks.changeCounter;
    beginChange(false);
    cutText(at, plusColumns(at, n));
    deleteText(at, plusColumns(at, n));
    endChange();
    visual::lineChangedFrom(line, columnOf(at), before);
    return at;
}

Position deleteCharactersBefore(Position at, long count, int key, int pendingOperator) {
    (void)key;
    (void)pendingOperator;
    long n = countOrOne(count);
    if (columnOf(at) < n) return NoPosition;
    Position from = plusColumns(at, -n);
    if (options::utf8Text()) {
        const char* text = fetchLine(lineOf(at));
        Column col = columnOf(at);
        for (long k = 0; k < n; k++) {
            if (col == 0) return NoPosition;
            col = characters::previous(text, static_cast<int>(col), true);
        }
        from = makePosition(lineOf(at), col);
    }
    beginChange(false);
    cutText(from, at);
    deleteText(from, at);
    endChange();
    return from;
}

// "r" with a count larger than the characters left on the line fails and changes nothing, so
// a line never grows under a replace.
// With utf8 on, the character is a code point and the count counts characters; a replace
// that would make the line longer than a line can be is refused. A newline replaces whole
// characters too, each by a line break.
Position replaceWholeCharacters(Position at, long n, int character) {
    const char* text = fetchLine(lineOf(at));
    const Column length = static_cast<Column>(std::strlen(text));
    long stepped;
    Column end = charactersOn(text, columnOf(at), n, &stepped);
    if (stepped < n || n <= 0) return NoPosition;
    (void)length;
    char bytes[4];
    int size = keyText(character, bytes);
    builtText.clear();
    for (long k = 0; k < n; k++) builtText.append(bytes, static_cast<size_t>(size));
    beginChange(false);
    changeText(at, makePosition(lineOf(at), end), builtText.c_str());
    endChange();
    if (character == '\n') return makePosition(lineOf(at) + static_cast<LineNumber>(n), 0);
    return plusColumns(at, (n - 1) * size);
}

Position replaceCharacters(Position at, long count, int character) {
    if (character == '\r') character = '\n';
    // The old and the new character may form a digraph.
    if (character != '\n') character = digraphOver(fetchLine(lineOf(at)), columnOf(at), character);
    long n = countOrOne(count);
    if (options::utf8Text()) return replaceWholeCharacters(at, n, character);
    long left = lineLength(lineOf(at)) - columnOf(at);
    if (n > left || n <= 0) return NoPosition;
    builtText.assign(static_cast<size_t>(n), static_cast<char>(character));
    beginChange(false);
    changeText(at, plusColumns(at, n), builtText.c_str());
    endChange();
    if (character == '\n') return makePosition(lineOf(at) + static_cast<LineNumber>(n), 0);
    return plusColumns(at, n - 1);
}

namespace {

// "~" with utf8 on: the case of letters of any script. The new text may be longer or shorter
// than the old.
Position switchWholeCase(Position at, const char* text, long n) {
    const Column from = columnOf(at);
    const Column end = charactersOn(text, from, n);
    builtText.clear();
    for (int i = static_cast<int>(from); i < end;) { // a column within the fetched line
        int bytes;
        char32_t code = characters::decode(text, i, true, &bytes);
        if (code == characters::Invalid || code < 0x80) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (charclass::isUpper(c))
                c = charclass::toLowerCase(c);
            else if (charclass::isLower(c))
                c = charclass::toUpperCase(c);
            builtText.push_back(static_cast<char>(c));
        } else {
            char32_t d = code;
            if (characters::isUpper(code))
                d = characters::toLower(code);
            else if (characters::isLower(code))
                d = characters::toUpper(code);
            char encoded[8];
            builtText.append(encoded, static_cast<size_t>(characters::encode(d, encoded)));
        }
        i += bytes;
    }
    const Column out = static_cast<Column>(builtText.size());
    if (out != end - from ||
        std::memcmp(builtText.data(), text + from, static_cast<size_t>(end - from)) != 0) {
        beginChange(false);
        changeText(at, makePosition(lineOf(at), end), builtText.c_str());
        endChange();
    }
    return plusColumns(at, out);
}

} // namespace

Position switchCase(Position at, long count, int key, int pendingOperator) {
    (void)key;
    (void)pendingOperator;
    const char* text = fetchLine(lineOf(at));
    long n = countOrOne(count);
    long left = static_cast<long>(textstore::lines.fetchedLength) - columnOf(at);
    if (n > left) n = left;
    if (n <= 0) return at;
    if (options::utf8Text()) return switchWholeCase(at, text, n);
    bool differs = false;
    builtText.assign(static_cast<size_t>(n), '\0');
    for (long i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(text[columnOf(at) + i]);
        unsigned char d = c;
        if (charclass::isUpper(c))
            d = charclass::toLowerCase(c);
        else if (charclass::isLower(c))
            d = charclass::toUpperCase(c);
        differs = differs || d != c;
        builtText[static_cast<size_t>(i)] = static_cast<char>(d);
    }
    if (differs) {
        beginChange(false);
        changeText(at, plusColumns(at, n), builtText.c_str());
        endChange();
    }
    return plusColumns(at, n);
}

Position joinLines(Position at, long count, int key, int pendingOperator) {
    (void)key;
    (void)pendingOperator;
    LineNumber line = lineOf(at);
    long wanted = static_cast<long>(line) + countOrOne(count);
    LineNumber last = wanted > textstore::blocks.lineCount ? textstore::blocks.lineCount
                                                           : static_cast<LineNumber>(wanted);
    Column oldLength = lineLength(line);
    char argument[1] = "";
    uint32_t before = textstore::blocks.changeCounter;
    cmd_join(makePosition(line, 0), makePosition(last, 0), CmdJoin, 0, argument);
    if (textstore::blocks.changeCounter == before) return NoPosition;
    return makePosition(line, oldLength);
}

// A put of whole lines (or of text that ends on another line) leaves the cursor on the first
// non-blank of the first put line; a put within the line leaves it on the last put character.
Position putCutBuffer(Position at, long count, int key, int pendingOperator) {
    (void)count;
    (void)pendingOperator;
    bool after = key == 'p';
    beginChange(false);
    Position last = pasteText(at, after, true);
    endChange();
    if (last == NoPosition) return NoPosition;
    Position end = textstore::lines.marks[CutWorkMarkStart];
    if (lineOf(end) != lineOf(at)) {
        visual::state.extraFlags |= FrontOfLine;
        return makePosition(lineOf(at) + (after ? 1 : 0), 0);
    }
    return last;
}

// "u" and ^R: undo, or redo, count change groups; one that cannot be done fails (the bell) and
// keeps those done before it.
Position undoCommand(Position at, long count, int key, int pendingOperator) {
    (void)at;
    (void)pendingOperator;
    bool redo = key != 'u';
    long done = 0;
    bool failed = false;
    for (long n = countOrOne(count); n > 0 && !failed; n--) {
        if (redo ? redoChange() : undoChange())
            done++;
        else
            failed = true;
    }
    if (done > 0) redraw(NoPosition);
    return failed ? NoPosition : cursor;
}

Position restoreLine(Position at, long count, int key, int pendingOperator) {
    (void)count;
    (void)key;
    (void)pendingOperator;
    LineNumber line = lineOf(at);
    if (visual::state.uLine <= 0 || line != visual::state.uLine) return NoPosition;
    // A copy: the change may make the loop take the line again.
    const std::string text = visual::state.uLineText;
    beginChange(false);
    changeText(makePosition(line, 0), makePosition(line, lineLength(line)), text.c_str());
    endChange();
    visual::state.uLine = -1;
    return makePosition(line, 0);
}

Position changeNumber(const char* word, Position at, long count) {
    int key = visual::state.dotRepeat ? visual::state.numberKey : getKey(0);
    visual::state.numberKey = key;
    long n = countOrOne(count);
    long value = std::strtol(word, nullptr, 10);
    bool overflow = false;
    switch (key) {
    case '#':
    case '+':
        overflow = __builtin_add_overflow(value, n, &value);
        break;
    case '-':
        overflow = __builtin_sub_overflow(value, n, &value);
        break;
    case '=':
        value = n;
        break;
    default:
        return NoPosition;
    }
    if (overflow) return NoPosition; // the number would not fit: the word is left as it was
    char number[24];
    std::snprintf(number, sizeof number, "%ld", value);
    beginChange(false);
    changeText(at, plusColumns(at, std::strlen(word)), number);
    endChange();
    return at;
}

Position runExLine(Position at, char* text) {
    (void)at;
    // Output below the screen is what the command itself writes there (the redraw's own rows
    // do not count); after ":" at the prompt the old output is still there.
    finishOutput();
    console::lineWritten = EditorMode == VisualColon;
    // What the command prints starts below the line it was typed on.
    console::oweFreshLine(true);
    execute_ex_command(text + 1);
    console::oweFreshLine(false);
    finishOutput();
    bool below = console::lineWritten;
    // A command stopped by the break key: the interrupt's own prompt comes next, from the loop,
    // and no other ":" line before it, though the command left the mode for writing below the
    // screen (as ":!" does for its warning on a modified text).
    if (interruptPending && EditorMode == VisualColon) host::switchToVisualMode();
    if ((EditorMode == Visual || EditorMode == VisualColon) && below && !interruptPending) {
        endMessageLine();
        host::switchToVisualMode();
        terminal::writeReturnPrompt(terminal::HitReturnText, false);
        if (getKey(0) == ':') {
            host::readColonLineNext();
            putChar('\n');
        } else {
            console::lineWritten = false;
            redraw(NoPosition);
        }
    }
    return cursor;
}

Position enterExMode() {
    terminal::moveTo(screenRows() - 1, 0);
    terminal::clearToEndOfLine();
    host::switchToExMode();
    return cursor;
}

Position showFileStatus() {
    char argument[1] = "";
    cmd_file(cursor, cursor, CmdFile, 0, argument);
    return cursor;
}

Position suspendCommand() {
    char argument[1] = "";
    cmd_suspend(cursor, cursor, CmdSuspend, 0, argument);
    return cursor;
}

Position redrawScreen() {
    // The key for a screen that something else wrote on: the terminal is painted anew, not
    // only what the editor thinks has changed.
    console::forgetTerminal();
    redraw(NoPosition);
    return cursor;
}

Position editAlternate(Position at, long count, int key, int pendingOperator) {
    (void)at;
    (void)count;
    (void)key;
    (void)pendingOperator;
    const auto& alternate = textstore::files.alternateName;
    if (!alternate[0]) {
        showError("No previous file");
        return cursor;
    }
    std::snprintf(workText, sizeof workText, "%s", alternate.data());
    cmd_edit(cursor, cursor, CmdEdit, 0, workText);
    return cursor;
}

// The tag is looked up in the tags file, never handed to a shell; the word holds only word
// characters in any case.
Position lookUpTag(const char* word, Position at, long count) {
    (void)count;
    cursor = at;
    std::string tag = word; // the handler takes a buffer it may change
    cmd_tag(cursor, cursor, CmdTag, 0, tag.data());
    return cursor;
}

Position popTagPlace(Position at, long count, int key, int pendingOperator) {
    (void)at;
    (void)count;
    (void)key;
    (void)pendingOperator;
    return shellcmds::popTag(false) ? cursor : NoPosition;
}

Position nextError(Position at, long count, int key, int pendingOperator) {
    (void)at;
    (void)count;
    (void)key;
    (void)pendingOperator;
    char argument[1] = "";
    cmd_errlist(cursor, cursor, CmdErrlist, 0, argument);
    // The error's column when its line gives one, else the line's first non-blank.
    if (shellcmds::state.errorColumn > 0) return cursor;
    return moveToFirstNonBlank(cursor, 1, '^', 0);
}

Position executeCutBuffer(Position at, long count, int name) {
    (void)count;
    // A buffer longer than the work area is refused whole, never run in part.
    long length = cutBufferText(name, workText, BlockSize);
    if (length <= 0 || length >= BlockSize) return NoPosition;
    if (!insertTypeAhead(0, workText, false)) return NoPosition;
    return at;
}

Position chooseCutBuffer(Position at, long count, int name) {
    (void)count;
    selectCutBuffer(name);
    return at;
}

Position setMark(Position at, long count, int name) {
    (void)count;
    if (name >= 'a' && name <= 'z')
        textstore::lines.marks[static_cast<size_t>(name - 'a')] = at;
    else
        showError("Marks must be from a to z");
    return at;
}

Position writeAndQuit(Position at, long count, int character) {
    (void)count;
    if (character != 'Z') return NoPosition;
    terminal::moveTo(screenRows() - 1, 0);
    terminal::clearToEndOfLine();
    char argument[1] = "";
    cmd_xit(at, at, CmdXit, 0, argument);
    return cursor;
}

bool buildKeywordCommand(const char* program, const char* word, char* out, int size) {
    char quoted[KeywordCommandSize];
    if (!quoteForShell(word, quoted, sizeof quoted)) {
        out[0] = '\0';
        return false;
    }
    int n = std::snprintf(out, static_cast<size_t>(size), "%s %s", program, quoted);
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

Position runKeywordProgram(const char* word, Position at, long count) {
    (void)count;
    char command[KeywordCommandSize];
    if (!buildKeywordCommand(options::state.keywordprg.data(), word, command, sizeof command)) {
        showError("The keyword program's command line is too long");
        return NoPosition;
    }
    terminal::moveTo(screenRows() - 1, 0);
    putString("---------------------------------------------------------");
    putChar('\n'); // with its carriage return on either path
    terminal::clearToEndOfLine();
    flushOutput();
    bool notice = search::state.wrapNotice;
    search::state.wrapNotice = false;
    leaveScreenState();
    if (runShellCommand(command) != 0 && !interruptPending) putString("<<< failed >>>\n");
    // Stopped by the break key: the interrupt's own prompt comes next, from the visual loop.
    if (interruptPending)
        enterScreenState(true);
    else
        pressReturnPrompt();
    host::switchToVisualMode();
    redraw(NoPosition);
    search::state.wrapNotice = notice;
    return at;
}
