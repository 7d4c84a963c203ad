// Positions, line numbers and block numbers: the shared vocabulary of every subsystem.
#pragma once

#include <compare>
#include <cstdint>

using LineNumber = int64_t; // first line is 1
using Column = int64_t;     // a byte offset in a line
using BlockNumber = uint32_t;

// A line and a byte offset in it; Position{} (line 0) is no position.
struct Position {
    LineNumber line = 0;
    Column column = 0;
    friend constexpr auto operator<=>(const Position&, const Position&) = default;
    friend constexpr bool operator==(const Position&, const Position&) = default;
};
constexpr Position NoPosition{};

constexpr LineNumber BeyondLastLine = INT64_MAX / 4;
constexpr Column EndOfLineColumn = INT64_MAX / 4; // a movement's "end of the line" offset

constexpr Position makePosition(LineNumber line, Column column) { return {line, column}; }
constexpr LineNumber lineOf(Position p) { return p.line; }
constexpr Column columnOf(Position p) { return p.column; }
constexpr Position lineStart(Position p) { return {p.line, 0}; }
