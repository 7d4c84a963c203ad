// The one place where the folders are wired together: who answers each call a lower folder
// makes upwards.
#include "control/wiring.h"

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

void wireLayers() {
    // The host: messages and failures go to the screen, which also follows a resize and
    // leaves the full screen before a fatal exit.
    host::callbacks.showMessage = messages::showNow;
    host::callbacks.commandFailed = messages::commandFailed;
    host::callbacks.resized = terminal::onResize;
    host::callbacks.leavingScreen = leaveScreenState;

    // The text store: its changes go to the redraw, modelines to the ex command language, and
    // visual mode answers for its own memory ("." replaying, the line for U).
    textstore::callbacks.changedLines = redrawing::recordRange;
    textstore::callbacks.repaint = [] { redraw(0); };
    textstore::callbacks.forgetULine = visual::forgetULine;
    textstore::callbacks.modeline = execute_modeline;
    textstore::callbacks.dotRepeating = visual::dotRepeating;

    // The screen: Tab on a ":" line completes through the ex command language.
    screen::callbacks.completeLine = complete_ex_line;

    // The ex command language: running a command forgets the visual line-undo line.
    ex::callbacks.forgetULine = visual::forgetULine;
}

} // namespace control
