// The line editing commands: append, insert, change, delete, yank, put, join, shifts, copy,
// move, undo, the printing commands, marks and "=".
#include "ex/commands.h"
#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The span of whole lines from the start of from's line to the start of the line after to's.
Position spanStart(Position from) {
    return makePosition(lineOf(from), 0);
}
Position spanEnd(Position to) {
    return makePosition(lineOf(to) + 1, 0);
}

// The cut-buffer name of delete, yank and put: the first character after an optional '"'.
int bufferName(const char* argument) {
    if (argument[0] == '"') argument++;
    return static_cast<unsigned char>(argument[0]);
}

bool canCutInto(int name) {
    return (name >= 'a' && name <= 'z') || (name >= 'A' && name <= 'Z') || name == '.';
}

// In visual mode the screen follows each command; the commands of a global leave it alone,
// and the visual loop paints it once when the whole global is done.
void redrawUnlessEx() {
    if (EditorMode != Ex && !inGlobalCommand()) redraw(cursor);
}

// Whether the output device moves to the next line by itself after the last column.
bool screenWrapsItself() {
    return options::state.pcbios != 0 || terminal::autoMargin();
}

void textInput(Position from, Position to, int code, int bang) {
    if (bang) options::state.autoindent = !options::state.autoindent;
    beginChange(false);
    // Changing every line first empties the text, which then still holds one empty line; that
    // line is dropped again once new lines have taken its place.
    bool emptied = false;
    if (code == CmdChange) {
        emptied = lineOf(from) == 1 && lineOf(to) >= textstore::blocks.lineCount;
        char noBuffer[] = "";
        cmd_delete(from, to, CmdDelete, 0, noBuffer);
    }
    LineNumber line = lineOf(from) + (code == CmdAppend ? 1 : 0);
    // The one empty line of an empty text stands for no text: the lines typed take its place.
    bool placeholder = code != CmdChange && (textstore::blocks.textFlags & EmptyText);
    LineNumber start = line;
    // The line read, of any length, with room for its newline and the NUL.
    static std::vector<char> lineRoom;
    bool refused = false;
    for (;;) {
        int length = readLongLine(0, lineRoom);
        if (length < 0) break;
        char* buffer = lineRoom.data();
        putChar('\n');
        if (std::strcmp(buffer, ".") == 0) break;
        // After a refused line the rest of the input is read up to its "." and dropped: none
        // of it is taken for commands.
        if (refused) continue;
        size_t used = std::strlen(buffer);
        if (lineRoom.size() < used + 2) lineRoom.resize(used + 2);
        buffer = lineRoom.data();
        buffer[used] = '\n';
        buffer[used + 1] = 0;
        insertText(makePosition(line, 0), buffer);
        if (textstore::lines.refused) {
            refused = true;
            giveBackChange(); // the lines put in before it go, and the lines "c" deleted return
            line = start;
            emptied = placeholder = false;
            continue;
        }
        line++;
    }
    LineNumber count = textstore::blocks.lineCount;
    if (placeholder && line > start) {
        LineNumber empty = start > 1 ? 1 : line;
        deleteText(makePosition(empty, 0), makePosition(empty + 1, 0));
        count = textstore::blocks.lineCount;
        if (cursor == NoPosition || lineOf(cursor) > count) cursor = makePosition(count, 0);
    }
    if (emptied && count > 1 && line > count - 1) {
        deleteText(makePosition(count, 0), makePosition(count + 1, 0));
        count = textstore::blocks.lineCount;
        if (cursor == NoPosition || lineOf(cursor) > count) cursor = makePosition(count, 0);
    }
    endChange();
    redrawUnlessEx();
}

// The indentation width of a line: blanks count one column, a tab runs to the next tab stop.
int indentWidth(const char* text, int& length) {
    int tab = options::state.tabstop.value > 0 ? options::state.tabstop.value : 1;
    int width = 0;
    length = 0;
    for (; text[length] == ' ' || text[length] == '\t'; length++)
        width = text[length] == ' ' ? width + 1 : (width / tab + 1) * tab;
    return width;
}

// Writes the shown form of one character and keeps the column count, breaking the line at the
// right margin unless the screen does that by itself.
void putShown(const char* shown, int& column, int width = -1) {
    putString(shown);
    column += width >= 0 ? width : static_cast<int>(std::strlen(shown));
    int screenWidth = options::state.columns.value;
    if (!screenWrapsItself() && screenWidth > 0 && column >= screenWidth) {
        putChar('\n');
        column -= screenWidth;
    }
}

} // namespace

TAMZO_EX_HANDLER(cmd_append) {
    (void)argument;
    textInput(from, to, code, bang);
}

