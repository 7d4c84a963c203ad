// The ex address grammar: parse_address over a small text with marks and searches.
#include "ex/ex.h"
#include "regex/search.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The services parse_address uses: a text of lines, marks, messages and a literal search.
namespace {
std::vector<std::string> text;
std::vector<std::string> messages;
std::vector<std::pair<Position, std::string>> searches; // start and text of each search
std::string fetched;
} // namespace

textstore::BlockState textstore::blocks;
textstore::LineState textstore::lines;
Position cursor;

void showMessage(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    messages.push_back(buffer);
}

char* fetchLine(LineNumber line) {
    fetched = text.at(line - 1);
    return fetched.data();
}

// The pattern is taken literally; the search wraps around the text once.
Position searchForward(Position from, const char* pattern) {
    searches.emplace_back(from, pattern);
    std::string want = pattern + 1;
    LineNumber count = static_cast<LineNumber>(text.size());
    LineNumber line = lineOf(from);
    size_t column = columnOf(from) + 1;
    for (int step = 0; step <= count; step++) {
        if (column <= text[line - 1].size()) {
            size_t at = text[line - 1].find(want, column);
            if (at != std::string::npos) return makePosition(line, static_cast<int>(at));
        }
        line = line % count + 1;
        column = 0;
    }
    return 0;
}

Position searchBackward(Position from, const char* pattern) {
    searches.emplace_back(from, pattern);
    std::string want = pattern + 1;
    LineNumber count = static_cast<LineNumber>(text.size());
    LineNumber line = lineOf(from);
    int before = columnOf(from);
    for (int step = 0; step <= count; step++) {
        const std::string& s = text[line - 1];
        size_t at = std::string::npos;
        for (size_t i = 0; i + want.size() <= s.size() && static_cast<int>(i) < before; i++)
            if (s.compare(i, want.size(), want) == 0) at = i;
        if (at != std::string::npos) return makePosition(line, static_cast<int>(at));
        line = line == 1 ? count : line - 1;
        before = 2048;
    }
    return 0;
}

namespace {

struct AddressCase {
    const char* address;
    LineNumber cursorLine;
    Position expected;
    const char* rest; // what follows the address
    const char* message;
};

class Address : public ::testing::Test {
  protected:
    void SetUp() override {
        text = {"alpha", "beta", "gamma x", "delta", "x epsilon",
                "",      "zeta", "eta x",   "theta", "iota"};
        textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
        textstore::lines.marks.fill(0);
        textstore::lines.marks['a' - 'a'] = makePosition(4, 3);
        messages.clear();
        searches.clear();
    }
};

constexpr Position L(LineNumber line, int column = 0) {
    return makePosition(line, column);
}

TEST_F(Address, Grammar) {
    const AddressCase cases[] = {
        {".", 3, L(3, 2), "", nullptr},
        {"$", 3, L(10), "", nullptr},
        {"5", 3, L(5), "", nullptr},
        {"  5p", 3, L(5), "p", nullptr},
        {"10", 3, L(10), "", nullptr},
        {"11", 3, 0, "", "Invalid line number -- must be from 1 to 10"},
        {"99999999999999", 3, 0, "", "Invalid line number -- must be from 1 to 10"},
        {"0", 3, 0, "", nullptr},
        {"+", 3, L(4), "", nullptr},
        {"-", 3, L(2), "", nullptr},
        {"-0", 3, L(2), "", nullptr},
        {"+2+3", 3, L(8), "", nullptr},
        {".+1", 3, L(4), "", nullptr},
        {"$-2", 3, L(8), "", nullptr},
        {".+1", 10, 0, "", "Invalid line number -- must be from 1 to 10"},
        {"+1000", 3, 0, "", "Invalid line number -- must be from 1 to 10"},
        {"+1000+1", 3, 0, "+1", nullptr},
        {"-3", 3, 0, "", "Invalid line number -- must be from 1 to 10"},
        {"'a", 3, L(4, 3), "", nullptr},
        {"'a+1", 3, L(5), "", nullptr},
        {"'b", 3, 0, "", "mark 'b is unset"},
        {"''", 3, L(1), "", nullptr},
        {"'`", 3, L(1), "", nullptr},
        {"'A", 3, 0, "", nullptr},
        {"'", 3, 0, "", nullptr},
        {"/x/", 3, L(5), "", nullptr},
        {"/x/p", 3, L(5), "p", nullptr},
        {"/x", 3, L(5), "", nullptr},
        {"/x/+1", 3, L(6), "", nullptr},
        {"/x/-1", 8, L(2), "", nullptr},
        {"?x?", 5, L(3, 6), "", nullptr},
        {"?x", 3, L(8, 4), "", nullptr},
        {"/nowhere/", 3, 0, "", nullptr},
        {"5;/x/", 1, L(8, 4), "", nullptr},
        {"1;+2p", 7, L(3), "p", nullptr},
        {"3,5", 1, L(3), ",5", nullptr},
        {"d", 3, L(3, 2), "d", nullptr},
    };
    for (const AddressCase& c : cases) {
        SetUp();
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

TEST_F(Address, ForwardSearchStartsAtTheLastCharacterOfTheLine) {
    cursor = L(3, 2);
    Position mark = cursor;
    parse_address("/x/", mark);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].first, L(3, 6)); // "gamma x" ends at column 6
    EXPECT_EQ(searches[0].second, "/x");
    // An empty line starts at its column 0.
    searches.clear();
    mark = L(6);
    parse_address("/x/", mark);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].first, L(6));
    EXPECT_EQ(mark, L(8, 4));
}

TEST_F(Address, BackwardSearchStartsAtTheStartOfTheLine) {
    Position mark = L(3, 6);
    parse_address("?x?", mark);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].first, L(3));
    EXPECT_EQ(searches[0].second, "?x");
    EXPECT_EQ(mark, L(8, 4)); // the "x" on line 3 is not before the start: wraps to line 8
}

TEST_F(Address, EscapedDelimiterBelongsToThePattern) {
    text[1] = "a/b";
    Position mark = L(1);
    const char* rest = parse_address("/a\\/b/q", mark);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].second, "/a\\/b");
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
    EXPECT_EQ(mark, 0);
    EXPECT_TRUE(searches.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid line number -- must be from 1 to 10"});
}

} // namespace
