// The movements over a small fixture text: one table of cases per family, each a key, a start,
// a count and a pending operator against the expected destination (0 = the movement fails).
#include "host/charclass.h"
#include "regex/regex.h"
#include "regex/search.h"
#include "screen/keys.h"
#include "textstore_support.h"
#include "visual/movements.h"
#include "visual/visual.h"

#include <string>

namespace {

constexpr Position at(LineNumber line, Column column) {
    return makePosition(line, column);
}

// Line 4 holds one sentence end followed by two blanks; line 5 is a paragraph macro.
const char* const Fixture = "alpha beta, gamma.\n"                   // 1
                            "  indented line\n"                      // 2
                            "\n"                                     // 3
                            "second (para [x] {y}) end.  Next one\n" // 4
                            ".PP\n"                                  // 5
                            "last words here\n"                      // 6
                            "{ section\n"                            // 7
                            "end x.y\n";                             // 8

class Movements : public support::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        charclass::rebuild(nullptr);
        regex::resetRegex();
        search::resetSearch();
        keys::resetForTests();
        movements::resetForTests();
        visual::state.extraFlags = 0;
        load(Fixture);
        ASSERT_EQ(textstore::blocks.lineCount, 8);
    }
    void TearDown() override {
        search::resetSearch();
        StoreTest::TearDown();
    }
};

struct CursorCase {
    CursorHandler handler;
    int key;
    Position from;
    long count;
    int pendingOperator;
    Position expected;
};

void runCases(const CursorCase* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const CursorCase& c = cases[i];
        Position got = NoPosition;
        support::messagesOf([&] { got = c.handler(c.from, c.count, c.key, c.pendingOperator); });
        EXPECT_EQ(got, c.expected)
            << "case " << i << ": key '" << static_cast<char>(c.key) << "' from line "
            << lineOf(c.from) << " column " << columnOf(c.from) << " count " << c.count
            << "; got line " << lineOf(got) << " column " << columnOf(got);
    }
}

TEST_F(Movements, CharactersAndColumns) {
    const CursorCase cases[] = {
        {moveLeft, 'h', at(1, 3), 0, 0, at(1, 2)},
        {moveLeft, 'h', at(1, 3), 3, 0, at(1, 0)},
        {moveLeft, 'h', at(1, 3), 4, 0, 0},
        {moveLeft, 'h', at(1, 0), 0, 0, 0},
        {moveRight, 'l', at(1, 0), 2, 0, at(1, 2)},
        {moveRight, 'l', at(1, 17), 0, 0, 0},           // on the last character: the bell
        {moveRight, 'l', at(1, 17), 0, 'd', at(1, 17)}, // but d l takes that character
        {moveRight, ' ', at(3, 0), 0, 0, 0},            // an empty line
        {moveToFirstNonBlank, '^', at(2, 10), 0, 0, at(2, 2)},
        {moveToFirstNonBlank, '^', at(3, 0), 0, 0, at(3, 0)},
        {moveToEndOfLine, '$', at(2, 3), 5, 0, at(2, EndOfLineColumn)},
        {moveToColumn, '|', at(1, 9), 0, 0, at(1, 0)},
        {moveToColumn, '|', at(1, 0), 7, 0, at(1, 6)},
        {moveToColumn, '|', at(1, 0), 80, 0, at(1, EndOfLineColumn)},
    };
    runCases(cases, std::size(cases));
}

TEST_F(Movements, ColumnsCountTabsAndControlCharacters) {
    load("\tab\x01z\n");
    const CursorCase cases[] = {
        {moveToColumn, '|', at(1, 3), 1, 0, at(1, 0)}, // inside the tab
        {moveToColumn, '|', at(1, 0), 8, 0, at(1, 0)}, // the tab's last column
        {moveToColumn, '|', at(1, 0), 9, 0, at(1, 1)},
        {moveToColumn, '|', at(1, 0), 12, 0, at(1, 3)}, // the second column of "^A"
        {moveToColumn, '|', at(1, 0), 13, 0, at(1, 4)},
    };
    runCases(cases, std::size(cases));
}