TAMZO_EX_HANDLER(cmd_insert) {
    (void)argument;
    textInput(from, to, code, bang);
}

TAMZO_EX_HANDLER(cmd_change) {
    (void)argument;
    textInput(from, to, code, bang);
}

TAMZO_EX_HANDLER(cmd_delete) {
    (void)bang;
    Position start = spanStart(from);
    Position end = spanEnd(to);
    int name = bufferName(argument);
    if (name) {
        selectCutBuffer(name);
        if (!canCutInto(name)) {
            cutText(start, end); // reports the bad name; nothing is deleted
            return;
        }
    }
    cutText(start, end);
    if (code == CmdYank) return;
    beginChange(false);
    deleteText(start, end);
    if (end <= cursor)
        cursor = plusLines(cursor, -(lineOf(end) - lineOf(start)));
    else if (cursor > start)
        cursor = start;
    // A span that ended the text leaves its start past the last line.
    LineNumber count = textstore::blocks.lineCount;
    if (lineOf(cursor) > count) cursor = makePosition(count > 0 ? count : 1, 0);
    endChange();
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_yank) {
    cmd_delete(from, to, code, bang, argument);
}

TAMZO_EX_HANDLER(cmd_put) {
    (void)to;
    (void)code;
    (void)bang;
    int name = bufferName(argument);
    if (name) selectCutBuffer(name);
    beginChange(false);
    Position at = lineOf(from) == 0 ? pasteText(makePosition(1, 0), false, false)
                                    : pasteText(from, true, false);
    if (isSet(at)) cursor = at;
    endChange();
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_join) {
    (void)code;
    (void)argument;
    LineNumber first = lineOf(from);
    LineNumber last = lineOf(to);
    if (first >= textstore::blocks.lineCount) {
        showError("Nothing to join with this line");
        return;
    }
    if (first == last) last++;
    std::string result = fetchLine(first);
    for (LineNumber line = first + 1; line <= last; line++) {
        const char* text = fetchLine(line);
        while (*text == ' ' || *text == '\t') text++;
        if (!bang && !result.empty()) {
            char end = result.back();
            result.append((end == '.' || end == '?' || end == '!') ? 2 : 1, ' ');
        }
        result += text;
    }
    // The joined line replaces the lines first..last, and no mark stays on any of them. The
    // lines after the first go as whole lines, so that their marks (and the marks of a global's
    // walk) go with them, an empty last line's too; then the first line becomes the joined one.
    // Its own line end stays: replacing it too would, when the lines joined are the whole text,
    // first empty the text (which leaves one empty line) and add a line.
    Column firstLength = lineLength(first);
    beginChange(false);
    for (Position& mark : textstore::lines.marks)
        if (lineOf(mark) == first) mark = NoPosition;
    deleteText(makePosition(first + 1, 0), makePosition(last + 1, 0));
    if (!textstore::lines.refused)
        changeText(makePosition(first, 0), makePosition(first, firstLength), result.c_str());
    if (textstore::lines.refused) giveBackChange();
    endChange();
    textstore::lines.reportCount = last - first;
    textstore::lines.reportLabel = "joined";
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_shift) {
    (void)argument;
    int shift = options::state.shiftwidth.value;
    int tab = options::state.tabstop.value > 0 ? options::state.tabstop.value : 1;
    LineNumber first = lineOf(from);
    LineNumber last = lineOf(to);
    std::string indent;
    beginChange(false);
    for (LineNumber line = first; line <= last; line++) {
        const char* text = fetchLine(line);
        if (!text[0] && !bang) continue;
        int oldLength;
        int oldWidth = indentWidth(text, oldLength);
        int newWidth =
            code == CmdShiftRight ? oldWidth + shift : (oldWidth > shift ? oldWidth - shift : 0);
        if (newWidth == oldWidth) continue;
        int width = 0;
        indent.clear();
        if (options::state.autotab)
            for (; width + tab <= newWidth; width += tab) indent += '\t';
        for (; width < newWidth; width++) indent += ' ';
        changeText(makePosition(line, 0), makePosition(line, oldLength), indent.c_str());
        if (textstore::lines.refused) {
            giveBackChange(); // the lines shifted before it are shifted back
            break;
        }
    }
    endChange();
    textstore::lines.reportCount = last - first + 1;
    textstore::lines.reportLabel = code == CmdShiftRight ? ">ed" : "<ed";
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_copy) {
    (void)bang;
    LineNumber destination = 0;
    if (std::strcmp(argument, "0") != 0) {
        Position mark = cursor;
        const char* after = parse_address(argument, mark);
        if (after == argument || mark == NoPosition) {
            showError("invalid destination address");
            return;
        }
        destination = lineOf(mark);
    }
    Position start = spanStart(from);
    Position end = spanEnd(to);
    Position at = makePosition(destination + 1, 0);
    if (code == CmdMove && at >= start && at < end) {
        showError("invalid destination address");
        return;
    }
    LineNumber count = lineOf(end) - lineOf(start);
    beginChange(false);
    textstore::cuts.selected = 0;
    cutText(start, end);
    // A cut the temporary folder has no room for has said so: nothing is pasted.
    bool cutKept = textstore::cuts.numbered[0].held;
    // The copy is pasted first and the lines of a move are deleted only once it stands: a
    // paste that the text store refuses (a full folder) then leaves the text as it was.
    if (!cutKept || !isSet(pasteText(at, false, false))) {
        giveBackChange();
        endChange();
        textstore::lines.reportCount = -1; // a global walk stops here too
        return;
    }
    if (code == CmdMove) {
        LineNumber length = lineOf(end) - lineOf(start);
        if (at < start) {
            deleteText(plusLines(start, length), plusLines(end, length));
        } else {
            deleteText(start, end);
            at = plusLines(at, -length);
        }
        // The lines the folder has no room to take away stay: the copy goes too, and the text
        // is as it was.
        if (textstore::lines.refused) {
            giveBackChange();
            endChange();
            textstore::lines.reportCount = -1; // a global walk stops here too
            return;
        }
    }
    LineNumber lastInserted = lineOf(at) + count - 1;
    if (lastInserted > textstore::blocks.lineCount) lastInserted = textstore::blocks.lineCount;
    cursor = makePosition(lastInserted, 0);
    endChange();
    textstore::lines.reportLabel = code == CmdMove ? "moved" : "copied";
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_move) {
    cmd_copy(from, to, code, bang, argument);
}

