// Messages to the user from every folder. The screen shows them; below it they only pass
// through here, so that a folder which reports an error needs nothing above it.
#pragma once

#include <cstdarg>

// Builds the text from the format and shows it: pending on the bottom row in visual mode,
// written at the cursor with a newline otherwise.
void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace messages {
// Shows a message (installed by the screen when the program starts); unset, it is dropped.
extern void (*showHook)(const char* format, va_list args);
// When set, showMessage builds the text (cut at 80 characters, as shown) and hands it here
// instead of showing it; nothing is left pending and nothing is written (tests).
extern void (*captureHook)(const char* text);
} // namespace messages
