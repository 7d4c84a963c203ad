// The ex command line: dispatcher, addresses, command files and texts.
#pragma once

#include "textstore/position.h"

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
};

void ex_mode_loop();
void execute_ex_command(char* line);
const char* parse_address(const char* text, Position& mark);
int execute_command_file(const char* name);
void execute_command_string(const char* text, int length, int quote);
