// Selections (full configuration) and the operator menu of the backslash key.
//
// The selection runs from a fixed mark (visual::state.selectionMark, 0 = none) to wherever the
// cursor is, in either order; visual::state.selectionKind is 0 for characters ("v") and 1 for
// whole lines ("V"). The operator menu itself is the backslash operator (operatorMenu in
// visual/operators.h) and exists in both configurations.
#pragma once

#include "visual/visual.h"

#include <array>

namespace selections {

constexpr int MenuRows = 11;
constexpr int MenuTextWidth = 20;
constexpr int MenuMarkerWidth = 3;

// The menu's rows, in order; the second character of rows 1-10 is the key that chooses it.
extern const std::array<const char*, MenuRows> menuText;

struct State {
    int menuRow; // the row the operator menu opens on next time
};

extern State state;

// Back to the start-up state (tests): the menu opens on row 0, no selection.
void resetForTests();

// Where the menu goes for a cursor at the screen row (-1 when its line is not on the screen)
// and the screen column: the first row and the left column.
struct MenuPlace {
    int row;
    int column;
};
MenuPlace menuPlacement(int cursorRow, bool roomBelow, int cursorColumn, int rows, int columns);

// The remembered row after a choice.
int nextMenuRow(int chosen);

#ifndef TAMZO_REDUCED
bool active();
// Starts a selection of the kind at the position, or ends the active one ("v" and "V").
void toggle(Position at, int key);
// Ends the selection and its highlight.
void end();
// Keeps the highlight on the text from the mark to the position; also puts it back after a
// complete repaint has dropped it.
void show(Position at);
// Control-O y, d and the backslash key of text entry on the selection between the mark and
// the typing position at. Returns the new typing position, or 0 when nothing was done (the
// bell has rung).
Position actInTextEntry(int key, Position at);
#endif

} // namespace selections
