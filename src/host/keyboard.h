// The keyboard service on a POSIX terminal: escape sequences become "#" plus the PC scan code.
#pragma once

namespace keyboard {

// The milliseconds an Escape waits for the rest of a sequence before it counts as the key.
constexpr int EscapeWaitMs = 25;

// The scan code of the key that the sequence ESC introducer parameters final stands for
// (introducer '[' or 'O'); 0 when the sequence is no key the console knows.
int scanCodeForSequence(char introducer, const char* parameters, char final);

// Back to the start-up state: no bytes held, no end of input seen (tests).
void resetForTests();

} // namespace keyboard
