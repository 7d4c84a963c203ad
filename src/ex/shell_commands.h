// Tags, error lists, make and the shell: the state behind them and the services the visual
// mode and start-up reach them by.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>
#include <string>

namespace shellcmds {

constexpr int TagSize = 30;          // the previous tag: 29 characters and a NUL
constexpr int ShellCommandSize = 79; // the previous shell command: 78 characters and a NUL
constexpr int ErrorNameSize = 256;   // the file named by an error line
constexpr int ErrorLineSize = 2048;  // one error-list line is read in a piece of this size

struct ShellState {
    std::array<char, TagSize> previousTag;              // empty: none yet
    std::array<char, ShellCommandSize> previousCommand; // empty: none yet
    int errorHandle;                                    // the open error list; -1 when closed
    long errorOffset;      // where the next unread line of the error list starts
    LineNumber errorLines; // lines of the text when the list was started or its file loaded
    std::array<char, ErrorNameSize> errorName; // parse results: the file name
    long errorLine;                            // and the line number
    bool warnModified; // the "!" warning about modified text; off while the keyword program runs
    long errorColumn;  // parse results: the column the line gives after its number; 0 for none
};

extern ShellState state;

// Back to the start-up state; closes an open error list (tests).
void resetForTests();

// The tag stack: where each tag jump started, the latest last. A jump made while it is full
// forgets the oldest place.
constexpr int TagStackDepth = 20;

struct TagPlace {
    std::string file; // the name of the file the jump left
    Position position;
};

struct TagStack {
    std::array<TagPlace, TagStackDepth> places;
    int depth; // places in use
};

extern TagStack tagStack;

// Goes back to the place the latest tag jump started from, loading its file when it is not the
// current one (the bang drops unsaved changes). False, after a message, when the stack is empty
// or the current text may not be left.
bool popTag(bool bang);

} // namespace shellcmds

// One line of an error list (NUL-terminated): the start of its message text, or null when it
// is not an error message. On success the file name and line number are in
// shellcmds::state.errorName and errorLine, and the column in errorColumn when the line gives
// one as compilers of this host do ("foo.c:12:5: error: ..."), else 0.
const char* parse_error_line(const char* line);

// The command the `make` and `cc` commands run: "%s %s" from the program and the argument. Its
// standard output and standard error are shown as they come and kept in "errlist". False, with
// out empty, when it does not fit.
bool build_make_command(const char* program, const char* argument, char* out, int size);

// The command `help` runs: the keyword program and the manual page (a name or a path) as one
// shell word. False, with out empty, when it does not fit.
// The byte offset in the line of a column as compilers of this host count it (gcc's default):
// display columns from 1, a tab reaching the next multiple of 8 plus 1, a UTF-8 character as
// wide as it shows, any other byte one column. A column beyond the line gives its last
// character.
int error_column_offset(const char* line, long column);

bool build_help_command(const char* program, const char* page, char* out, int size);
