// Pasted text (bracketed paste): put into the text as it was pasted.
#pragma once

#include "textstore/position.h"

// Reads the paste that getKey announced with KeyPaste and puts it into the text at the position,
// literally and in one change: no indentation, margin, abbreviation or map touches it, and each
// line end in it is a line break. Lines longer than a line of the text holds are broken, as
// reading a file breaks them. Returns the position after the last pasted character, or 0 when
// nothing was put (an empty paste, or one the text cannot hold: then none of it stays). The
// paste is read to its end in every case.
Position putPaste(Position at);
// Reads the announced paste to its end and puts none of it anywhere.
void dropPaste();
