// Selections and the operator menu: "v" and "V" mark text from a fixed mark to the cursor, an
// operator then acts on the marked text at once; the backslash key opens a pop-up menu of
// operations on the marked text or on the range of a following movement.
#include "visual/selections.h"

#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"
#include "visual/operators.h"

#include <algorithm>
#include <cstring>

namespace selections {

const std::array<const char*, MenuRows> menuText = {
    "ESC cancel!         ", " d  delete (cut)    ", " y  yank (copy)     ", " p  paste after     ",
    " P  paste before    ", " >  more indented   ", " <  less indented   ", " =  reformat        ",
    " !  external filter ", " ZZ save & exit     ", " u  undo previous   ",
};

State state{};

void resetForTests() {
    state = State{};
#ifndef TAMZO_REDUCED
    visual::state.selectionMark = NoPosition;
    visual::state.selectionKind = 0;
    redrawing::setSelection(NoPosition, NoPosition, false);
#endif
}

MenuPlace menuPlacement(int cursorRow, bool roomBelow, int cursorColumn, int rows, int columns) {
    MenuPlace place{};
    place.column = std::max(0, cursorColumn - 11);
    if (columns < cursorColumn + 14) place.column = std::max(0, columns - 25);
    if (cursorRow < 0)
        place.row = 0;
    else
        place.row = roomBelow ? cursorRow + 1 : cursorRow - 11;
    // The menu stays above the bottom line when the screen has room for it.
    if (place.row + MenuRows > rows - 1) place.row = rows - 1 - MenuRows;
    if (place.row < 0) place.row = 0;
    return place;
}

int nextMenuRow(int chosen) {
    switch (chosen) {
    case 1:
    case 2:
    case 3:
    case 9:
        return 3;
    case 4:
    case 5:
    case 6:
    case 7:
        return chosen;
    case 10:
        return 9;
    default:
        return 0;
    }
}

} // namespace selections

namespace {

constexpr int Escape = 0x1b;
constexpr int NumberWidth = 8; // the "number" option's "%6ld |" in front of each line

void popupOn() {
    if (options::state.pcbios)
        console::setCurrentRole(RolePopup);
    else
        terminal::standoutOn(); // the popup role is the standout string on this path
}

void popupOff() {
    if (options::state.pcbios)
        console::setCurrentRole(RoleNormal);
    else
        terminal::standoutOff();
}

// One row of the menu: its marker and its text, cut at the right edge of the screen.
void drawMenuRow(const selections::MenuPlace& place, int row, bool current) {
    using selections::MenuMarkerWidth;
    using selections::MenuTextWidth;
    int screenRow = place.row + row;
    if (screenRow >= screenRows()) return;
    int room = screenColumns() - place.column;
    if (room <= 0) return;
    char text[MenuMarkerWidth + MenuTextWidth + 1];
    std::memcpy(text, current ? "-->" : "   ", MenuMarkerWidth);
    std::memcpy(text + MenuMarkerWidth, selections::menuText[static_cast<size_t>(row)],
                MenuTextWidth);
    int length = std::min(room, MenuMarkerWidth + MenuTextWidth);
    text[length] = '\0';
    terminal::moveTo(screenRow, place.column);
    popupOn();
    putString(text);
    popupOff();
}

void placeMenuCursor(const selections::MenuPlace& place, int row) {
    int screenRow = std::min(place.row + row, screenRows() - 1);
    int column = std::min(place.column + 4, screenColumns() - 1);
    terminal::moveTo(screenRow, column);
}

// Where the menu opens for the cursor's place on the screen.
selections::MenuPlace placeMenu() {
    const auto& view = redrawing::state;
    LineNumber top = view.topLine > 0 ? view.topLine : 1;
    LineNumber lastOnWindow = top + (screenRows() - 2);
    LineNumber line = lineOf(cursor);
    int row = -1;
    bool roomBelow = false;
    int column = 0;
    if (line >= 1 && line <= textstore::blocks.lineCount) {
        column = screenColumn(cursor, fetchLine(line), false) - view.offset;
        if (column < 0) column = 0;
        if (options::state.number) column += NumberWidth;
    }
    if (line >= top && line <= lastOnWindow) {
        row = static_cast<int>(line - top);
        roomBelow = line + 12 <= lastOnWindow;
    }
    return selections::menuPlacement(row, roomBelow, column, screenRows(), screenColumns());
}

// The row a key chooses at once: the second character of rows 1-10; -1 for none.
int rowOfKey(int key) {
    for (int row = 1; row < selections::MenuRows; row++)
        if (selections::menuText[static_cast<size_t>(row)][1] == key) return row;
    return -1;
}

// Reads keys until a row is chosen.
int chooseRow(const selections::MenuPlace& place) {
    int current = selections::state.menuRow;
    if (current < 0 || current >= selections::MenuRows) current = 0;
    for (int row = 0; row < selections::MenuRows; row++) drawMenuRow(place, row, row == current);
    for (;;) {
        placeMenuCursor(place, current);
        int key = getKey(KeyMenu);
        if (key == '\\' || key == '\r' || key == '\n') return current;
        if (key == Escape) return 0;
        int previous = current;
        if (key == 'j') {
            if (current < selections::MenuRows - 1) current++;
        } else if (key == 'k') {
            if (current > 0) current--;
        } else {
            int chosen = rowOfKey(key);
            if (chosen > 0) return chosen;
        }
        drawMenuRow(place, previous, false);
        drawMenuRow(place, current, true);
    }
}

// "ZZ" from the menu waits for a confirmation: the backslash key, "Z" or Enter; Escape cancels.
bool confirmed() {
    for (;;) {
        int key = getKey(KeyMenu);
        if (key == '\\' || key == 'Z' || key == '\r' || key == '\n') return true;
        if (key == Escape) return false;
    }
}

// Puts the current cut buffer in front of the position; a position past the last line puts
// after the last line's text.
Position putBefore(Position at) {
    LineNumber last = textstore::blocks.lineCount;
    if (last >= 1 && lineOf(at) > last) {
        int length = lineLength(last);
        return putCutBuffer(makePosition(last, length > 0 ? length - 1 : 0), 0, 'p', 0);
    }
    return putCutBuffer(at, 0, 'P', 0);
}

} // namespace

