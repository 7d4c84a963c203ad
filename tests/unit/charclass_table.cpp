// The character classes: the plain table and the extra pairs of `flipcase`.
#include "host/charclass.h"

#include <gtest/gtest.h>

namespace {

using namespace charclass;

// The class table is shared by the whole process, so each test puts the plain one back; otherwise
// pairs set here would change what later tests see.
class CharClass : public ::testing::Test {
  protected:
    void TearDown() override { rebuild(""); }
};

// The bits are compared as a whole, not masked: a class too many fails a row just as a missing one
// does.
struct ClassCase {
    unsigned char c;
    uint8_t bits;
    unsigned char upper;
    unsigned char lower;
};

// Taking CharClass as its base gives the table tests the same clean-up after every row.
class Classes : public CharClass, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(Classes, Bits) {
    rebuild("");
    const ClassCase& c = GetParam();
    // The number is printed because many of the rows are characters that would not show.
    EXPECT_EQ(state.classes[c.c], c.bits) << int(c.c);
    EXPECT_EQ(toUpperCase(c.c), c.upper);
    EXPECT_EQ(toLowerCase(c.c), c.lower);
}

// The classes may overlap: a tab is Blank and Control at once, while '-' has no class at all. A
// character without a partner maps to itself in both directions.
const ClassCase classCases[] = {
    {'a', Lower | Word, 'A', 'a'},
    {'z', Lower | Word, 'Z', 'z'},
    {'A', Upper | Word, 'A', 'a'},
    {'Z', Upper | Word, 'Z', 'z'},
    {'0', Digit | Word, '0', '0'},
    {'9', Digit | Word, '9', '9'},
    {'_', Word, '_', '_'},
    {' ', Blank, ' ', ' '},
    {'\t', Blank | Control, '\t', '\t'},
    {'\n', Blank | Control, '\n', '\n'},
    {'\r', Blank | Control, '\r', '\r'},
    {'\f', Blank | Control, '\f', '\f'},
    {'\x01', Control, 1, 1},
    {'\x7f', Control, 0x7f, 0x7f},
    {0xFF, Control, 0xFF, 0xFF},
    {'-', 0, '-', '-'},
    {0x84, 0, 0x84, 0x84},
};

INSTANTIATE_TEST_SUITE_P(Plain, Classes, ::testing::ValuesIn(classCases));

// Each pair is given lower case first, then upper. Both bytes gain the Word class along with their
// case, and each becomes the other's partner: 0x84 goes up to 0x8E, and 0x8E down to 0x84.
TEST_F(CharClass, FlipcasePairsBecomeLettersAndPartners) {
    rebuild("\x84\x8E\x94\x99\x81"); // a-umlaut/A-umlaut, o-umlaut/O-umlaut, odd last ignored
    EXPECT_TRUE(isLower(0x84));
    EXPECT_TRUE(isUpper(0x8E));
    EXPECT_TRUE(isWordChar(0x84));
    EXPECT_TRUE(isWordChar(0x99));
    EXPECT_EQ(toUpperCase(0x84), 0x8E);
    EXPECT_EQ(toLowerCase(0x8E), 0x84);
    EXPECT_EQ(toUpperCase(0x94), 0x99);
    EXPECT_FALSE(isWordChar(0x81));
    EXPECT_EQ(toUpperCase(0x81), 0x81);
    // Rebuilding drops the old pairs.
    rebuild("");
    // Both the class and the partner must go, or 0x84 would still turn into 0x8E.
    EXPECT_FALSE(isWordChar(0x84));
    EXPECT_EQ(toUpperCase(0x84), 0x84);
}

} // namespace
