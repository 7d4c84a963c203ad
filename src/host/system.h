// The host's system services: environment, process, clock, the shell and paths.
#pragma once

#include <array>
#include <cstdint>

// The value of an environment variable, or null when it is not set.
const char* environmentValue(const char* name);
// The home folder the shell gives "~" (user empty: HOME, else the password entry's) or
// "~user" (the user's password entry); null when there is none. Valid until the next call.
const char* homeFolderOf(const char* user);
// The editor's process id.
long processId();
// The user the editor runs as.
uint32_t userId();
// True when the keys come from a terminal, false when standard input is a file or a pipe.
bool inputIsTerminal();

// Runs the `shell` option's program as shell "-c" command with the editor's environment and
// waits for it. Returns its exit status (128 + the signal number when a signal ended it, 127
// when the shell could not be started, -1 when no process could be made). Pending console
// output is the caller's to flush first.
int runShellCommand(const char* command);
// The same with the command's standard output and standard error going to a pipe that the
// editor reads as they come: each piece is written to the editor's own standard output (the
// shell's screen) and to copyHandle, an open file. So the user sees the command's output
// while it runs, and the file keeps it.
int runShellCommandShowingOutput(const char* command, int copyHandle);
// The same from a signal handler (the crash hand-off): calls only _Fork, setsid, sigaction,
// sigprocmask, execve, waitpid and _exit. The command runs in a session of its own with SIGHUP
// ignored, so that the terminal going away does not end it.
int runShellCommandFromHandler(const char* command);

// Runs the command with its standard output captured in a fresh "si<pid>_XXXXXX" file of the
// `directory` folder; inputHandle, when not 0, becomes its standard input and is closed.
// Returns a handle positioned at the start of the captured output, or -1 (no file left).
int openCommandOutput(const char* command, int inputHandle);
// Closes the handle, deletes the capture file and returns the command's exit status.
int closeCommandOutput(int handle);
// The exit status of the command that openCommandOutput ran last (126, 127: not run at all).
int lastCommandStatus();

// Joins folder and name into out (size bytes with the NUL): "/" goes between them unless the
// folder is empty or already ends in "/". False, with out empty, when the result does not fit.
bool joinPath(const char* folder, const char* name, char* out, int size);

// The absolute folder of the running executable (no trailing "/"); false when unknown.
bool executableFolder(char* out, int size);

// The helper program's path: beside the editor first, then in "../libexec/tamzo" from the
// editor's folder (where an install puts the helpers), then each folder of PATH. When it is
// found nowhere, out receives the bare name so the shell reports it. False only when the
// result does not fit.
bool findHelperProgram(const char* name, char* out, int size);
// The same search from the given folder in place of the editor's (empty: only PATH).
bool findHelperProgramFrom(const char* programFolder, const char* name, char* out, int size);

// Writes name as one "/bin/sh" word: in single quotes, each quote written as '\''. Nothing the
// name holds can change the command it is put into. False, with out empty, when it does not fit.
bool quoteForShell(const char* name, char* out, int size);

// Where in a command line a file name lands: as a word of its own, or inside a pair of double
// or single quotes the user typed around it.
enum class ShellQuoting { Unquoted, InDoubleQuotes, InSingleQuotes };

// Writes a file name for that place so that the command gets it verbatim and nothing it holds
// changes the command: inside double quotes "$", "`", "\" and '"' get a backslash; inside
// single quotes the user's quote is closed, the name quoted as one word and the quote opened
// again. A relative name beginning with "-" is written "./-name", so that it never reads as an
// option. False, with out empty, when it does not fit.
bool quoteNameForShell(const char* name, ShellQuoting where, char* out, int size);

namespace host {

struct SystemState {
    std::array<char, 2048> captureName; // the open capture file; empty when none
    int commandStatus;                  // exit status of the last captured command
};

extern SystemState services;

} // namespace host

// Async-signal-safe: writes the bytes to the standard error, retrying short writes.
void writeStandardErrorSafe(const char* text, int length);
// Async-signal-safe: ends the process at once with the status, running no exit handlers.
[[noreturn]] void exitImmediately(int status);

// True when a process of that id runs (one of another user's counts too).
bool processRuns(long pid);
// The user's home folder: HOME, else the password entry's. False (out empty) when there is none
// or it does not fit.
bool homeFolder(char* out, int size);
// Calls visit with each name in the folder ("." and ".." left out) until it returns false.
// False when the folder cannot be read.
bool visitFolder(const char* folder, bool (*visit)(const char* name, void* context), void* context);
