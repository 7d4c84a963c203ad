// The editor's entry point: start-up, the main mode loop and shutdown.
#pragma once

#include "control/arguments.h"

int tamzoMain(int argc, char** argv);

namespace control {

// Program control's state: what the command line asked for.
struct State {
    CommandLine commandLine;
};

extern State state;

// Runs the ex-mode loop or the visual loop while the mode is not Quit; a keyboard interrupt
// comes back here and is recovered from.
void runMainLoop();
// The recovery step after a keyboard interrupt: bell, prompt, close any open change.
void recoverFromInterrupt();
// Frees the cut buffers and temporary files, puts the terminal back and exits with status 0.
[[noreturn]] void shutdown();
// Visual mode on a terminal that nothing describes: "Unrecognized TERM type", exit status 3,
// after the temporary files are freed. Nothing happens when the terminal is described.
void requireTerminalForVisual();

} // namespace control
