// Messages to the user from every folder. The screen shows them; below it they only pass
// through here (host::callbacks.showMessage, commandFailed, captureMessage), so that a folder
// which reports an error needs nothing above it.
#pragma once

#include <cstdarg>

// Builds the text from the format and shows it: pending on the bottom row in visual mode,
// written at the cursor with a newline otherwise. For a message that only informs (a count,
// "[NEW FILE]", a warning after which the command still did its work).
void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A failure: shown as showMessage shows it, and reported as the command's failure. Every
// refusal and every error a command stops at goes through here (or reportFailure). Typed keys
// see no difference; a script (keys from a file or a pipe) stops as at the bell: nothing after
// the command runs, the editor exits with status 1 and says on standard error at which line of
// the script and why.
void showError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a failure whose message was already shown (by a lower layer), or that shows
// none: reason is what the script's report says.
void reportFailure(const char* reason);
// A failure the editor cannot go on from (the temporary file cannot be made, the text's file
// cannot be read): shown in ex mode, as a line of its own, and reported; then the editor exits
// with status 9, the screen left and the terminal restored.
[[noreturn]] void exitOnFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace messages {
// The text of the last failure reported, also one that only informed; empty before the first.
const char* lastFailure();

// While one lives, a failure is a message and nothing more: the commands after it go on. Start-up
// files and EXINIT keep going that way, and so do the commands a global command runs on each
// line (the global command itself may report a failure once it is done).
class FailuresInform {
  public:
    FailuresInform();
    ~FailuresInform();
    FailuresInform(const FailuresInform&) = delete;
    FailuresInform& operator=(const FailuresInform&) = delete;
    // A failure was reported while this one lived.
    bool failed() const;

  private:
    unsigned long failuresBefore;
};
} // namespace messages
