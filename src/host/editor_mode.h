// The editor's mode: read by every folder, owned here. Only the functions below change it, each
// named by what the change means.
#pragma once

#include <cstdint>

enum EditorModeValue : int16_t { Ex = 1, Visual = 2, VisualColon = 3, Quit = 4 };

// The mode now (an EditorModeValue); visual until the program name or a flag says otherwise.
extern const int16_t& EditorMode;

namespace host {

// Ex mode reads command lines.
void switchToExMode();
// Visual mode has the screen.
void switchToVisualMode();
// Still visual mode, but a ":" command line is read at once on the bottom row (after output
// written below the screen, or a ":" typed at its prompt), before the screen is painted.
void readColonLineNext();
// The editor is done: the main loop ends.
void quitEditor();
// The mode the editor starts in (an EditorModeValue, from the program name and the flags), or
// a test's mode.
void setEditorMode(int16_t mode);

} // namespace host
