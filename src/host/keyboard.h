// The keyboard service on a POSIX terminal: escape sequences become "#" plus the PC scan code.
#pragma once

namespace keyboard {

// The milliseconds an Escape waits for the rest of a sequence before it counts as the key.
constexpr int EscapeWaitMs = 25;

// The scan code of the key that the sequence ESC introducer parameters final stands for
// (introducer '[' or 'O'); 0 when the sequence is no key the console knows.
int scanCodeForSequence(char introducer, const char* parameters, char final);

// Bracketed paste. A terminal that was asked for it sends ESC [ 200 ~, the pasted text and
// ESC [ 201 ~. From the start marker on, readKeys returns PasteWaiting (keys typed before the
// paste come first) until the text is taken with readPaste or given up as keys with releasePaste.
// Keys that are not from a terminal are never taken for markers.
constexpr int PasteWaiting = -2;
// The milliseconds without a byte after which a paste whose end marker never came is over.
constexpr int PasteWaitMs = 2000;
// The next bytes of the paste, as they were pasted but for line ends: a carriage return, a line
// feed, and the pair of them, are each one line feed. 0 once the paste is over. room >= 16.
int readPaste(char* buffer, int room);
// The rest of the paste comes through readKeys as typed keys (a reader that takes no paste).
void releasePaste();

// Back to the start-up state: no bytes held, no end of input seen (tests).
void resetForTests();

} // namespace keyboard
