// The movements of visual mode: every key that moves the cursor or the window. Each has the
// handler form of its row's argument kind (visual/visual.h) and returns the destination, or 0
// when it cannot move; none changes the text.
#pragma once

#include "visual/visual.h"

namespace movements {

// What the movements remember between commands (the marks and the last search live in the
// text store and the search engine).
struct State {
    int lastFind;        // 'f', 'F', 't' or 'T' of the last character search; 0 = none
    int lastFindReverse; // its reverse
    int lastFindCharacter;
};

extern State state;

// Back to the start-up state (tests).
void resetForTests();

} // namespace movements

// Character movements.
Position moveLeft(Position cursor, long count, int key, int pendingOperator);            // h, ^H
Position moveRight(Position cursor, long count, int key, int pendingOperator);           // l, space
Position moveToFirstNonBlank(Position cursor, long count, int key, int pendingOperator); // ^
Position moveToEndOfLine(Position cursor, long count, int key, int pendingOperator);     // $
Position moveToColumn(Position cursor, long count, int key, int pendingOperator);        // |
Position moveToWindowColumn(Position cursor, long count, int key, int pendingOperator);  // ^X

// Line movements: j k ^J ^M ^N ^P + - G _ (told apart by the key).
Position moveLines(Position cursor, long count, int key, int pendingOperator);
// Screen lines: H M L.
Position moveToScreenLine(Position cursor, long count, int key, int pendingOperator);

// Words: w W, b B, e E (the upper-case keys take blank-delimited words).
Position wordForward(Position cursor, long count, int key, int pendingOperator);
Position wordBackward(Position cursor, long count, int key, int pendingOperator);
Position wordEnd(Position cursor, long count, int key, int pendingOperator);

// Sentences ( ), paragraphs { }, sections [[ ]].
Position moveSentence(Position cursor, long count, int key, int pendingOperator);
Position moveParagraph(Position cursor, long count, int key, int pendingOperator);
Position moveSection(Position cursor, long count, int key, int pendingOperator);

// Brackets and percentage: %.
Position matchBracket(Position cursor, long count, int key, int pendingOperator);

// Marks: ' and ` followed by the name.
Position moveToMarkLine(Position cursor, long count, int name); // '
Position moveToMark(Position cursor, long count, int name);     // `

// Character searches on the line: f F t T, and ; , to repeat them.
Position findForward(Position cursor, long count, int character);
Position findBackward(Position cursor, long count, int character);
Position tillForward(Position cursor, long count, int character);
Position tillBackward(Position cursor, long count, int character);
Position repeatCharSearch(Position cursor, long count, int key, int pendingOperator);

// Searches: / and ? (the text begins with the key), n N, and ^A on the word under the cursor.
Position searchLine(Position cursor, char* text);
Position repeatSearch(Position cursor, long count, int key, int pendingOperator);
Position searchWord(const char* word, Position at, long count);

// Scrolling: ^B ^F (page), ^D ^U (half a screen), ^E ^Y (a line).
Position scrollPage(Position cursor, long count, int key, int pendingOperator);
Position scrollHalf(Position cursor, long count, int key, int pendingOperator);
Position scrollLine(Position cursor, long count, int key, int pendingOperator);

// z followed by a character: place the current line on the screen.
Position placeLine(Position cursor, long count, int character);