TAMZO_EX_HANDLER(cmd_undo) {
    (void)from;
    (void)to;
    (void)code;
    (void)bang;
    (void)argument;
    // A refusal (nothing more to undo or redo) rings the bell, which ends a script.
    bool moved = code == CmdRedo ? redoChange() : undoChange();
    if (!moved) bell();
    redrawUnlessEx();
}

TAMZO_EX_HANDLER(cmd_print) {
    (void)bang;
    (void)argument;
    bool list = code == CmdList;
    int tab = options::state.tabstop.value > 0 ? options::state.tabstop.value : 1;
    for (LineNumber line = lineOf(from); line <= lineOf(to); line++) {
        int column = 0;
        if (code == CmdNumber) {
            char number[24];
            std::snprintf(number, sizeof number, "%6ld  ", static_cast<long>(line));
            putString(number);
            column = 8;
        }
        const char* text = fetchLine(line);
        for (; *text; text++) {
            unsigned char c = static_cast<unsigned char>(*text);
            char shown[8];
            if (c == '\t' && !list) {
                int blanks = tab - column % tab;
                for (int i = 0; i < blanks; i++) putShown(" ", column);
                continue;
            }
            if (c >= 0x80 && options::state.utf8) {
                // A whole character goes out as it is; a byte that starts none is escaped by
                // "list".
                int n;
                char32_t point = characters::decode(text, 0, true, &n);
                if (n > 1) {
                    int w = characters::width(point);
                    std::memcpy(shown, text, static_cast<size_t>(n));
                    shown[n] = '\0';
                    putShown(shown, column, w < 0 ? 1 : w);
                    text += n - 1;
                    continue;
                }
            }
            if ((c >= 1 && c <= 31) || c == 127)
                std::snprintf(shown, sizeof shown, "^%c", c ^ 0x40);
            else if (list && c >= 128)
                std::snprintf(shown, sizeof shown, "\\%03o", c);
            else
                std::snprintf(shown, sizeof shown, "%c", c);
            putShown(shown, column);
        }
        if (list) putChar('$');
        putChar('\n');
        flushOutput();
    }
}

TAMZO_EX_HANDLER(cmd_line_number) {
    (void)code;
    (void)bang;
    (void)argument;
    long first = lineOf(from);
    long last = lineOf(to);
    if (first == last)
        showMessage("%ld", first);
    else
        showMessage("range \"%ld,%ld\" contains %ld lines", first, last, last - first + 1);
}

TAMZO_EX_HANDLER(cmd_mark) {
    (void)from;
    (void)code;
    (void)bang;
    const char* name = argument[0] == '"' ? argument + 1 : argument;
    if (name[0] < 'a' || name[0] > 'z' || name[1]) {
        showError("Invalid mark name");
        return;
    }
    textstore::lines.marks[name[0] - 'a'] = to;
}
