// Messages pass through to the screen's callback, or to a test's capture; failures also to the
// screen's failure callback.
#include "host/report.h"

#include "host/callbacks.h"
#include "host/console.h"
#include "host/editor_mode.h"

#include <array>
#include <cstdio>

namespace {

std::array<char, 81> lastFailureText{};
int informingDepth = 0;         // FailuresInform alive
unsigned long failuresSeen = 0; // every failure reported, also one that only informed

void showText(const char* format, va_list args) {
    if (host::callbacks.captureMessage) {
        std::array<char, 81> text{};
        std::vsnprintf(text.data(), text.size(), format, args);
        host::callbacks.captureMessage(text.data());
    } else if (host::callbacks.showMessage) {
        host::callbacks.showMessage(format, args);
    }
}

} // namespace

void showMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showText(format, args);
    va_end(args);
}

namespace {

// Shows the failure and reports it, with the text as it is shown: cut at 80 characters.
void showFailure(const char* format, va_list args) {
    std::array<char, 81> text{};
    std::vsnprintf(text.data(), text.size(), format, args);
    showMessage("%s", text.data());
    reportFailure(text.data());
}

} // namespace

void showError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showFailure(format, args);
    va_end(args);
}

void exitOnFatalError(const char* format, ...) {
    host::switchToExMode();
    va_list args;
    va_start(args, format);
    showFailure(format, args);
    va_end(args);
    exitWithTerminalRestored(9);
}

void reportFailure(const char* reason) {
    if (!reason) reason = "";
    failuresSeen++;
    if (reason != lastFailureText.data())
        std::snprintf(lastFailureText.data(), lastFailureText.size(), "%s", reason);
    if (informingDepth == 0 && host::callbacks.commandFailed)
        host::callbacks.commandFailed(lastFailureText.data());
}

namespace messages {

const char* lastFailure() {
    return lastFailureText.data();
}

FailuresInform::FailuresInform() : failuresBefore(failuresSeen) {
    informingDepth++;
}

bool FailuresInform::failed() const {
    return failuresSeen != failuresBefore;
}

FailuresInform::~FailuresInform() {
    informingDepth--;
}

} // namespace messages
