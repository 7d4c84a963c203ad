// The host's terminal database (terminfo), asked only whether a terminal is an ANSI screen.
#pragma once

namespace terminaldb {

// True when the database describes the terminal with a cursor-motion string that begins
// with ESC "[".
bool describesAnsiScreen(const char* name);

} // namespace terminaldb