// With `charattr` (full configuration) a backslash, "f" and a letter take no column; the reduced
// configuration has no such option and the three are ordinary characters.
TEST_F(Movements, FormatCodesTakeNoColumnOnlyWithCharattr) {
    load("\\fBbold\n");
#ifndef TAMZO_REDUCED
    options::state.charattr = 1;
    EXPECT_EQ(moveToColumn(at(1, 0), 1, '|', 0), at(1, 3));
    EXPECT_EQ(moveToColumn(at(1, 0), 2, '|', 0), at(1, 4));
    options::state.charattr = 0;
#endif
    EXPECT_EQ(moveToColumn(at(1, 0), 1, '|', 0), at(1, 0));
    EXPECT_EQ(moveToColumn(at(1, 0), 4, '|', 0), at(1, 3));
}

TEST_F(Movements, Lines) {
    const CursorCase cases[] = {
        {moveLines, 'j', at(1, 5), 0, 0, at(2, 5)},
        {moveLines, 'j', at(1, 5), 7, 0, at(8, 5)},
        {moveLines, 'j', at(1, 5), 8, 0, 0},
        {moveLines, '+', at(7, 0), 0, 0, at(8, 0)},
        {moveLines, '\r', at(8, 0), 0, 0, 0},
        {moveLines, 'k', at(1, 0), 0, 0, 0},
        {moveLines, '-', at(4, 3), 2, 0, at(2, 3)},
        {moveLines, 'P' & 0x1f, at(4, 3), 0, 0, at(3, 3)},
        {moveLines, '_', at(4, 3), 0, 0, at(4, 3)},
        {moveLines, '_', at(4, 3), 3, 0, at(6, 3)},
        {moveLines, 'G', at(4, 3), 0, 0, at(8, 0)},
        {moveLines, 'G', at(4, 3), 2, 0, at(2, 0)},
        {moveLines, 'G', at(4, 3), 99, 0, 0},
    };
    runCases(cases, std::size(cases));
    EXPECT_EQ(support::messagesOf([] { moveLines(at(1, 0), 99, 'G', 0); }), "Only 8 lines\n");
}

TEST_F(Movements, Words) {
    const CursorCase cases[] = {
        {wordForward, 'w', at(1, 0), 0, 0, at(1, 6)},
        {wordForward, 'w', at(1, 6), 0, 0, at(1, 10)}, // punctuation is a word of its own
        {wordForward, 'W', at(1, 6), 0, 0, at(1, 12)},
        {wordForward, 'w', at(1, 12), 0, 0, at(1, 17)},
        {wordForward, 'w', at(1, 17), 0, 0, at(2, 2)}, // across the line end and the indentation
        {wordForward, 'w', at(2, 11), 0, 0, at(4, 0)}, // empty lines are passed over
        {wordForward, 'w', at(1, 0), 3, 0, at(1, 12)},
        {wordForward, 'w', at(8, 6), 0, 0, 0}, // no next line
        // With an operator: the last count stops at the line end, one before the position found.
        {wordForward, 'w', at(1, 17), 0, 'd', at(1, 17)},
        {wordForward, 'w', at(1, 12), 2, 'd', at(1, 17)},
        {wordForward, 'w', at(1, 0), 0, 'd', at(1, 5)},
        {wordForward, 'w', at(8, 4), 0, 'd', at(8, 4)}, // "x" alone: "." is the next word
        // c w changes to the end of the word and keeps the blank; on a blank it takes that
        // blank alone.
        {wordForward, 'w', at(1, 0), 0, 'c', at(1, 4)},
        {wordForward, 'w', at(1, 5), 0, 'c', at(1, 5)},
        {wordForward, 'w', at(1, 0), 2, 'c', at(1, 9)},
        {wordBackward, 'b', at(1, 6), 0, 0, at(1, 0)},
        {wordBackward, 'b', at(1, 8), 0, 0, at(1, 6)},
        {wordBackward, 'b', at(2, 2), 0, 0, at(1, 17)},
        {wordBackward, 'B', at(2, 2), 0, 0, at(1, 12)},
        {wordBackward, 'b', at(4, 0), 0, 0, at(2, 11)}, // over the empty line
        {wordBackward, 'b', at(1, 0), 0, 0, 0},
        {wordBackward, 'b', at(1, 17), 3, 0, at(1, 6)},
        {wordEnd, 'e', at(1, 0), 0, 0, at(1, 4)},
        {wordEnd, 'e', at(1, 4), 0, 0, at(1, 9)},
        {wordEnd, 'E', at(1, 6), 0, 0, at(1, 10)},
        {wordEnd, 'e', at(1, 17), 0, 0, at(2, 9)},
        {wordEnd, 'e', at(8, 6), 0, 0, 0},
        {wordEnd, 'e', at(1, 0), 2, 0, at(1, 9)},
    };
    runCases(cases, std::size(cases));
}

