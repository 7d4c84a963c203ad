// The crash hand-off: a fatal signal hands the temporary file to the preserve helper tmzprsv.
#pragma once

#include <array>
#include <cstdint>

namespace textstore {

// Everything the signal handler needs, prepared beforehand: inside the handler only fork,
// execve, waitpid, close, unlink, write and _exit run, on these buffers.
struct CrashState {
    // The preserve helper's path (beside the editor, else on PATH), quoted for /bin/sh.
    // Empty until the first prepareCrashHandoff; the handler then names it bare.
    std::array<char, 4200> program;
    // The current temporary file's name quoted for /bin/sh, and the tempNumber it belongs to
    // (0 = none prepared).
    std::array<char, 4200> quotedTempName;
    uint16_t preparedNumber;
    // Folders and name stems ("folder/tmz_<pid>.") of this run's temporary files: the handler
    // deletes stem + number for every number used so far. A change of the `directory` option
    // adds a stem; when all are taken the last one is replaced.
    std::array<std::array<char, 2100>, 4> stems;
    int stemCount;
    // Work areas of the handler.
    std::array<char, 8600> command;
    std::array<char, 2200> unlinkName;
};

extern CrashState crash;

} // namespace textstore

// Prepares the hand-off for the current temporary file: call it after a temporary file is
// created (and at start-up). The first call finds the preserve helper. Never from a handler.
void prepareCrashHandoff();

// The handler of SIGILL, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2 and SIGHUP: restores the terminal,
// runs the preserve helper on the temporary file and waits for it, deletes the run's
// temporary files (the handed-over one only when the helper succeeded, otherwise its name goes
// to standard error) and ends the program with the signal number as exit status.
[[noreturn]] void onFatalSignal(int signalNumber);

// The reason text given to the preserve helper for a signal.
const char* crashReason(int signalNumber);

// After a file was loaded: when tmzrec holds a text of the same file (preserved by the crash
// hand-off of an editor, or left in the `directory` folder by one killed outright or whose text
// could not be preserved), says so, naming tmzrec first so that a long name cannot hide it.
void tellOfLeftoverText();

// At start-up: removes from the `directory` folder what editors of this user that are gone left
// there and that holds nothing the user lacks (stray capture and filter files, new copies of a
// write whose rename never came, temporary files that hold no text or only an unchanged part of
// their file). Texts that tmzrec can give back stay.
void removeLeftFiles();
