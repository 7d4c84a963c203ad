// What the console's output side offers its keyboard side.
#pragma once

namespace console {

bool handleResize(); // a pending SIGWINCH: resize the grid, repaint; true when it changed
bool inputIsTerminal();
bool localeIsUtf8();
// The text is UTF-8 (the `utf8` option): typed characters arrive as their UTF-8 bytes.
bool textIsUtf8();

} // namespace console
