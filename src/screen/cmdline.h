// The bottom-line reader.
#pragma once

#include <string>
#include <vector>

// Reads one line into buffer (size bytes with the NUL) after the prompt character (0 = none).
// Returns the number of characters, or -1 when the user cancelled.
int readCommandLine(int prompt, char* buffer, int size);
// The same for a line of any length: line grows to hold it (NUL ended, at least 2048 bytes).
int readLongLine(int prompt, std::vector<char>& line);

namespace cmdline {

// Whether typed characters are shown: true when the keys come from a terminal (inputIsTerminal).
// Keys read from a file or a pipe are not echoed, so a script's output holds only the
// editor's own output.
extern bool (*echoKeys)();

// What Tab completes on a ":" line: the word that begins at wordStart (a byte offset in the
// line) and runs to its end becomes replacement; choices are the names it could become, as
// the list shows them.
struct Completion {
    int wordStart;
    std::string replacement;
    std::vector<std::string> choices;
};

} // namespace cmdline
