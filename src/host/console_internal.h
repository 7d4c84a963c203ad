// What the console's output side offers its keyboard side and its terminal modes.
#pragma once

#include <cstddef>

namespace console {

bool handleResize(); // a pending SIGWINCH: resize the grid, repaint; true when it changed
bool inputIsTerminal();
bool localeIsUtf8();
// The text is UTF-8 (the `utf8` option): typed characters arrive as their UTF-8 bytes.
bool textIsUtf8();
// Writes all of the bytes to the handle, going on after an interrupted write; stops at an error.
// Uses only write(2), so a signal handler may call it.
void writeAll(int fd, const char* bytes, size_t length);

} // namespace console
