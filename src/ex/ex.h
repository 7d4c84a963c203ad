// The ex command line: dispatcher, addresses, command files and texts.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

using ExHandler = void (*)(Position from, Position to, int code, int bang, char* argument);

enum ExFlags : uint16_t {
    EX_ADDR = 0x0001,
    EX_RANGE = 0x0002,
    EX_BANG = 0x0004,
    EX_ARGS = 0x0008,
    EX_FILES = 0x0010,
    EX_ONEWORD = 0x0020,
    EX_WHOLE = 0x0040,
    EX_NOLINE = 0x0080,
    EX_NONAME = 0x0100,
    EX_STARTUP = 0x0200,
    EX_NEWLINE = 0x0400,
    EX_PLUSCMD = 0x0800,
    EX_ZERO = 0x1000,
};

struct ExCommandEntry {
    const char* name;
    int code;
    ExHandler handler;
    uint16_t flags;
    const char* description; // one line for the manual page
};

void ex_mode_loop();
// True while a global command runs its commands on the marked lines.
bool inGlobalCommand();
void execute_ex_command(char* line);
const char* parse_address(const char* text, Position& mark);
int execute_command_file(const char* name);
void execute_command_string(const char* text, int length, int quote);

// Runs the command text of a modeline (a loaded file is outside input): backslash is the quote
// character and every command must be a harmless `set`; anything else is refused.
void execute_modeline(char* text, int length);

// The command table: ExCommandCount rows in search order, then a row with a null name.
constexpr int ExCommandCount = 62;
extern const ExCommandEntry exCommandTable[ExCommandCount + 1];
// The first row, in table order, that begins with the typed name (length characters); or null.
const ExCommandEntry* find_ex_command(const char* name, int length);
// The name of the first row that carries the code ("?" for an unknown code).
const char* ex_command_name(int code);

constexpr int ExArgumentSize = 2048;   // the argument buffer of EX_FILES commands
constexpr int ExLineSize = 150;        // a line typed in ex mode
constexpr int ExCommandTextSize = 132; // one command cut out of a command text
constexpr int CommandFileSize = 2048;  // bytes of a command file that are run

namespace ex {

struct ExState {
    std::array<char, ExArgumentSize> argument; // valid until the next command
    std::array<char, ExLineSize> line;         // the ex-mode loop's line
    // The last command printed the current line itself (the substitute's "p" flag): the
    // ex-mode loop does not print it once more for autoprint.
    bool printedCurrentLine;
};

extern ExState state;

} // namespace ex
