// The search engine: forward and backward pattern searches through the text, shared by the
// visual "/", "?", "n", "N" keys and the ex "/" and "?" line addresses.
#pragma once

#include "textstore/position.h"

struct CompiledPattern;

namespace search {

struct SearchState {
    CompiledPattern* lastPattern; // owned here; replaced when a new pattern is given
    bool backward;                // the last direction: false after "/", true after "?"
    bool wrapNotice;              // "(wrapped)" is shown only while this is on (normally on)
    bool offsetUsed;              // the last successful search had a line offset (line-wise)
};

extern SearchState state;

// Back to the start-up state (no last pattern, forward, notice on).
void resetSearch();

} // namespace search

// Searches from `from` (the search starts one character after it).
// text: "/" or "?" (either delimiter), the pattern, optionally the same delimiter again and a
// signed decimal line offset; an empty pattern means the previous one. nullptr repeats the last
// pattern and leaves the direction as it was; a given text sets the direction to the function's.
// Returns the start of the match, or with an offset column 0 of the match's line plus the offset;
// 0 on failure (the message has been shown). The text itself is not modified.
Position searchForward(Position from, const char* text);
// The same backward: the last match that starts before `from` on its line, then the lines above.
Position searchBackward(Position from, const char* text);
// "n" (reverse false) and "N" (reverse true): the last pattern in the last direction or the
// other one; the direction flag is left as it was.
Position searchAgain(Position from, bool reverse);
