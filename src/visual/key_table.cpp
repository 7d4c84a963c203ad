// The visual key table: one row per key code 0-127, indexed by the code. A row names the
// command's handler, the argument kind the loop calls it with (and, for a following
// character, the key-map context it is read in) and the flags that say how its result is used.
#include "visual/movements.h"
#include "visual/operators.h"
#include "visual/text_entry.h"
#include "visual/visual.h"

#include "screen/keys.h"

namespace visual {

namespace {

// Flags, abbreviated as in the documentation of the table.
constexpr int M = Motion;
// Carried by the quote row and the digits 0 to 9, keys that name a buffer or build a count and may
// therefore come between an operator and its movement, as the 3 does in d3w. The 0 row alone pairs
// it with M: 0 is the movement to column 0 until a count has begun and a digit from then on, so in
// d10w it belongs to the count.
constexpr int A = AfterOperator;
constexpr int F = FrontOfLine;
// Counts the character at the returned position into an operator's range. Handler and flag have to
// agree: under an operator moveRight takes one step fewer and wordForward returns the byte before
// the next word. For dw at the start of "foo bar" the next word is at column 4, the handler
// returns 3 and the range is columns 0 to 3. Without the flag on l, space, w or W the range would
// end a character short. b and h go without it, so the character under the cursor stays out of
// their range.
constexpr int I = Inclusive;
constexpr int L = LineMode;
// Carried by j, k, ^N and ^P but not by ^J, although all of them run moveLines. That handler
// returns the column the cursor has now and remembers none, so holding a column across a shorter
// line depends on this flag and not on the handler.
constexpr int K = KeepColumn;
// Asks for the place a command started from to be kept as the previous context mark, which
// markPosition reads for '' and ``. The handlers in movements.cpp do not write that mark
// themselves, so a new long jump without P would leave `` pointing at an older place. The two mark
// rows carry it too, which lets a repeated `` go back and forth between two places.
constexpr int P = SetContextMark;
// A row without T can still alter the text: u, ^R, U and ! do not carry it, and : and @ run
// whatever they are given. So the flag cannot serve as a test for commands that leave the text as
// it is.
constexpr int T = ChangesText;
#ifndef TAMZO_REDUCED
// Marks the keys that work while a selection is active. Each row with M carries it except _, which
// exists as the range of doubled operators. Among the operators c, d and y have it, while C, D, S
// and Y, which choose their own range, do not. A new movement needs it to be able to extend a
// selection.
constexpr int S = InSelection;
// The selection keys start or end a selection; the reduced configuration has none.
#define SELECTION_ROW(flags, description)                                                          \
    { {.cursor = selectionKey}, ArgCursor, 0, flags, description }
#else
// With the value 0 the flag drops out of each row that names it: M | S is then just M, and the
// rows of ^L and \, which have S alone, end up with no flags. The table can so be written once for
// both configurations.
constexpr int S = 0;
// Drops both arguments and yields the same empty entry as the keys that ring the bell. The entry
// has to remain, because the table is indexed by key code: without one for V, the row of W and all
// those after it would move down a place and answer to the wrong keys.
#define SELECTION_ROW(flags, description)                                                          \
    {}
#endif

// Key-map contexts of a following character, in the high four bits of the argument byte.
constexpr int ReplaceChar = 1 << 4;
// Used by the quote and @ rows, which both read a buffer name. The contexts are consecutive
// numbers and not separate bits, so a row can name just one: 1 << 4 combined with 2 << 4 gives 3
// << 4, which is the mark context.
constexpr int CutBufferName = 2 << 4;
// Shared by ', ` and m. The argument kind sits in the low four bits beside it; a kind of 16 or
// more would run into these bits and change the context.
constexpr int MarkName = 3 << 4;
// Used by f, F, t and T. Z and z also read a following character but name no context, so
// rowContext gives 0 for them.
constexpr int TargetChar = 4 << 4;

} // namespace

// clang-format off
const std::array<VisualKeyEntry, KeyTableSize> keyTable = {{
    /* ^@    */ {},                                                       // rings the bell
    /* ^A    */ {{.keyword = searchWord}, ArgKeyword, 0, M | P | S, "search forward for the word under the cursor"},
    /* ^B    */ {{.cursor = scrollPage}, ArgCursor, 0, F | S, "scroll back a page"},
    /* ^C    */ {},                                                       // rings the bell
    /* ^D    */ {{.cursor = scrollHalf}, ArgCursor, 0, K | S, "scroll down half a screen"},
    /* ^E    */ {{.cursor = scrollLine}, ArgCursor, 0, K | S, "scroll down a line"},
    /* ^F    */ {{.cursor = scrollPage}, ArgCursor, 0, F | S, "scroll forward a page"},
    /* ^G    */ {{.none = showFileStatus}, ArgNone, 0, 0, "show the file status"},
    /* ^H    */ {{.cursor = moveLeft}, ArgCursor, 0, M | S, "left"},
    /* ^I    */ {},                                                       // rings the bell
    /* ^J    */ {{.cursor = moveLines}, ArgCursor, 0, M | I | L | S, "down a line"},
    /* ^K    */ {},                                                       // rings the bell
    /* ^L    */ {{.none = redrawScreen}, ArgNone, 0, S, "redraw the screen"},
    /* ^M    */ {{.cursor = moveLines}, ArgCursor, 0, M | F | I | L | S, "down a line, to its first non-blank"},
    /* ^N    */ {{.cursor = moveLines}, ArgCursor, 0, M | I | L | K | S, "down a line"},
    /* ^O    */ {},                                                       // rings the bell
    /* ^P    */ {{.cursor = moveLines}, ArgCursor, 0, M | I | L | K | S, "up a line"},
    /* ^Q    */ {},                                                       // rings the bell
    /* ^R    */ {{.cursor = undoCommand}, ArgCursor, 0, 0, "redo: go forward again over an undo"},
    /* ^S    */ {},                                                       // rings the bell
    /* ^T    */ {{.cursor = popTagPlace}, ArgCursor, 0, 0, "go back to where the last tag jump started"},
    /* ^U    */ {{.cursor = scrollHalf}, ArgCursor, 0, K | S, "scroll up half a screen"},
    /* ^V    */ {},                                                       // rings the bell
    /* ^W    */ {},                                                       // rings the bell
    /* ^X    */ {{.cursor = moveToWindowColumn}, ArgCursor, 0, M | P | S, "to a column counted from the window's left edge"},
    /* ^Y    */ {{.cursor = scrollLine}, ArgCursor, 0, K | S, "scroll up a line"},
    /* ^Z    */ {{.none = suspendCommand}, ArgNone, 0, 0, "suspend the editor: back to the shell, fg continues it"},
    /* Esc   */ {},                                                       // rings the bell
    /* ^\    */ {},                                                       // rings the bell
    /* ^]    */ {{.keyword = lookUpTag}, ArgKeyword, 0, 0, "look up the tag under the cursor"},
    /* ^^    */ {{.cursor = editAlternate}, ArgCursor, 0, 0, "edit the alternate file"},
    /* ^_    */ {},                                                       // rings the bell
    /* space */ {{.cursor = moveRight}, ArgCursor, 0, M | I | S, "right"},
    /* !     */ {{.op = filterOperator}, ArgOperator, 0, F | I | L | S, "filter through a command (operator)"},
    /* "     */ {{.nextChar = chooseCutBuffer}, ArgNextChar | CutBufferName, 0, A | S, "choose the cut buffer for the next command"},
    /* #     */ {{.keyword = changeNumber}, ArgKeyword, 0, T, "increment, decrement or set the number under the cursor"},
    /* $     */ {{.cursor = moveToEndOfLine}, ArgCursor, 0, M | I | S, "end of line"},
    /* %     */ {{.cursor = matchBracket}, ArgCursor, 0, M | I | S, "matching bracket, or percentage of the file with a count"},
    /* &     */ {{.op = substituteAgainOperator}, ArgOperator, 0, I | L | K | T, "repeat the last substitution on the current lines"},
    /* '     */ {{.nextChar = moveToMarkLine}, ArgNextChar | MarkName, 0, M | F | I | L | P | S, "to a mark's line"},
    /* (     */ {{.cursor = moveSentence}, ArgCursor, 0, M | S, "back a sentence"},
    /* )     */ {{.cursor = moveSentence}, ArgCursor, 0, M | S, "forward a sentence"},
    /* *     */ {{.cursor = nextError}, ArgCursor, 0, P, "go to the next error of the error list"},
    /* +     */ {{.cursor = moveLines}, ArgCursor, 0, M | F | I | L | S, "down a line, to its first non-blank"},
    /* ,     */ {{.cursor = repeatCharSearch}, ArgCursor, 0, M | I | S, "repeat the last f/F/t/T the other way"},
    /* -     */ {{.cursor = moveLines}, ArgCursor, 0, M | F | I | L | S, "up a line, to its first non-blank"},
    /* .     */ {},                                                       // "." has no row of its own: the loop replays the remembered command
    /* /     */ {{.textLine = searchLine}, ArgTextLine, 0, M | P | S, "search forward"},
    /* 0     */ {{}, ArgZero, 0, M | A | S, "column 0, or a count digit"},
    /* 1     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 2     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 3     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 4     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 5     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 6     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 7     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 8     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* 9     */ {{}, ArgDigit, 0, A | S, "count digit"},
    /* :     */ {{.textLine = runExLine}, ArgTextLine, 0, 0, "one ex command line"},
    /* ;     */ {{.cursor = repeatCharSearch}, ArgCursor, 0, M | I | S, "repeat the last f/F/t/T"},
    /* <     */ {{.op = shiftLeftOperator}, ArgOperator, 0, F | I | L | T | S, "shift left (operator)"},
    /* =     */ {{.op = reformatOperator}, ArgOperator, 0, F | I | L | T | S, "reformat through the equalprg program (operator)"},
    /* >     */ {{.op = shiftRightOperator}, ArgOperator, 0, F | I | L | T | S, "shift right (operator)"},
    /* ?     */ {{.textLine = searchLine}, ArgTextLine, 0, M | P | S, "search backward"},
    /* @     */ {{.nextChar = executeCutBuffer}, ArgNextChar | CutBufferName, 0, 0, "execute a cut buffer as keystrokes"},
    /* A     */ {{.cursor = appendAtEnd}, ArgCursor, 0, T, "append at the end of the line"},
    /* B     */ {{.cursor = wordBackward}, ArgCursor, 0, M | S, "back a blank-delimited word"},
    /* C     */ {{.op = changeOperator}, ArgToEndOfLine, 0, T, "change to the end of the line"},
    /* D     */ {{.op = deleteOperator}, ArgToEndOfLine, 0, T, "delete to the end of the line"},
    /* E     */ {{.cursor = wordEnd}, ArgCursor, 0, M | I | S, "to the end of a blank-delimited word"},
    /* F     */ {{.nextChar = findBackward}, ArgNextChar | TargetChar, 0, M | I | S, "back to a character"},
    /* G     */ {{.cursor = moveLines}, ArgCursor, 0, M | F | I | L | P | S, "to a line (default the last)"},
    /* H     */ {{.cursor = moveToScreenLine}, ArgCursor, 0, M | F | I | L | S, "to the top line of the screen"},
    /* I     */ {{.cursor = insertAtFront}, ArgCursor, 0, T, "insert before the first non-blank"},
    /* J     */ {{.cursor = joinLines}, ArgCursor, 0, T, "join lines"},
    /* K     */ {{.keyword = runKeywordProgram}, ArgKeyword, 0, 0, "run the keyword program on the word under the cursor"},
    /* L     */ {{.cursor = moveToScreenLine}, ArgCursor, 0, M | F | I | L | S, "to the bottom line of the screen"},
    /* M     */ {{.cursor = moveToScreenLine}, ArgCursor, 0, M | F | I | L | S, "to the middle line of the screen"},
    /* N     */ {{.cursor = repeatSearch}, ArgCursor, 0, M | P | S, "repeat the last search the other way"},
    /* O     */ {{.cursor = openAbove}, ArgCursor, 0, T, "open a line above"},
    /* P     */ {{.cursor = putCutBuffer}, ArgCursor, 0, T, "put before"},
    /* Q     */ {{.none = enterExMode}, ArgNone, 0, 0, "leave visual mode for ex mode"},
    /* R     */ {{.cursor = overtype}, ArgCursor, 0, T, "overtype"},
    /* S     */ {{.op = changeOperator}, ArgOperator, 0, T, "change whole lines"},
    /* T     */ {{.nextChar = tillBackward}, ArgNextChar | TargetChar, 0, M | I | S, "back to just after a character"},
    /* U     */ {{.cursor = restoreLine}, ArgCursor, 0, F, "restore the current line"},
    /* V     */ SELECTION_ROW(I | L | S, "start or end a line selection"),
    /* W     */ {{.cursor = wordForward}, ArgCursor, 0, M | I | S, "forward a blank-delimited word"},
    /* X     */ {{.cursor = deleteCharactersBefore}, ArgCursor, 0, T, "delete characters before the cursor"},
    /* Y     */ {{.op = yankOperator}, ArgOperator, 0, K, "yank whole lines"},
    /* Z     */ {{.nextChar = writeAndQuit}, ArgNextChar, 0, 0, "\"ZZ\": write and quit"},
    /* [     */ {{.cursor = moveSection}, ArgCursor, 0, M | L | P | S, "\"[[\": back a section"},
    /* \     */ {{.op = operatorMenu}, ArgOperator, 0, S, "the operator menu (operator)"},
    /* ]     */ {{.cursor = moveSection}, ArgCursor, 0, M | L | P | S, "\"]]\": forward a section"},
    /* ^     */ {{.cursor = moveToFirstNonBlank}, ArgCursor, 0, M | S, "first non-blank"},
    /* _     */ {{.cursor = moveLines}, ArgCursor, 0, M | F | I | L, "the current line (range of doubled operators)"},
    /* `     */ {{.nextChar = moveToMark}, ArgNextChar | MarkName, 0, M | P | S, "to a mark"},
    /* a     */ {{.cursor = appendAfter}, ArgCursor, 0, T, "append after the cursor"},
    /* b     */ {{.cursor = wordBackward}, ArgCursor, 0, M | S, "back a word"},
    /* c     */ {{.op = changeOperator}, ArgOperator, 0, T | S, "change (operator)"},
    /* d     */ {{.op = deleteOperator}, ArgOperator, 0, T | S, "delete (operator)"},
    /* e     */ {{.cursor = wordEnd}, ArgCursor, 0, M | I | S, "to the end of a word"},
    /* f     */ {{.nextChar = findForward}, ArgNextChar | TargetChar, 0, M | I | S, "forward to a character"},
    /* g     */ {},                                                       // rings the bell
    /* h     */ {{.cursor = moveLeft}, ArgCursor, 0, M | S, "left"},
    /* i     */ {{.cursor = insertBefore}, ArgCursor, 0, T, "insert before the cursor"},
    /* j     */ {{.cursor = moveLines}, ArgCursor, 0, M | I | L | K | S, "down a line"},
    /* k     */ {{.cursor = moveLines}, ArgCursor, 0, M | I | L | K | S, "up a line"},
    /* l     */ {{.cursor = moveRight}, ArgCursor, 0, M | I | S, "right"},
    /* m     */ {{.nextChar = setMark}, ArgNextChar | MarkName, 0, 0, "set a mark"},
    /* n     */ {{.cursor = repeatSearch}, ArgCursor, 0, M | P | S, "repeat the last search"},
    /* o     */ {{.cursor = openBelow}, ArgCursor, 0, T, "open a line below"},
    /* p     */ {{.cursor = putCutBuffer}, ArgCursor, 0, T, "put after"},
    /* q     */ {},                                                       // rings the bell
    /* r     */ {{.nextChar = replaceCharacters}, ArgNextChar | ReplaceChar, 0, T, "replace characters"},
    /* s     */ {{.cursor = substituteCharacters}, ArgCursor, 0, T, "substitute characters"},
    /* t     */ {{.nextChar = tillForward}, ArgNextChar | TargetChar, 0, M | I | S, "forward to just before a character"},
    /* u     */ {{.cursor = undoCommand}, ArgCursor, 0, 0, "undo the last change group"},
    /* v     */ SELECTION_ROW(I | S, "start or end a character selection"),
    /* w     */ {{.cursor = wordForward}, ArgCursor, 0, M | I | S, "forward a word"},
    /* x     */ {{.cursor = deleteCharacters}, ArgCursor, 0, T, "delete characters under the cursor"},
    /* y     */ {{.op = yankOperator}, ArgOperator, 0, K | S, "yank (operator)"},
    /* z     */ {{.nextChar = placeLine}, ArgNextChar, 0, K | S, "place the current line on the screen"},
    /* {     */ {{.cursor = moveParagraph}, ArgCursor, 0, M | L | S, "back a paragraph"},
    /* |     */ {{.cursor = moveToColumn}, ArgCursor, 0, M | P | S, "to a column"},
    /* }     */ {{.cursor = moveParagraph}, ArgCursor, 0, M | L | S, "forward a paragraph"},
    /* ~     */ {{.cursor = switchCase}, ArgCursor, 0, T, "switch the case of characters"},
    /* DEL   */ {},                                                       // rings the bell
}};
// clang-format on

#undef SELECTION_ROW

// Turns the context number of a row into the matching key-map bit, for the read of the following
// character. For the m row the high bits hold 3, so the result is KeyReplaceOne << 2; f gives
// KeyReplaceOne << 3.
int rowContext(const VisualKeyEntry& row) {
    // Shifts the argument kind out, so that rows without a context, such as the digits, leave 0
    // here.
    int context = row.argument >> 4;
    // The test for 0 is needed because the shift count would otherwise be -1, which is undefined.
    // The shift relies on the key-map bits following KeyReplaceOne in the order of the four
    // constants above, so a new context needs its bit at the same place in that order.
    return context == 0 ? 0 : KeyReplaceOne << (context - 1);
}

} // namespace visual
