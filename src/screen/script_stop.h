// How a script (keys from a file or a pipe) stops early: at the first failure a command reports
// or at the bell. The rest of its keys are dropped, the editor ends at its next read with status
// 1, and standard error says at which line of the script and why: "line N: reason".
#pragma once

#include <array>

namespace scriptStop {

// The key getKey just handed out: counts the lines of the script.
void keyTaken(int key);
// The script stops at the line it has reached. reason is null for the bell, which says nothing
// of why; the first reason given stays, except that a reason given after a wordless bell takes
// its place. The report goes to standard error when the editor exits.
void stop(const char* reason);
// True once the script has stopped: the editor exits with status 1.
bool stopped();

struct State {
    long line = 0;         // the line of the last key handed out; 0 before the first
    bool lineEnded = true; // that key was a line feed: the next key starts a new line
    bool stopped = false;
    long stopLine = 0;
    bool wordless = false; // the reason is the bell's
    std::array<char, 81> reason{};
    bool reportPending = false; // registered to be written at exit
};

extern State state;

// The line "line N: reason" of a stopped script, with its line feed, into out (tests).
void formatReport(char* out, int size);
// Back to the start-up state (tests).
void resetForTests();

} // namespace scriptStop
