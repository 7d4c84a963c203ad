// Redraw: what changed is recorded by the text store, painted by the interpreters.
#pragma once

#include "textstore/position.h"

#include <cstdint>

void redrawRange(LineNumber first, LineNumber oldLast, LineNumber newLast);
// Brings the screen up to date with the cursor at the position; 0 asks for a complete repaint.
uint32_t redraw(Position cursor, bool inputMode = false);