TEST_F(Movements, SentencesParagraphsAndBrackets) {
    const std::string line4 = "second (para [x] {y}) end.  Next one";
    const int next = static_cast<int>(line4.find("Next"));
    const CursorCase cases[] = {
        {moveSentence, ')', at(4, 0), 0, 0, at(4, next)},
        {moveSentence, ')', at(1, 0), 0, 0, at(2, 2)}, // "gamma." ends its line
        {moveSentence, '(', at(4, next + 2), 0, 0, at(4, next)},
        {moveSentence, '(', at(4, 3), 0, 0, at(2, 2)},
        {moveSentence, '(', at(1, 3), 0, 0, at(1, 0)},
        {moveParagraph, '}', at(1, 0), 0, 0, at(3, 0)},
        {moveParagraph, '}', at(3, 0), 0, 0, at(5, 0)}, // ".PP" is a boundary
        {moveParagraph, '}', at(5, 0), 0, 0, at(8, 0)}, // but not where the movement starts
        {moveParagraph, '}', at(1, 0), 2, 0, at(5, 0)},
        {moveParagraph, '{', at(6, 4), 0, 0, at(5, 0)},
        {moveParagraph, '{', at(2, 4), 0, 0, at(1, 0)},
        {matchBracket, '%', at(4, 0), 0, 0, at(4, static_cast<int>(line4.find(')')))},
        {matchBracket, '%', at(4, 20), 0, 0, at(4, 7)},
        {matchBracket, '%', at(4, 13), 0, 0, at(4, 15)},
        {matchBracket, '%', at(4, 17), 0, 0, at(4, 19)},
        {matchBracket, '%', at(1, 0), 0, 0, 0}, // no bracket on the line
        {matchBracket, '%', at(6, 0), 50, 0, at(4, 0)},
        {matchBracket, '%', at(6, 0), 100, 0, at(8, 0)},
        {matchBracket, '%', at(6, 0), 101, 0, 0},
    };
    runCases(cases, std::size(cases));
    EXPECT_EQ(support::messagesOf([] { matchBracket(at(1, 0), 101, '%', 0); }),
              "can only be from 1% to 100%\n");
}

TEST_F(Movements, BracketsAcrossLinesNest) {
    load("f(a,\n\n  (b)\n) x\n");
    EXPECT_EQ(matchBracket(at(1, 0), 0, '%', 0), at(4, 0));
    EXPECT_EQ(matchBracket(at(4, 0), 0, '%', 0), at(1, 1));
    load("(\nno end\n");
    EXPECT_EQ(matchBracket(at(1, 0), 0, '%', 0), NoPosition);
}

