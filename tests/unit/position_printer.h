// gtest prints a Position as its line and column, so a failed comparison reads
// "line 3 column 4" instead of a dump of bytes.
#pragma once

#include "textstore/position.h"

#include <ostream>

inline void PrintTo(const Position& p, std::ostream* out) {
    *out << "line " << p.line << " column " << p.column;
}
