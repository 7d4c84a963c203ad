// Positions, line numbers and block numbers: the shared vocabulary of every subsystem.
#pragma once

#include <cstdint>

using Position = int32_t;    // line * 2048 + byte offset in the line; 0 = no position
using LineNumber = int32_t;  // first line is 1
using BlockNumber = uint16_t;

constexpr int BlockSize = 2048;
constexpr LineNumber BeyondLastLine = 2000000001;
constexpr int EndOfLineColumn = 2047;  // a movement's "end of the line" offset
// The last line a Position names with every column of it (1,048,575). A text holds one line
// fewer, so that the line after its last one, where appended text goes, has Positions too.
constexpr LineNumber MaxPositionLine = (INT32_MAX - EndOfLineColumn) / BlockSize;
constexpr LineNumber MaxTextLines = MaxPositionLine - 1;

constexpr Position makePosition(LineNumber line, int column) { return line * 2048 + column; }
constexpr LineNumber lineOf(Position p) { return p / 2048; }
constexpr int columnOf(Position p) { return p % 2048; }
constexpr Position lineStart(Position p) { return p - p % 2048; }
