// The operators of visual mode: d, y, <, >, &, the filters ! and =, and the line forms D
// and Y (through the loop). Each is called with the ordered, adjusted range.
#include "visual/operators.h"

#include "ex/commands.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/filters.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

namespace {

// The last line of a line-wise range: to is column 0 of the line after it.
Position lastLineOf(Position from, Position to) {
    LineNumber last = lineOf(to) - (columnOf(to) == 0 ? 1 : 0);
    if (last < lineOf(from)) last = lineOf(from);
    return makePosition(last, 0);
}

} // namespace

Position deleteOperator(Position from, Position to) {
    if (from >= to) return NoPosition;
    beginChange(false);
    cutText(from, to);
    deleteText(from, to);
    endChange();
    return from;
}

Position yankOperator(Position from, Position to) {
    cutText(from, to);
    return from;
}

Position shiftLeftOperator(Position from, Position to) {
    char argument[1] = "";
    cmd_shift(lineStart(from), lastLineOf(from, to), CmdShiftLeft, 0, argument);
    return from;
}

Position shiftRightOperator(Position from, Position to) {
    char argument[1] = "";
    cmd_shift(lineStart(from), lastLineOf(from, to), CmdShiftRight, 0, argument);
    return from;
}

Position substituteAgainOperator(Position from, Position to) {
    char argument[1] = "";
    cmd_substitute(lineStart(from), lastLineOf(from, to), CmdAgain, 1, argument);
    return cursor;
}

// The command line of "!": up to 150 bytes and the NUL.
constexpr int FilterCommandSize = 151;

// "!": the lines go through the command the user types, which runs as typed; its output
// replaces them. The screen is repainted afterwards, also when the line was cancelled: the
// prompt took the bottom row and the command may have written to the terminal.
Position filterOperator(Position from, Position to) {
    static char command[FilterCommandSize];
    if (readCommandLine('!', command, FilterCommandSize) > 0)
        filterLines(lineStart(from), lastLineOf(from, to), command, true);
    redraw(NoPosition);
    return from;
}

// "=": the same through the program the equalprg option names.
Position reformatOperator(Position from, Position to) {
    filterLines(lineStart(from), lastLineOf(from, to), options::state.equalprg.data(), true);
    redraw(NoPosition);
    return from;
}

// The operator menu (backslash) lives with the selections, in visual/selections.cpp.