Position operatorMenu(Position from, Position to) {
    selections::MenuPlace place = placeMenu();
    int chosen = chooseRow(place);
    Position result = cursor;
    switch (chosen) {
    case 1:
        result = deleteOperator(from, to);
        break;
    case 2:
        result = yankOperator(from, to);
        break;
    case 3:
        result = putBefore(to);
        break;
    case 4:
        result = putBefore(from);
        break;
    case 5:
        result = shiftRightOperator(from, to);
        break;
    case 6:
        result = shiftLeftOperator(from, to);
        break;
    case 7:
        result = reformatOperator(from, to);
        break;
    case 8:
        result = filterOperator(from, to);
        break;
    case 9:
        if (confirmed()) result = writeAndQuit(cursor, 0, 'Z');
        break;
    case 10:
        result = undoCommand(cursor, 0, 'u', 0);
        break;
    default:
        break;
    }
    selections::state.menuRow = selections::nextMenuRow(chosen);
    // The menu covered text that no change recorded: repaint unless the editor is leaving.
    if (EditorMode == Visual || EditorMode == VisualColon) redraw(NoPosition);
    return result;
}

#ifndef TAMZO_REDUCED

namespace selections {

bool active() {
    return visual::state.selectionMark != NoPosition;
}

void end() {
    visual::state.selectionMark = NoPosition;
    redrawing::setSelection(NoPosition, NoPosition, false);
}

void show(Position at) {
    if (!active()) return;
    Position mark = visual::state.selectionMark;
    bool lines = visual::state.selectionKind == 1;
    const auto& view = redrawing::state;
    if (view.selectionStart == std::min(mark, at) && view.selectionEnd == std::max(mark, at) &&
        view.selectionLines == lines)
        return;
    redrawing::setSelection(mark, at, lines);
}

void toggle(Position at, int key) {
    if (active()) {
        end();
        return;
    }
    visual::state.selectionMark = at;
    visual::state.selectionKind = key == 'V' ? 1 : 0;
    show(at);
}

Position actInTextEntry(int key, Position at) {
    if (!active()) {
        showError("You must mark the text first");
        bell();
        return NoPosition;
    }
    Position from = std::min(visual::state.selectionMark, at);
    Position to = std::max(visual::state.selectionMark, at);
    if (visual::state.selectionKind == 1) {
        from = lineStart(from);
        to = makePosition(lineOf(to), lineLength(lineOf(to)));
    }
    // The far character (all its bytes), or the line break after the line's text, belongs to
    // the range.
    const char* text = fetchLine(lineOf(to));
    if (columnOf(to) < static_cast<Column>(std::strlen(text)))
        to = makePosition(lineOf(to), characters::next(text, static_cast<int>(columnOf(to)),
                                                       options::utf8Text()));
    else
        to = byteAfter(to);
    if (columnOf(to) > lineLength(lineOf(to))) to = makePosition(lineOf(to) + 1, 0);
    end();
    Position result = NoPosition;
    if (key == 'y')
        result = yankOperator(from, to);
    else if (key == 'd')
        result = deleteOperator(from, to);
    else
        result = operatorMenu(from, to);
    if (result == NoPosition) bell();
    return result;
}

} // namespace selections

// "v" and "V": start a selection at the cursor or end the active one; the cursor stays.
Position selectionKey(Position at, long count, int key, int pendingOperator) {
    (void)count;
    (void)pendingOperator;
    selections::toggle(at, key);
    return at;
}

#endif
