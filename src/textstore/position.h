// Positions, line numbers and block numbers: the shared vocabulary of every subsystem.
#pragma once

#include <compare>
#include <cstdint>

using LineNumber = int64_t;   // first line is 1
using Column = int64_t;       // a byte offset in a line
using BlockNumber = uint32_t; // a block of the temporary file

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

constexpr Position makePosition(LineNumber line, Column column) {
    return {line, column};
}
constexpr LineNumber lineOf(Position p) {
    return p.line;
}
constexpr Column columnOf(Position p) {
    return p.column;
}
constexpr Position lineStart(Position p) {
    return {p.line, 0};
}
constexpr bool isSet(Position p) {
    return p != NoPosition;
}
// The position n bytes further along its line, or n lines further down at the same column.
constexpr Position plusColumns(Position p, Column n) {
    return {p.line, p.column + n};
}
constexpr Position plusLines(Position p, LineNumber n) {
    return {p.line + n, p.column};
}
// The byte before p and the byte after it. Before a line's start is the line above's
// EndOfLineColumn, and after that column the next line's start, so each undoes the other.
constexpr Position byteBefore(Position p) {
    return p.column > 0 ? Position{p.line, p.column - 1} : Position{p.line - 1, EndOfLineColumn};
}
constexpr Position byteAfter(Position p) {
    return p.column >= EndOfLineColumn ? Position{p.line + 1, 0} : Position{p.line, p.column + 1};
}
