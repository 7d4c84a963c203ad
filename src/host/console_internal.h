// What the console's output side offers its keyboard side.
#pragma once

namespace console {

bool handleResize(); // a pending SIGWINCH: resize the grid, repaint; true when it changed
bool inputIsTerminal();
bool localeIsUtf8();

} // namespace console
