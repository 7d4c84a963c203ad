// Positions as a line and a column of 64 bits each: far past what a 32-bit line * 2048 + offset
// held, they keep both halves, order by line and then column, and print as they read.
#include "position_printer.h"
#include "textstore/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr LineNumber FarLine = 3000000000; // past 2^31 lines
constexpr Column FarColumn = 5000000000;   // past 2^32 bytes in one line

TEST(Position, FarLinesAndColumnsRoundTrip) {
    struct Case {
        LineNumber line;
        Column column;
    };
    const Case cases[] = {
        {1, 0},
        {FarLine, FarColumn},
        {FarLine, 0},
        {1, FarColumn},
        {1048576, 2048}, // where the old position overflowed, and a column a block long
        {INT64_MAX / 4, EndOfLineColumn},
    };
    for (const Case& c : cases) {
        Position p = makePosition(c.line, c.column);
        EXPECT_EQ(lineOf(p), c.line) << c.line << "," << c.column;
        EXPECT_EQ(columnOf(p), c.column) << c.line << "," << c.column;
        EXPECT_EQ(lineStart(p), makePosition(c.line, 0));
        EXPECT_TRUE(isSet(p));
    }
}

// A column never runs over into the line after it, however long, and a far line is after
// every nearer one.
TEST(Position, OrderIsByLineThenColumn) {
    const std::vector<Position> ordered = {
        makePosition(1, 0),
        makePosition(1, 2047),
        makePosition(1, 2048),
        makePosition(1, FarColumn),
        makePosition(2, 0),
        makePosition(2147483647, 0),
        makePosition(2147483648, 0),
        makePosition(FarLine, 0),
        makePosition(FarLine, FarColumn),
        makePosition(FarLine, FarColumn + 1),
        makePosition(FarLine + 1, 0),
    };
    for (size_t i = 0; i + 1 < ordered.size(); i++) {
        EXPECT_LT(ordered[i], ordered[i + 1]) << i;
        EXPECT_GT(ordered[i + 1], ordered[i]) << i;
        EXPECT_NE(ordered[i], ordered[i + 1]) << i;
    }
    std::vector<Position> shuffled(ordered.rbegin(), ordered.rend());
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, ordered);
}

TEST(Position, NoPositionIsLineZero) {
    EXPECT_EQ(NoPosition, Position{});
    EXPECT_EQ(makePosition(0, 0), NoPosition);
    EXPECT_FALSE(isSet(NoPosition));
    EXPECT_TRUE(isSet(makePosition(0, 1)));
    EXPECT_LT(NoPosition, makePosition(1, 0));
}

// The arithmetic helpers stay on far lines and columns; a step back from a line's start and a
// step on from there come back to it, as the old positions' minus one and plus one did.
TEST(Position, StepsAtFarPlaces) {
    Position p = makePosition(FarLine, FarColumn);
    EXPECT_EQ(plusColumns(p, 7), makePosition(FarLine, FarColumn + 7));
    EXPECT_EQ(plusColumns(p, -FarColumn), makePosition(FarLine, 0));
    EXPECT_EQ(plusLines(p, FarLine), makePosition(2 * FarLine, FarColumn));
    EXPECT_EQ(plusLines(p, -1), makePosition(FarLine - 1, FarColumn));
    EXPECT_EQ(byteAfter(p), makePosition(FarLine, FarColumn + 1));
    EXPECT_EQ(byteBefore(p), makePosition(FarLine, FarColumn - 1));
    Position start = makePosition(FarLine, 0);
    EXPECT_EQ(byteBefore(start), makePosition(FarLine - 1, EndOfLineColumn));
    EXPECT_EQ(byteAfter(byteBefore(start)), start);
    EXPECT_EQ(byteAfter(makePosition(FarLine, EndOfLineColumn)), makePosition(FarLine + 1, 0));
}

TEST(Position, PrintsAsLineAndColumn) {
    EXPECT_EQ(testing::PrintToString(makePosition(3, 4)), "line 3 column 4");
    EXPECT_EQ(testing::PrintToString(makePosition(FarLine, FarColumn)),
              "line 3000000000 column 5000000000");
}

} // namespace
