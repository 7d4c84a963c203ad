// The main mode loop, the keyboard-interrupt recovery and shutdown.
#include "control/startup.h"
#include "ex/ex.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "host/system.h"
#include "screen/messages.h"
#include "screen/script_stop.h"
#include "screen/terminal.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"
#include "visual/visual.h"

#include <cstdio>

namespace control {

void recoverFromInterrupt() {
    interruptPending = 0;
    if (inputIsTerminal()) {
        bell();
        pressReturnPrompt();
    } else {
        // A script on standard input is not a person at the keyboard: the bell would throw
        // away the script lines read ahead, and the prompt would eat one. The interrupted
        // command is abandoned and the script goes on in ex mode.
        host::switchToExMode();
    }
    abortChange();
}

void runMainLoop() {
    while (EditorMode != Quit) {
        try {
            installInterruptHandler();
            if (EditorMode == Ex) {
                ex_mode_loop();
            } else {
                requireTerminalForVisual();
                visualLoop();
            }
            // A loop that unwound by returning leaves the interrupt pending.
            if (interruptPending) recoverFromInterrupt();
        } catch (const KeyboardInterrupt&) {
            recoverFromInterrupt();
        }
    }
}

void requireTerminalForVisual() {
    if (terminalDescribed()) return;
    releaseAllCutBuffers();
    flushOutput();
    std::fputs("Unrecognized TERM type\n", stderr);
    std::fflush(stderr);
    exitWithTerminalRestored(3);
}

void shutdown() {
    ignoreInterrupts();
    interruptPending = 0;
    releaseAllCutBuffers();
    terminal::setShape(0);
    endMessageLine();
    if (console::cursorColumn() != 0) putChar('\n');
    // On a terminal the prompt comes back on a clean bottom row; a file or a pipe gets plain
    // lines only.
    if (console::outputIsTerminal()) {
        terminal::moveTo(screenRows() - 1, 0);
        terminal::clearToEndOfLine();
    }
    flushOutput();
    // A script that failed in the command that ended the editor still says so.
    exitWithTerminalRestored(scriptStop::stopped() ? 1 : 0);
}

} // namespace control
