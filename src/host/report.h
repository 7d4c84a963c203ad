// Messages to the user from every folder. The screen shows them; below it they only pass
// through here, so that a folder which reports an error needs nothing above it. Each hook of a
// lower folder is set by the folder above that serves it when the program starts; a hook left
// unset does nothing.
#pragma once

#include <cstdarg>

// Builds the text from the format and shows it: pending on the bottom row in visual mode,
// written at the cursor with a newline otherwise.
void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace messages {
// Shows a message: pending in visual mode, or a line of its own (set by the screen).
extern void (*showHook)(const char* format, va_list args);
// When set, showMessage builds the text (cut at 80 characters, as shown) and hands it here
// instead of showing it; nothing is left pending and nothing is written (tests).
extern void (*captureHook)(const char* text);
} // namespace messages