TEST_F(Movements, SectionsReadTheSecondBracket) {
    struct Case {
        const char* keys; // the key after the first bracket
        int key;
        Position from;
        Position expected;
    } cases[] = {
        {"]", ']', at(1, 3), at(7, 0)}, {"]", ']', at(7, 3), at(8, 0)},
        {"[", '[', at(8, 3), at(7, 0)}, {"[", '[', at(6, 3), at(1, 0)}, // ".PP" is no section macro
        {"x", '[', at(8, 3), 0},        {"[", ']', at(1, 3), 0},
    };
    support::setString(options::state.sections, "SH");
    for (const Case& c : cases) {
        ASSERT_TRUE(insertTypeAhead(0, c.keys, false));
        EXPECT_EQ(moveSection(c.from, 0, c.key, 0), c.expected)
            << c.keys << " from line " << lineOf(c.from);
        discardTypeAhead();
    }
    // A section macro of the list stops "]]" as "{" does.
    load(std::string(Fixture) + ".SH name\nmore\n");
    ASSERT_TRUE(insertTypeAhead(0, "]", false));
    EXPECT_EQ(moveSection(at(8, 0), 0, ']', 0), at(9, 0));
}

TEST_F(Movements, ParagraphMacrosComeFromTheOption) {
    support::setString(options::state.paragraphs, "XY");
    EXPECT_EQ(moveParagraph(at(3, 0), 0, '}', 0), at(8, 0)); // ".PP" is ordinary text now
    load("a\n.XY\nb\n.X\nc\n");
    EXPECT_EQ(moveParagraph(at(1, 0), 0, '}', 0), at(2, 0));
    EXPECT_EQ(moveParagraph(at(3, 0), 0, '}', 0), at(5, 0)); // ".X" alone: the odd "Y" is no name
    support::setString(options::state.paragraphs, "XYZ");
    EXPECT_EQ(moveParagraph(at(3, 0), 0, '}', 0), at(5, 0));
}

TEST_F(Movements, Marks) {
    textstore::lines.marks[0] = at(6, 5);
    EXPECT_EQ(moveToMark(at(1, 0), 0, 'a'), at(6, 5));
    EXPECT_EQ(moveToMarkLine(at(1, 0), 0, 'a'), at(6, 5));
    std::string shown =
        support::messagesOf([] { EXPECT_EQ(moveToMark(at(1, 0), 0, 'b'), NoPosition); });
    EXPECT_EQ(shown, "mark 'b is unset\n");
    EXPECT_EQ(moveToMark(at(1, 0), 0, '`'), at(1, 0)); // no previous context yet
    EXPECT_EQ(moveToMarkLine(at(3, 0), 0, '\''), at(1, 0));
    textstore::lines.marks[PreviousContextMark] = at(4, 9);
    EXPECT_EQ(moveToMark(at(1, 0), 0, '`'), at(4, 9));
    EXPECT_EQ(moveToMarkLine(at(1, 0), 0, '\''), at(4, 9));
    EXPECT_EQ(moveToMark(at(1, 0), 0, 'A'), NoPosition);
    EXPECT_EQ(moveToMark(at(1, 0), 0, '1'), NoPosition);
}

