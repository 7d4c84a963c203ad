// The bottom-line reader.
#pragma once

// Reads one line into buffer (size bytes with the NUL) after the prompt character (0 = none).
// Returns the number of characters, or -1 when the user cancelled.
int readCommandLine(int prompt, char* buffer, int size);
