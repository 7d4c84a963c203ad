// The argument list: the files named on the command line or by `args` and `next`.
#pragma once

#include <array>
#include <cstdint>

namespace ex {

struct ArgumentList {
    // The names one after another, each ended by a NUL.
    std::array<char, 2048> names;
    int16_t count;
    // The name being edited; -1 before the first file has been taken from the list.
    int16_t current;
    // The change counter when a quitting command last warned about files left to edit.
    uint32_t quitCounter;
};

extern ArgumentList arguments;

// Puts the list back to its start-up value: one empty name, none current.
void resetArguments();
// The name at the index (0 <= index < count).
const char* argumentName(int index);

} // namespace ex
