// The search engine over a small text: directions, wrapscan, "(wrapped)", line offsets, the last
// pattern, and the message of every failure, in the real text store.
#include "host/charclass.h"
#include "host/report.h"
#include "host/signals.h"
#include "options/options.h"
#include "regex/regex.h"
#include "regex/search.h"
#include "test_support.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
std::vector<std::string>& shown = support::CapturedMessages::texts;
} // namespace

namespace {

constexpr Position at(LineNumber line, Column column) {
    return makePosition(line, column);
}

class Search : public support::EditorTestWith<support::resetStoreState> {
  protected:
    void SetUp() override {
        EditorTestWith::SetUp();
        regex::resetRegex();
        search::resetSearch();
        interruptPending = 0;
        load({"alpha one", "beta two", "gamma one two", "", "delta"});
    }
    void TearDown() override {
        search::resetSearch();
        regex::resetRegex();
        EditorTestWith::TearDown();
    }
    // A fresh store holding the lines (none: an empty store); nothing shown yet.
    void load(const std::vector<std::string>& lines) {
        textstore::resetForTests();
        if (!lines.empty()) {
            std::string bytes;
            for (const std::string& line : lines) (bytes += line) += '\n';
            loadFixture(bytes);
        }
        ASSERT_EQ(textstore::blocks.lineCount, static_cast<LineNumber>(lines.size()));
        shown.clear();
    }
    std::string lastMessage() { return shown.empty() ? "" : shown.back(); }
};

struct SearchCase {
    bool backward;
    int wrapscan;
    Position from;
    const char* text;
    Position result;
    const char* message; // the last message shown, "" for none
};

const SearchCase searchCases[] = {
    // forward: starts one character after the cursor
    {false, 1, at(1, 0), "/one", at(1, 6), ""},
    {false, 1, at(1, 6), "/one", at(3, 6), ""},
    {false, 1, at(1, 8), "/two", at(2, 5), ""}, // the cursor's last character: next line
    {false, 1, at(1, 0), "/^beta", at(2, 0), ""},
    {false, 1, at(2, 0), "/^", at(3, 0), ""}, // "^" after the start column never matches there
    {false, 1, at(3, 2), "/^", at(4, 0), ""},
    {false, 1, at(3, 0), "/^$", at(4, 0), ""},
    {false, 1, at(1, 0), "/t\\(w\\)o/", at(2, 5), ""},
    // forward wrapping
    {false, 1, at(3, 10), "/alpha", at(1, 0), "(wrapped)"},
    {false, 1, at(5, 2), "/one", at(1, 6), "(wrapped)"},
    {false, 1, at(1, 3), "/alpha", at(1, 0), "(wrapped)"}, // only before the cursor on its line
    {false, 0, at(3, 10), "/alpha", NoPosition, "Hit bottom without finding RE"},
    {false, 1, at(2, 0), "/zebra", NoPosition, "Not found"},
    // backward: the last match before the cursor, then whole lines above
    {true, 1, at(3, 13), "?one", at(3, 6), ""},
    {true, 1, at(3, 6), "?one", at(1, 6), ""},
    {true, 1, at(3, 0), "?t", at(2, 5), ""},
    {true, 1, at(2, 5), "?t", at(2, 2), ""},
    {true, 1, at(5, 0), "?", NoPosition, "RE error: No previous RE"},
    {true, 1, at(1, 5), "?delta", at(5, 0), "(wrapped)"},
    {true, 1, at(1, 0), "?alpha", at(1, 0), "(wrapped)"}, // the cursor's line is searched again
    {true, 0, at(2, 0), "?delta", NoPosition, "Hit top without finding RE"},
    {true, 1, at(2, 0), "?zebra", NoPosition, "Not found"},
    // line offsets: column 0 of the match's line plus the offset
    {false, 1, at(1, 0), "/two/+1", at(3, 0), ""},
    {false, 1, at(1, 0), "/two/-1", at(1, 0), ""},
    {false, 1, at(1, 0), "/two/0", at(2, 0), ""},
    {false, 1, at(1, 0), "/delta/+1", NoPosition, "search offset too big"},
    {true, 1, at(3, 0), "?alpha?-1", NoPosition, "search offset too big"},
    {true, 1, at(5, 0), "?two?+2", at(5, 0), ""},
    // either delimiter introduces the text; an escaped delimiter is part of the pattern
    {false, 1, at(1, 0), "?two", at(2, 5), ""},
    // pattern errors fail the search
    {false, 1, at(1, 0), "/a\\(", NoPosition, "RE error: Not enough \\)s"},
};

TEST_F(Search, DirectionsWrapscanAndOffsets) {
    for (const SearchCase& c : searchCases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(lineOf(c.from)) + ":" +
                     std::to_string(columnOf(c.from)));
        options::state.wrapscan = static_cast<uint8_t>(c.wrapscan);
        shown.clear();
        if (std::string(c.text) == "?") {
            regex::resetRegex(); // no previous pattern at all
            EXPECT_EQ(searchBackward(c.from, c.text), NoPosition);
        } else {
            Position result =
                c.backward ? searchBackward(c.from, c.text) : searchForward(c.from, c.text);
            EXPECT_EQ(result, c.result) << lineOf(result) << ":" << columnOf(result);
        }
        EXPECT_EQ(lastMessage(), c.message);
    }
}

