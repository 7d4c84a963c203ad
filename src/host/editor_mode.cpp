/*
 * Keeps the mode in a private variable that only the host functions assign.
 */
#include "host/editor_mode.h"

namespace {

int16_t mode = Visual;

} // namespace

// Read-only alias of mode, so it shows each switch immediately.
const int16_t& EditorMode = mode;

namespace host {

void switchToExMode() {
    mode = Ex;
}

void switchToVisualMode() {
    mode = Visual;
}

void readColonLineNext() {
    mode = VisualColon;
}

void quitEditor() {
    mode = Quit;
}

void setEditorMode(int16_t value) {
    mode = value;
}

} // namespace host
