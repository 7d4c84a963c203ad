// The editor's command line: flags, the "+" command and the file names.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace control {

constexpr int JoinedNamesSize = 2048;

// What the command line asks for. The pointers point into the argument vector.
struct CommandLine {
    int16_t startMode; // Ex or Visual
    bool readOnly;     // "-R", or a program name ending in "w"
    bool inputMode;    // "-i", or a program name ending in "t"
    bool recoverAsked; // "-r" or "-L": parsing stopped there
    // "--help", "--version", "--print-tables": answered without starting; parsing stopped there
    bool helpAsked;
    bool versionAsked;
    bool tablesAsked;
    const char* initialCommand;                  // "-c" value or "+" text; null when none
    const char* tag;                             // "-t" value; null when absent
    const char* errorList;                       // "-m" value; null when absent
    bool windowGiven;                            // "-w" was given
    uint8_t window;                              // its value, low 8 bits
    std::array<char, JoinedNamesSize> fileNames; // kept names, in the argument list's form
    int fileNameCount;                           // names kept (later ones were dropped)
    std::vector<const char*> unknownFlags;       // whole arguments, in order
};

// The starting mode chosen by the last character of the program's name.
int16_t modeFromProgramName(const char* programName, bool& readOnly, bool& inputMode);

// Fills line from the argument vector; touches no other state.
void parseCommandLine(int argc, char** argv, CommandLine& line);

// Joins names into out with one blank between them, each written as the argument list writes
// it (a blank inside a name after a backslash), while the result stays below 2048 bytes;
// the first name that does not fit and all after it are dropped. Returns the names kept.
int joinFileNames(int count, char** names, std::array<char, JoinedNamesSize>& out);

} // namespace control
