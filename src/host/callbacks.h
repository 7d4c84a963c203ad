// The calls the host makes into the folders above it, all in one struct. The program fills it
// once at start-up (control/wiring.h), and so do the tests' and the fuzz targets' mains through
// the same functions. A member left unset does what its comment says, so the host and the
// folders just above it run alone in a unit test.
#pragma once

#include <cstdarg>

namespace host {

struct Callbacks {
    // Shows a message: pending on the bottom row in visual mode, a line of its own otherwise.
    // Unset: a message is dropped.
    void (*showMessage)(const char* format, va_list args);
    // A failure that counts was reported: it ends a script. Never called while failures only
    // inform. Unset: nothing happens.
    void (*commandFailed)(const char* reason);
    // The terminal changed size (SIGWINCH); the grid already has the new size. Unset: nothing.
    void (*resized)(int rows, int columns);
    // A fatal exit is about to restore the console: the screen leaves first. Unset: nothing.
    void (*leavingScreen)();

    // The seams below are for tests and fuzz targets; the program leaves them unset.
    // When set, showMessage builds the text (cut at 80 characters, as shown) and hands it here
    // instead of showing it; nothing is left pending and nothing is written.
    void (*captureMessage)(const char* text);
    // When set, what putChar, putString and appendRaw would send goes here instead, in order,
    // and neither the grid nor the output buffer sees it; newlines are still counted.
    void (*captureOutput)(const char* bytes, int length);
    // When set, runShellCommand calls it instead of starting the shell and returns its result,
    // so that a command line never reaches a real shell.
    int (*runCommand)(const char* command);
};

inline Callbacks callbacks{};

} // namespace host
