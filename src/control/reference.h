// What the editor says about itself without starting: the usage of --help, the version line,
// and the reference lists of the manual page, made from the constant tables themselves.
#pragma once

#include <cstdio>

namespace control {

struct FlagHelp {
    const char* flag; // as typed, with its value's placeholder
    const char* text;
};

constexpr FlagHelp commandLineFlags[] = {
    {"-e", "start in ex mode"},
    {"-v", "start in visual mode"},
    {"-R", "read-only: set the readonly option"},
    {"-i", "start in input mode: set the inputmode option"},
    {"-c command", "run the ex command after loading the first file"},
    {"+command", "the same; \"+\" alone goes to the last line"},
    {"-t tag", "edit the file that holds the tag"},
    {"-m [file]", "read an error list (errlist when no file is named)"},
    {"-w n", "the window size"},
    {"-r, -L", "point to tmzrec, which recovers lost files"},
    {"--help", "show this usage and exit"},
    {"--version", "show the version line and exit"},
    {"--print-tables", "print the ex commands, keys and options as manual-page text"},
};

void printUsage(std::FILE* out, const char* programName);
void printVersion(std::FILE* out);
// The flags, the ex commands, the visual keys and the options, as manual-page (roff) text.
void printReferenceTables(std::FILE* out);

} // namespace control
