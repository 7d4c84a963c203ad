// Completion of the word before the cursor on an ex command line: command names, option names
// after "set", file names after the commands that take them.
#pragma once

#include "screen/cmdline.h"

// The completion of the line's last word (length bytes of line), for screen::callbacks.completeLine.
// False when the word is in no place that completes, or nothing matches it.
bool complete_ex_line(const char* line, int length, cmdline::Completion& out);
