// The operators of visual mode: d, y, <, >, &, the filters ! and =, and the line forms D
// and Y (through the loop). Each is called with the ordered, adjusted range.
#include "visual/operators.h"

#include "ex/commands.h"
#include "screen/messages.h"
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
    if (from >= to) return 0;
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

// Filtering lines through a program waits for the filter service; until then the operators
// say so and change nothing.
Position filterOperator(Position from, Position to) {
    (void)from;
    (void)to;
    showMessage("Filtering through a command is not available in this version");
    return 0;
}

Position reformatOperator(Position from, Position to) {
    (void)from;
    (void)to;
    showMessage("Reformatting through equalprg is not available in this version");
    return 0;
}

// The operator menu acts on a selection; selections are not part of this version.
Position operatorMenu(Position from, Position to) {
    (void)from;
    (void)to;
    return 0;
}