TEST_F(Movements, CharacterSearchesAndTheirMemory) {
    // Line 1: "alpha beta, gamma."
    EXPECT_EQ(
        support::messagesOf([] { EXPECT_EQ(repeatCharSearch(at(1, 0), 0, ';', 0), NoPosition); }),
        "No previous f, F, t, or T command\n");
    EXPECT_EQ(findForward(at(1, 0), 0, 'a'), at(1, 4));
    EXPECT_EQ(findForward(at(1, 0), 2, 'a'), at(1, 9));
    EXPECT_EQ(findForward(at(1, 0), 9, 'a'), NoPosition); // more than there are
    EXPECT_EQ(findForward(at(1, 0), 0, 'q'), NoPosition);
    EXPECT_EQ(findBackward(at(1, 9), 0, 'a'), at(1, 4));
    EXPECT_EQ(findBackward(at(1, 4), 0, 'a'), at(1, 0));
    EXPECT_EQ(findBackward(at(1, 0), 0, 'a'), NoPosition);
    EXPECT_EQ(tillForward(at(1, 0), 0, 'b'), at(1, 5));
    EXPECT_EQ(tillForward(at(1, 17), 0, 'x'), NoPosition); // at the last character
    EXPECT_EQ(tillBackward(at(1, 9), 0, 'l'), at(1, 2));
    EXPECT_EQ(tillBackward(at(1, 0), 0, 'a'), NoPosition);

    // A target right next to the cursor counts: the cursor stays, and a count starts there.
    EXPECT_EQ(tillForward(at(1, 3), 0, 'a'), at(1, 3));
    EXPECT_EQ(tillForward(at(1, 3), 2, 'a'), at(1, 8));
    EXPECT_EQ(tillBackward(at(1, 5), 0, 'a'), at(1, 5));
    EXPECT_EQ(tillBackward(at(1, 10), 2, 'a'), at(1, 5));
    // ";" after "t" with the target right after the cursor does not move.
    EXPECT_EQ(tillForward(at(1, 0), 0, 'b'), at(1, 5));
    EXPECT_EQ(repeatCharSearch(at(1, 5), 0, ';', 0), at(1, 5));
    // "," after "F" searches forward; a following ";" goes backward again.
    EXPECT_EQ(findBackward(at(1, 17), 0, 'a'), at(1, 16));
    EXPECT_EQ(repeatCharSearch(at(1, 9), 0, ',', 0), at(1, 13));
    EXPECT_EQ(repeatCharSearch(at(1, 9), 0, ';', 0), at(1, 4));
    EXPECT_EQ(repeatCharSearch(at(1, 9), 2, ';', 0), at(1, 0));
    EXPECT_EQ(movements::state.lastFind, 'F');
}

TEST_F(Movements, Searches) {
    char beta[] = "/beta";
    EXPECT_EQ(searchLine(at(1, 0), beta), at(1, 6));
    EXPECT_EQ(visual::state.extraFlags, 0);
    std::string shown;
    shown = support::messagesOf([] { EXPECT_EQ(repeatSearch(at(1, 6), 0, 'n', 0), at(1, 6)); });
    EXPECT_EQ(shown, "(wrapped)\n");
    char words[] = "?words";
    EXPECT_EQ(searchLine(at(8, 0), words), at(6, 5));
    support::messagesOf(
        [] { EXPECT_EQ(repeatSearch(at(8, 0), 0, 'N', 0), at(6, 5)); }); // forward, wrapped
    // With an offset: column 0 of the match's line plus the offset, and a line-wise range.
    char offset[] = "/section/-1";
    EXPECT_EQ(searchLine(at(1, 0), offset), at(6, 0));
    EXPECT_EQ(visual::state.extraFlags, Inclusive | LineMode);
    char far[] = "/end x/+5";
    visual::state.extraFlags = 0;
    shown = support::messagesOf([&] { EXPECT_EQ(searchLine(at(1, 0), far), NoPosition); });
    EXPECT_EQ(shown, "search offset too big\n");
    options::state.wrapscan = 0;
    char missing[] = "/alpha";
    shown = support::messagesOf([&] { EXPECT_EQ(searchLine(at(2, 0), missing), NoPosition); });
    EXPECT_EQ(shown, "Hit bottom without finding RE\n");
}

TEST_F(Movements, SearchWordBuildsAWholeWordPattern) {
    load("line lines\nline\n");
    cursor = at(1, 0);
    support::messagesOf([] { EXPECT_EQ(searchWord("line", at(1, 0), 0), at(2, 0)); });
    EXPECT_FALSE(search::state.backward);
    // A word that does not fit the pattern buffer is refused.
    support::messagesOf(
        [] { EXPECT_EQ(searchWord("abcdefghijklmnopqrstuvwxyz", at(1, 0), 0), NoPosition); });
}

} // namespace
