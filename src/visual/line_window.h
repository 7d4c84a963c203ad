// Steps over one character of a line by reading a small window of it around the column, so
// that a step in a line of any length costs the same as in a short one.
#pragma once

#include "textstore/position.h"

namespace linewindow {

// The column after the character at col (col itself at the line's end); col is brought into
// the line first.
Column nextCharacter(LineNumber line, Column col);
// The column of the character before col (0 at the start).
Column previousCharacter(LineNumber line, Column col);
// The column of the first byte of the character that holds col.
Column characterStart(LineNumber line, Column col);

} // namespace linewindow
