// The one place where the folders are wired together: every call a lower folder makes into a
// folder above it goes through that folder's callbacks struct, and the functions here fill
// them all, one step per folder that answers. The program calls wireLayers first thing in main;
// the fuzz targets call it too, and each folder's unit tests call the steps up to their own
// folder, so that they run wired as the program runs. Calling them again changes nothing.
//
// The steps are defined here, inline, so that a test of a lower folder that calls only the
// steps of its own folder and those below links nothing above it.
#pragma once

#include "ex/callbacks.h"
#include "ex/completion.h"
#include "ex/ex.h"
#include "host/callbacks.h"
#include "screen/callbacks.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/callbacks.h"
#include "visual/visual.h"

namespace control {

// What the screen answers: messages and failures go to it, it follows a resize and leaves the
// full screen before a fatal exit, and a repaint the text store asks for is done.
inline void wireScreen() {
    host::callbacks.showMessage = messages::showNow;
    host::callbacks.commandFailed = messages::commandFailed;
    host::callbacks.resized = terminal::onResize;
    host::callbacks.leavingScreen = leaveScreenState;
    textstore::callbacks.repaint = [] { redraw(NoPosition); };
}

// What the ex command language answers: a loaded text's modelines, and Tab on a ":" line.
inline void wireEx() {
    textstore::callbacks.modeline = execute_modeline;
    screen::callbacks.completeLine = complete_ex_line;
}

// What visual mode answers for its own memory: "." replaying, and the line for U, which the
// text store's deletions and loads and every ex command make it forget.
inline void wireVisual() {
    textstore::callbacks.forgetULine = visual::forgetULine;
    textstore::callbacks.dotRepeating = visual::dotRepeating;
    ex::callbacks.forgetULine = visual::forgetULine;
}

// Every folder wired.
inline void wireLayers() {
    wireScreen();
    wireEx();
    wireVisual();
}

} // namespace control
