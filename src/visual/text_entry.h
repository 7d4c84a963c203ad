// Text entry in visual mode: the insert, append, open, overtype and change commands, and the
// engine that reads the typed text.
#pragma once

#include "visual/visual.h"

#include <array>
#include <string>

// The mode of text entry; the values are also the key-map contexts its keys are read in.
enum InputMode : int { Inserting = 2, Overtyping = 4 };

namespace textentry {

struct State {
    // The width of the last "R" for its "." repeat: -1 when it crossed a line.
    Column overtypeWidth;
    // The text of a line break with its indentation (of any length).
    std::string work;
};

extern State state;

// Back to the start-up state (tests).
void resetForTests();

} // namespace textentry

// The keys that act while text is entered, as the entry loop reads them; one line each for the
// manual page.
struct InputKeyHelp {
    const char* key;
    const char* description;
};

constexpr InputKeyHelp inputKeys[] = {
    {"Esc", "end the text entry"},
    {"^H", "back over the character before the cursor (not past where the entry started)"},
    {"^W", "back over the word before the cursor"},
    {"^U", "back to where the entry started on this line"},
    {"^J, ^M", "break the line (with autoindent, the new line takes the indentation)"},
    {"^T", "shift the line right by shiftwidth"},
    {"^D", "shift the line left by shiftwidth"},
    {"^A", "put the text typed in the last entry"},
    {"^P", "put the cut buffer chosen last"},
    {"^V", "take the next key literally"},
    {"^O", "run one visual command without leaving the entry"},
    {"^L, ^R", "redraw the screen"},
    {"^Z^Z", "end the entry, write the text and leave, as ZZ"},
};

// Reads typed text from start (start < end when old text is replaced) until Escape and returns
// the final cursor. openedAbove is set only by "O".
Position inputText(Position start, Position end, int mode, bool openedAbove);

// The commands that start text entry.
Position insertBefore(Position cursor, long count, int key, int pendingOperator);         // i
Position appendAfter(Position cursor, long count, int key, int pendingOperator);          // a
Position insertAtFront(Position cursor, long count, int key, int pendingOperator);        // I
Position appendAtEnd(Position cursor, long count, int key, int pendingOperator);          // A
Position openBelow(Position cursor, long count, int key, int pendingOperator);            // o
Position openAbove(Position cursor, long count, int key, int pendingOperator);            // O
Position overtype(Position cursor, long count, int key, int pendingOperator);             // R
Position substituteCharacters(Position cursor, long count, int key, int pendingOperator); // s
// The change operator c (also C and S through the loop).
Position changeOperator(Position from, Position to);
