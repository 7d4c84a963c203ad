// The ex address grammar: parse_address over a small text in the real text store, with marks
// and the real search engine.
#include "ex/ex.h"
#include "regex/search.h"
#include "test_support.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<std::string>& messages = support::CapturedMessages::texts;
const std::vector<const char*> Fixture = {"alpha", "beta", "gamma x", "delta", "x epsilon",
                                          "",      "zeta", "eta x",   "theta", "iota"};
} // namespace

namespace {

struct AddressCase {
    const char* address;
    LineNumber cursorLine;
    Position expected;
    const char* rest; // what follows the address
    const char* message;
};

class Address : public support::EditorTest {
  protected:
    void SetUp() override {
        support::EditorTest::SetUp();
        load(Fixture);
    }
    // A fresh store holding the lines; mark a on line 4, column 3; the parser's messages only.
    void load(std::vector<const char*> lines) {
        textstore::resetForTests();
        std::string bytes;
        for (const char* line : lines) (bytes += line) += '\n';
        loadFixture(bytes);
        textstore::lines.marks.fill(NoPosition);
        textstore::lines.marks['a' - 'a'] = makePosition(4, 3);
        search::resetSearch();
        // The grammar table checks the parser's own messages, not the search's wrap notice.
        search::state.wrapNotice = false;
        messages.clear();
    }
};

constexpr Position L(LineNumber line, Column column = 0) {
    return makePosition(line, column);
}

TEST_F(Address, Grammar) {
    const AddressCase cases[] = {
        {".", 3, L(3, 2), "", nullptr},
        {"$", 3, L(10), "", nullptr},
        {"5", 3, L(5), "", nullptr},
        {"  5p", 3, L(5), "p", nullptr},
        {"10", 3, L(10), "", nullptr},
        {"11", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"99999999999999", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        // Numbers past the last line are counted exactly: the address is what the sum names.
        {"2000000-999995", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"2000000-1999995", 3, L(5), "", nullptr},
        {"1048575-1048570", 3, L(5), "", nullptr},
        // An offset past the text fails there, as "+1000+1" does.
        {"5+9999999999-9999999995", 3, NoPosition, "-9999999995", nullptr},
        // Past 2^31 and 2^32: counted in 64 bits, never wrapped onto another line.
        {"3000000000", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"3000000000-2999999995", 3, L(5), "", nullptr},
        {"2147483653-2147483648", 3, L(5), "", nullptr},
        {"4294967297-4294967296", 3, L(1), "", nullptr},
        // A number beyond every line a text can hold is refused as it was typed, never taken
        // for another one (nor for the largest).
        {"576460752303423488-576460752303423483", 3, NoPosition, "-576460752303423483",
         "Invalid line number -- must be from 1 to 10"},
        {"99999999999999999999999-99999999999999999999994", 3, NoPosition,
         "-99999999999999999999994", "Invalid line number -- must be from 1 to 10"},
        {"1+99999999999999999999999", 3, NoPosition, "",
         "Invalid line number -- must be from 1 to 10"},
        {"4294967301", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"1+4294967296", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"$-4294967296", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"0", 3, NoPosition, "", nullptr},
        {"+", 3, L(4), "", nullptr},
        {"-", 3, L(2), "", nullptr},
        {"-0", 3, L(2), "", nullptr},
        {"+2+3", 3, L(8), "", nullptr},
        {".+1", 3, L(4), "", nullptr},
        {"$-2", 3, L(8), "", nullptr},
        {".+1", 10, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"+1000", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"+1000+1", 3, NoPosition, "+1", nullptr},
        {"-3", 3, NoPosition, "", "Invalid line number -- must be from 1 to 10"},
        {"'a", 3, L(4, 3), "", nullptr},
        {"'a+1", 3, L(5), "", nullptr},
        {"'b", 3, NoPosition, "", "mark 'b is unset"},
        {"''", 3, L(1), "", nullptr},
        {"'`", 3, L(1), "", nullptr},
        {"'A", 3, NoPosition, "", nullptr},
        {"'", 3, NoPosition, "", nullptr},
        {"/x/", 3, L(5), "", nullptr},
        {"/x/p", 3, L(5), "p", nullptr},
        {"/x", 3, L(5), "", nullptr},
        {"/x/+1", 3, L(6), "", nullptr},
        {"/x/-1", 8, L(2), "", nullptr},
        {"?x?", 5, L(3, 6), "", nullptr},
        {"?x", 3, L(8, 4), "", nullptr},
        {"/nowhere/", 3, NoPosition, "", "Not found"}, // the search engine reports the failure
        {"5;/x/", 1, L(8, 4), "", nullptr},
        {"1;+2p", 7, L(3), "p", nullptr},
        {"3,5", 1, L(3), ",5", nullptr},
        {"d", 3, L(3, 2), "d", nullptr},
    };
    for (const AddressCase& c : cases) {
        load(Fixture);
        cursor = makePosition(c.cursorLine, c.cursorLine == 3 ? 2 : 0);
        Position mark = cursor;
        const char* rest = parse_address(c.address, mark);
        EXPECT_EQ(mark, c.expected)
            << c.address << " gave line " << lineOf(mark) << " column " << columnOf(mark);
        EXPECT_STREQ(rest, c.rest) << c.address;
        if (c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.address;
        else
            EXPECT_TRUE(messages.empty()) << c.address << ": " << messages.front();
    }
}

// Where the search starts shows in what it finds: from the last character of the mark's line
// an "x" at the start of the next line is the first one found; starting earlier would find the
// "x" of line 3, starting at the next line would pass over the one at its column 0.
TEST_F(Address, ForwardSearchStartsAtTheLastCharacterOfTheLine) {
    std::vector<const char*> lines = Fixture;
    lines[3] = "xdelta";
    load(lines);
    cursor = L(3, 2);
    Position mark = cursor;
    parse_address("/x/", mark);
    EXPECT_EQ(mark, L(4));
    // An empty line starts at its column 0: the search goes on below it.
    lines[6] = "x zeta";
    load(lines);
    mark = L(6);
    parse_address("/x/", mark);
    EXPECT_EQ(mark, L(7));
    EXPECT_TRUE(messages.empty());
}

// The pattern handed to the search is the text between the delimiters: "/x/" finds an "x",
// never a "/".
TEST_F(Address, PatternIsTheTextBetweenTheDelimiters) {
    std::vector<const char*> lines = Fixture;
    lines[3] = "de/ta";
    load(lines);
    Position mark = L(1);
    const char* rest = parse_address("/x/p", mark);
    EXPECT_EQ(mark, L(3, 6));
    EXPECT_STREQ(rest, "p");
    mark = L(1);
    rest = parse_address("/\\//", mark);
    EXPECT_EQ(mark, L(4, 2));
    EXPECT_STREQ(rest, "");
}

TEST_F(Address, BackwardSearchStartsAtTheStartOfTheLine) {
    std::vector<const char*> lines = Fixture;
    lines[2] = "x gamma x";
    load(lines);
    Position mark = L(3, 6);
    parse_address("?x?", mark);
    // Neither "x" on line 3 is before the start of the line: the search wraps to line 8.
    EXPECT_EQ(mark, L(8, 4));
}

TEST_F(Address, EscapedDelimiterBelongsToThePattern) {
    std::vector<const char*> lines = Fixture;
    lines[1] = "a/b";
    load(lines);
    Position mark = L(1);
    const char* rest = parse_address("/a\\/b/q", mark);
    EXPECT_EQ(mark, L(2));
    EXPECT_STREQ(rest, "q");
}

TEST_F(Address, SecondAddressStartsFromTheFirst) {
    Position from = L(1);
    parse_address("+2", from);
    EXPECT_EQ(from, L(3));
    Position to = from;
    parse_address("+2", to);
    EXPECT_EQ(to, L(5));
}

TEST_F(Address, PatternFromALineBeyondTheTextFails) {
    Position mark = L(1);
    parse_address("20;/x/", mark);
    EXPECT_EQ(mark, NoPosition);
    EXPECT_EQ(search::state.lastPattern, nullptr); // no search was made
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid line number -- must be from 1 to 10"});
}

} // namespace
