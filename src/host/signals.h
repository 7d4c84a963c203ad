// The keyboard interrupt and the routing of the fatal signals.
#pragma once

#include <csignal>

// Set by the SIGINT handler, cleared by the main loop's recovery step. Long operations
// (searches, global, substitute, filters, file reading, waiting for keys) test it and unwind:
// by returning, or by throwing KeyboardInterrupt through checkInterrupt.
extern volatile std::sig_atomic_t interruptPending;

// The one exception of the editor: thrown from well-defined points (never from a signal
// handler) when the keyboard interrupt is pending, and caught only by the main loop.
struct KeyboardInterrupt {};

// Throws KeyboardInterrupt when an interrupt is pending (the flag is cleared first).
void checkInterrupt();

// SIGINT is ignored until the main loop starts, and while "[Press <RETURN> to continue]" waits.
void ignoreInterrupts();
// Installs the SIGINT handler: it only sets interruptPending. Blocking reads and waits are not
// restarted after it, so a key reader waiting on the terminal sees EINTR and can look at the flag.
void installInterruptHandler();

// Routes SIGILL, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2 and SIGHUP to handler. While it runs the
// other fatal signals are held back, and a second fault of the same kind ends the program; a
// second SIGHUP is only held back.
void routeFatalSignals(void (*handler)(int signalNumber));

// A write to a pipe whose reader has gone, or past the file-size limit, fails with an error
// (EPIPE, EFBIG) that the writer reports, instead of killing the editor: SIGPIPE and SIGXFSZ
// are ignored.
void ignoreWriteFailureSignals();
// In a command's process before it starts: the signals the editor ignores get their default
// action back, as a program expects to find them. Async-signal-safe.
void restoreSignalsForCommand();
// Async-signal-safe: SIGHUP is ignored from now on. The crash hand-off, once it runs, must not be
// ended by the hang-ups that follow a terminal going away.
void ignoreHangUps();

// True when stopping the editor leaves someone to continue it: it runs in its terminal's
// foreground, SIGTSTP is not ignored, and its process group is a job of a shell (a member's
// parent is in another group of the same session; a group without one is orphaned, and the
// system does not stop it).
bool jobControlled();
// Stops the editor (SIGTSTP at its default action) and returns once it is continued.
void stopForShell();
