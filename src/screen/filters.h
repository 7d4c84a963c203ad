// Filters and wildcards: external commands whose output the editor takes back.
#pragma once

#include "textstore/position.h"

#include <array>

namespace filters {

constexpr int WorkSize = 2048;  // the work buffer shared by both services
constexpr int ChunkSize = 65535; // output is taken into the text in pieces of this size

struct FilterState {
    std::array<char, WorkSize> work;      // the last expansion; also a scratch line for ex commands
    long linesOut;                        // lines sent to the last filter
    long linesBack;                       // lines the last filter gave back
    std::array<char, WorkSize> inputName; // the "so" file while a filter runs; else empty
};

extern FilterState state;

void resetForTests();

} // namespace filters

// Expands the names, written as the argument list writes them (screen/list_names.h), with the
// "wildcard" helper (each name quoted for the shell); the helper writes the names it finds in the
// same form. Returns the expansion, held in the work buffer, or the text itself when expansion
// fails in any way (the helper is missing, fails, prints nothing or prints 2048 bytes or more).
const char* expandWildcards(const char* text);

// Runs the command with the lines from the line of from to the line of to as its standard
// input (to = 0: the editor's own standard input). With readBack the output replaces the lines
// (after the line of from when there is no range); otherwise it is written to the screen.
// Returns 0; -1 when the input file or the command could not be started, or when, reading
// back, the command exited with a non-zero status and printed nothing (the message gives the
// status); 1 when the keyboard interrupt stopped the command (the interrupt stays pending).
// Nothing changed in the text unless it returned 0.
int filterLines(Position from, Position to, const char* command, bool readBack);
