// Messages and failures as they pass through the host: the fatal exit.
#include "host/callbacks.h"
#include "host/editor_mode.h"
#include "host/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What the screen would show, written to standard error with the mode it is shown in.
void showOnStandardError(const char* format, va_list args) {
    std::fprintf(stderr, "[mode %d] ", EditorMode);
    std::vfprintf(stderr, format, args);
}

void failureOnStandardError(const char* reason) {
    std::fprintf(stderr, " [failed: %s]", reason);
}

} // namespace

// A failure the editor cannot go on from is shown in ex mode (as a line of its own, not
// pending on a visual screen that is about to go), counts as the command's failure, and ends
// the editor with status 9.
TEST(FatalError, ShownInExModeReportedAndTheEditorExitsWithStatus9) {
    EXPECT_EXIT(
        {
            host::setEditorMode(Visual);
            host::callbacks.showMessage = showOnStandardError;
            host::callbacks.commandFailed = failureOnStandardError;
            exitOnFatalError("Can't stat \"%s\"", "notes.txt");
        },
        ::testing::ExitedWithCode(9),
        "^\\[mode 1\\] Can't stat \"notes.txt\" \\[failed: Can't stat \"notes.txt\"\\]$");
}

// The text is cut where the screen cuts it, at 80 characters, in the message and the report.
TEST(FatalError, TheTextIsCutAt80Characters) {
    EXPECT_EXIT(
        {
            host::callbacks.showMessage = showOnStandardError;
            host::callbacks.commandFailed = failureOnStandardError;
            exitOnFatalError("%s", std::string(100, 'x').c_str());
        },
        ::testing::ExitedWithCode(9),
        "^\\[mode 1\\] x{80} \\[failed: x{80}\\]$");
}
