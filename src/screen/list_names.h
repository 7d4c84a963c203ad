// How names are written in the argument list and in ex command arguments.
#pragma once

// Names in the argument list and in ex command arguments are separated by blanks; a blank or
// tab inside a name has a backslash before it, and so has a backslash that stands before a
// blank, a backslash or the end of the name ("my\ notes.txt"). Any other backslash is itself.

// Writes name in that form into out. False, with out empty, when it does not fit.
bool writeListName(const char* name, char* out, int size);
// Reads the name that starts at text, after any blanks, into out with its backslashes undone
// (cut to fit). Returns where the name ends, or null when only blanks are left.
const char* readListName(const char* text, char* out, int size);
// True when text holds a blank that separates two names.
bool holdsSeveralNames(const char* text);