// A search that starts inside a line sees the characters before its start: "\<" does not
// match inside a word, forward, backward and with "n".
TEST_F(Search, WordAnchorsSeeTheWholeLine) {
    load({"aab ab", "xab"});
    EXPECT_EQ(searchForward(at(1, 0), "/\\<a"), at(1, 4));
    EXPECT_EQ(searchAgain(at(1, 4), false), at(1, 0)); // wraps past "xab" to the first line
    EXPECT_EQ(searchBackward(at(1, 5), "?\\<a"), at(1, 4));
    EXPECT_EQ(searchForward(at(1, 0), "/b\\>"), at(1, 2));
    EXPECT_EQ(searchForward(at(1, 2), "/b\\>"), at(1, 5));
}

TEST_F(Search, OffsetMakesTheSearchLineWise) {
    EXPECT_EQ(searchForward(at(1, 0), "/two/+1"), at(3, 0));
    EXPECT_TRUE(search::state.offsetUsed);
    EXPECT_EQ(searchForward(at(1, 0), "/two"), at(2, 5));
    EXPECT_FALSE(search::state.offsetUsed);
}

TEST_F(Search, EscapedDelimiterAndSlashInsideTheQuestionForm) {
    load({"a/b", "x?y"});
    EXPECT_EQ(searchForward(at(1, 0), "/\\//"), at(1, 1));
    EXPECT_EQ(searchForward(at(2, 0), "/a\\/b/"), at(1, 0));
    // Behind "?" the escaped delimiter stays a closure: "x\?y" is x, optional, then y.
    EXPECT_EQ(searchForward(at(1, 0), "?x\\?y?"), at(2, 2));
    EXPECT_EQ(searchBackward(at(2, 2), "?/"), at(1, 1));
}

TEST_F(Search, RepeatKeepsTheDirectionAndNeedsAPattern) {
    EXPECT_EQ(searchAgain(at(1, 0), false), NoPosition);
    EXPECT_EQ(lastMessage(), "No previous expression");
    EXPECT_EQ(searchForward(at(1, 0), nullptr), NoPosition);
    EXPECT_EQ(lastMessage(), "No previous expression");

    EXPECT_EQ(searchBackward(at(3, 13), "?one"), at(3, 6));
    EXPECT_TRUE(search::state.backward);
    EXPECT_EQ(searchAgain(at(3, 6), false), at(1, 6)); // "n": backward again
    EXPECT_EQ(searchAgain(at(1, 6), true), at(3, 6));  // "N": forward
    EXPECT_TRUE(search::state.backward);
    EXPECT_EQ(searchForward(at(1, 0), "/two"), at(2, 5));
    EXPECT_FALSE(search::state.backward);
    EXPECT_EQ(searchAgain(at(2, 5), false), at(3, 10));
    // nullptr repeats the last pattern without touching the direction
    EXPECT_EQ(searchBackward(at(3, 10), nullptr), at(2, 5));
    EXPECT_FALSE(search::state.backward);
}

TEST_F(Search, EmptyPatternReusesThePreviousOneAndAFailedCompileKeepsTheLast) {
    EXPECT_EQ(searchForward(at(1, 0), "/beta"), at(2, 0));
    EXPECT_EQ(searchForward(at(2, 0), "/"), at(2, 0)); // wraps round to the only match
    EXPECT_EQ(lastMessage(), "(wrapped)");
    EXPECT_EQ(searchForward(at(1, 0), "/[x"), NoPosition);
    EXPECT_EQ(lastMessage(), "RE error: ] missing");
    EXPECT_EQ(searchAgain(at(1, 0), false), at(2, 0));
}

TEST_F(Search, WrapNoticeCanBeSilenced) {
    search::state.wrapNotice = false;
    EXPECT_EQ(searchForward(at(5, 0), "/alpha"), at(1, 0));
    EXPECT_TRUE(shown.empty());
}

TEST_F(Search, IgnorecaseAppliesAtSearchTime) {
    EXPECT_EQ(searchForward(at(1, 0), "/GAMMA"), NoPosition);
    options::state.ignorecase = 1;
    EXPECT_EQ(searchAgain(at(1, 0), false), at(3, 0));
}

TEST_F(Search, EmptyMatchesMakeProgressBackward) {
    load({"aaa"});
    EXPECT_EQ(searchBackward(at(1, 3), "?x*"), at(1, 2));
    EXPECT_EQ(searchBackward(at(1, 3), "?a*"), at(1, 0)); // the next attempt starts at the end
}

TEST_F(Search, EmptyTextFails) {
    load({});
    EXPECT_EQ(searchForward(NoPosition, "/x"), NoPosition);
    EXPECT_EQ(lastMessage(), "Not found");
    options::state.wrapscan = 0;
    EXPECT_EQ(searchBackward(NoPosition, "?x"), NoPosition);
    EXPECT_EQ(lastMessage(), "Hit top without finding RE");
}

TEST_F(Search, InterruptStopsALongSearch) {
    std::vector<std::string> many(5000, "nothing here");
    load(many);
    interruptPending = 1;
    EXPECT_EQ(searchForward(at(1, 0), "/absent"), NoPosition);
    EXPECT_TRUE(shown.empty());
    interruptPending = 0;
}

} // namespace
