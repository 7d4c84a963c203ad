// The pattern compiler and matcher: every token in both dialects, every error, the program and
// fixed fields, and a pattern that would make plain backtracking run away.
#include "host/charclass.h"
#include "host/report.h"
#include "options/options.h"
#include "regex/regex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The messages the real showMessage built, caught while a capture is installed.
std::vector<std::string>& shown = support::CapturedMessages::texts;
} // namespace

namespace {

// The options, character tables, previous pattern text and captured messages are globals that
// outlive a test, so they are reset before the body runs. The capture member is constructed before
// SetUp, so messages are already being caught by then.
class Regex : public ::testing::Test {
  protected:
    void SetUp() override {
        options::resetOptions();
        charclass::rebuild(nullptr);
        regex::resetRegex();
        shown.clear();
    }
    void TearDown() override { regex::resetRegex(); }
    support::CapturedMessages capture;
};

// The offsets are compared only when matches is 1; rows that expect no match hold zeros there as
// fillers. An end offset is one past the last character: \(a*\)b on "aab" gives 0 to 3 for the
// whole match and 0 to 2 for group 1.
struct MatchCase {
    int magic;
    int ignorecase;
    const char* pattern;
    const char* subject;
    // When 0, the start of the subject does not count as a line start, so "^ab" fails on "ab".
    int atLineStart;
    int matches;
    int start;       // offset of the whole match
    int end;         // offset of its end
    int group1Start; // -1: group 1 unset (or not checked when the pattern has no group)
    int group1End;
};

// Each row: one token or rule of the pattern language.
const MatchCase matchCases[] = {
    // literals, leftmost match
    {1, 0, "abc", "xxabcabc", 1, 1, 2, 5, -1, -1},
    {1, 0, "abc", "abx", 1, 0, 0, 0, -1, -1},
    {1, 0, "b", "", 1, 0, 0, 0, -1, -1},
    // "." any character, never the end of the subject
    {1, 0, "a.c", "abc", 1, 1, 0, 3, -1, -1},
    {1, 0, "a.c", "ac", 1, 0, 0, 0, -1, -1},
    {1, 0, "a.", "a", 1, 0, 0, 0, -1, -1},
    // "*" greedy, zero allowed
    {1, 0, "a*b", "aaab", 1, 1, 0, 4, -1, -1},
    {1, 0, "x*", "abc", 1, 1, 0, 0, -1, -1},
    {1, 0, "x*", "", 1, 1, 0, 0, -1, -1},
    {1, 0, "ba*", "baaac", 1, 1, 0, 4, -1, -1},
    {1, 0, "a*a", "aaa", 1, 1, 0, 3, -1, -1},
    {1, 0, ".*c", "abcabc", 1, 1, 0, 6, -1, -1},
    // "\+" one or more
    {1, 0, "ba\\+", "bc ba", 1, 1, 3, 5, -1, -1},
    {1, 0, "a\\+", "bbb", 1, 0, 0, 0, -1, -1},
    {1, 0, "xa\\+a", "xaaa", 1, 1, 0, 4, -1, -1},
    // "\?" zero or one
    {1, 0, "ab\\?c", "ac abc", 1, 1, 0, 2, -1, -1},
    {1, 0, "ab\\?c\\?", "xa", 1, 1, 1, 2, -1, -1},
    {1, 0, "^x\\?", "", 1, 1, 0, 0, -1, -1},
    {1, 0, "ab\\?b", "abb", 1, 1, 0, 3, -1, -1},
    // counted closures
    {1, 0, "a\\{2\\}", "a aa", 1, 1, 2, 4, -1, -1},
    {1, 0, "a\\{2}", "aaaa", 1, 1, 0, 2, -1, -1},
    {1, 0, "a\\{2,}", "a aaaaa", 1, 1, 2, 7, -1, -1},
    {1, 0, "a\\{2,}", "a a", 1, 0, 0, 0, -1, -1},
    {1, 0, "a\\{1,3}", "aaaaa", 1, 1, 0, 3, -1, -1},
    {1, 0, "ba\\{0,2}c", "bc", 1, 1, 0, 2, -1, -1},
    {1, 0, "ba\\{0,2}c", "baaac", 1, 0, 0, 0, -1, -1},
    {1, 0, "a\\{2,0}", "aaaa", 1, 1, 0, 4, -1, -1},  // 0 after the comma: no upper limit
    {1, 0, "a\\{1,999}", "aaa", 1, 1, 0, 3, -1, -1}, // above 255: no upper limit
    // classes
    {1, 0, "[abc]", "xxcx", 1, 1, 2, 3, -1, -1},
    {1, 0, "[a-c]x", "dxbx", 1, 1, 2, 4, -1, -1},
    {1, 0, "[^a-c]", "abcd", 1, 1, 3, 4, -1, -1},
    {1, 0, "[-a]", "x-", 1, 1, 1, 2, -1, -1},
    {1, 0, "[a-c-]", "x-", 1, 1, 1, 2, -1, -1},
    {1, 0, "[]", "abc", 1, 0, 0, 0, -1, -1},
    {1, 0, "[^]", "abc", 1, 1, 0, 1, -1, -1},
    {1, 0, "[^]x", "x", 1, 0, 0, 0, -1, -1},
    {1, 0, "[]]", "]", 1, 0, 0, 0, -1, -1}, // "[]" then a literal "]": needs two characters
    {1, 0, "[]]", "x]", 1, 0, 0, 0, -1, -1},
    {1, 0, "[.*]", "ab*", 1, 1, 2, 3, -1, -1},
    {1, 0, "[\\]", "a\\", 1, 1, 1, 2, -1, -1},
    {1, 0, "[\xe0-\xff]", "a\xf0", 1, 1, 1, 2, -1, -1},
    {1, 0, "[^a]", "a\xf0", 1, 1, 1, 2, -1, -1},
    {1, 0, "[a-c]*d", "xabcad", 1, 1, 1, 6, -1, -1},
    // "^" anchor and "$" end of line; elsewhere literal
    {1, 0, "^ab", "abab", 1, 1, 0, 2, -1, -1},
    {1, 0, "^ab", "xab", 1, 0, 0, 0, -1, -1},
    {1, 0, "^ab", "ab", 0, 0, 0, 0, -1, -1}, // not at the start of a line
    {1, 0, "ab$", "abab", 1, 1, 2, 4, -1, -1},
    {1, 0, "ab$", "abx", 1, 0, 0, 0, -1, -1},
    {1, 0, "$", "abc", 1, 1, 3, 3, -1, -1},
    {1, 0, "^$", "", 1, 1, 0, 0, -1, -1},
    {1, 0, "^$", "a", 1, 0, 0, 0, -1, -1},
    {1, 0, "a$b", "xa$b", 1, 1, 1, 4, -1, -1},
    {1, 0, "a^b", "a^b", 1, 1, 0, 3, -1, -1},
    {1, 0, "a\\$", "a$", 1, 1, 0, 2, -1, -1},
    {1, 0, "^", "abc", 1, 1, 0, 0, -1, -1},
    {1, 0, "^^", "^a", 1, 1, 0, 1, -1, -1},
    // groups
    {1, 0, "\\(a*\\)b", "aab", 1, 1, 0, 3, 0, 2},
    {1, 0, "x\\(b*\\)c", "xc", 1, 1, 0, 2, 1, 1},
    {1, 0, "\\(a\\)\\(b\\)", "ab", 1, 1, 0, 2, 0, 1},
    {1, 0, "\\(\\(a\\)b\\)", "zab", 1, 1, 1, 3, 1, 3},
    {1, 0, "\\(a.*\\)\\(b*\\)", "xaab", 1, 1, 1, 4, 1, 4},
    // word boundaries
    {1, 0, "\\<the", "other the", 1, 1, 6, 9, -1, -1},
    {1, 0, "\\<the", "the end", 1, 1, 0, 3, -1, -1},
    {1, 0, "\\<the", "other", 1, 0, 0, 0, -1, -1},
    {1, 0, "the\\>", "thereby the", 1, 1, 8, 11, -1, -1},
    {1, 0, "the\\>", "the_", 1, 0, 0, 0, -1, -1},
    {1, 0, "\\<a\\>", "ba a_ a", 1, 1, 6, 7, -1, -1},
    {1, 0, "\\<", "  x", 1, 1, 2, 2, -1, -1},   // needs a word character at the position
    {1, 0, "\\>", " ab c", 1, 1, 3, 3, -1, -1}, // and one before it
    {1, 0, "\\<", "  ", 1, 0, 0, 0, -1, -1},
    {1, 0, "\\>", "", 1, 0, 0, 0, -1, -1},
    // a subject given alone: "\<" succeeds at its start
    {1, 0, "\\<b", "b", 0, 1, 0, 1, -1, -1},
    // escaped characters are literal
    {1, 0, "a\\.c", "abc a.c", 1, 1, 4, 7, -1, -1},
    {1, 0, "a\\*", "aa*", 1, 1, 1, 3, -1, -1},
    {1, 0, "\\[x", "[x", 1, 1, 0, 2, -1, -1},
    {1, 0, "\\\\", "a\\b", 1, 1, 1, 2, -1, -1},
    {1, 0, "\\/", "a/b", 1, 1, 1, 2, -1, -1},
    {1, 0, "\\n", "xn", 1, 1, 1, 2, -1, -1},
    {1, 0, "a\\", "a\\", 1, 1, 0, 2, -1, -1}, // a final backslash is itself
    {1, 0, "\\}", "}", 1, 1, 0, 1, -1, -1},
    // magic off: "." "*" "[" literal; "\." and "\*" special; no classes
    {0, 0, "a.c", "abc", 1, 0, 0, 0, -1, -1},
    {0, 0, "a.c", "xa.c", 1, 1, 1, 4, -1, -1},
    {0, 0, "a\\.c", "abc", 1, 1, 0, 3, -1, -1},
    {0, 0, "a*", "aaa*", 1, 1, 2, 4, -1, -1},
    {0, 0, "ba\\*", "baaa", 1, 1, 0, 4, -1, -1},
    {0, 0, "[ab]", "a [ab]", 1, 1, 2, 6, -1, -1},
    {0, 0, "[a", "[a", 1, 1, 0, 2, -1, -1},
    {0, 0, "a\\+\\>", "aa b", 1, 1, 0, 2, -1, -1},
    {0, 0, "^a$", "a", 1, 1, 0, 1, -1, -1},
    // ignorecase: literals and the first character fold, classes do not
    {1, 1, "abc", "xABC", 1, 1, 1, 4, -1, -1},
    {1, 1, "ABC", "xabc", 1, 1, 1, 4, -1, -1},
    {1, 1, "[a-c]", "B", 1, 0, 0, 0, -1, -1},
    {1, 1, "^A", "abc", 1, 1, 0, 1, -1, -1},
    {1, 1, "a\\+b", "xAaB", 1, 1, 1, 4, -1, -1},
    {1, 0, "abc", "ABC", 1, 0, 0, 0, -1, -1},
    // minimum length: too short subjects fail
    {1, 0, "a\\{3}", "aa", 1, 0, 0, 0, -1, -1},
    {1, 0, "x*yz", "y", 1, 0, 0, 0, -1, -1},
};

TEST_F(Regex, EveryTokenMatchesAsDocumented) {
    for (const MatchCase& c : matchCases) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' subject '" + c.subject + "' magic " +
                     std::to_string(c.magic) + " ic " + std::to_string(c.ignorecase));
        options::state.magic = static_cast<uint8_t>(c.magic);
        // Compilation runs with ignorecase off and the row's value is set just before matching, so
        // folding must be decided at match time: the compiled "abc" has to match "xABC" at 1 to 4
        // once the option is on.
        options::state.ignorecase = 0;
        shown.clear();
        CompiledPattern* p = compilePattern(c.pattern);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(shown.empty());
        options::state.ignorecase = static_cast<uint8_t>(c.ignorecase);
        int result = matchPattern(p, c.subject, c.atLineStart);
        EXPECT_EQ(result, c.matches);
        // If the expected and real results disagree, the check above has already failed the row,
        // and the pointers need not refer to this subject.
        if (result && c.matches) {
            EXPECT_EQ(p->startp[0] - c.subject, c.start);
            EXPECT_EQ(p->endp[0] - c.subject, c.end);
            // An empty group still counts as set: x\(b*\)c on "xc" gives 1 and 1 with a non-null
            // start.
            if (c.group1Start >= 0) {
                ASSERT_NE(p->startp[1], nullptr);
                EXPECT_EQ(p->startp[1] - c.subject, c.group1Start);
                EXPECT_EQ(p->endp[1] - c.subject, c.group1End);
            }
        }
        freePattern(p);
    }
}

// Matching from a column inside a line: the word anchors and "^" see the whole line.
TEST_F(Regex, MatchingFromInsideALineSeesTheWholeLine) {
    // Both from and start count from the beginning of the line, so "aab ab" searched from 1 gives
    // 4, not 3.
    struct {
        const char* pattern;
        const char* line;
        int from;
        int start; // -1: no match
    } cases[] = {
        {"\\<a", "aaa", 1, -1}, {"\\<a", "aab ab", 1, 4}, {"\\<[a-z]", "ab cd", 1, 3},
        {"\\<a", "b a", 1, 2},  {"\\>", " ab", 0, 3},     {"\\>", "ab  c", 2, 2},
        {"\\>", "ab  c", 3, 5}, {"b\\>", "abb", 2, 2},    {"\\<b", "ab", 1, -1},
        {"^a", "aa", 1, -1},    {"a", "aa", 1, 1},        {"x", "ax", 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' line '" + c.line + "' from " +
                     std::to_string(c.from));
        CompiledPattern* p = compilePattern(c.pattern);
        ASSERT_NE(p, nullptr);
        int length = static_cast<int>(std::strlen(c.line));
        // The matcher gets the whole line plus a column, not a pointer into the middle, so it can
        // look at the character before the column. In "aaa" from 1, "\<a" fails because an "a"
        // precedes both candidates.
        int result = matchPatternFrom(p, c.line, length, c.from);
        EXPECT_EQ(result, c.start >= 0 ? 1 : 0);
        if (result) {
            EXPECT_EQ(p->startp[0] - c.line, c.start);
        }
        freePattern(p);
    }
}

struct ErrorCase {
    int magic;
    const char* pattern;
    const char* message;
};

// Some rows sit next to a valid form in matchCases. "[a-]" takes "]" as the end of a span, and 93
// is below 97, whereas in "[a-c-]" the span is complete and the last "-" is literal. A minimum of
// 255 is refused although a maximum of 999 is accepted; 255 is what the program stores for no
// upper limit.
const ErrorCase errorCases[] = {
    {1, "[a-]", "Backwards span in []"},
    {1, "[z-a]", "Backwards span in []"},
    {1, "[abc", "] missing"},
    {1, "[a-", "] missing"},
    {1, "[^", "] missing"},
    {1, "[a][b][c][d][e][f][g][h][i][j][k]", "Too many []s"},
    {1, "\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a\\)\\)\\)\\)\\)\\)\\)\\)\\)\\)", "Too many \\(s"},
    {1, "a\\)", "Mismatched \\)"},
    {1, "\\(a\\)\\)", "Mismatched \\)"},
    {1, "\\(a", "Not enough \\)s"},
    {1, "*a", "Closure operator follows nothing"},
    {1, "\\(*a\\)", "Closure operator follows nothing"},
    {1, "\\+", "Closure operator follows nothing"},
    {1, "\\{2}", "Closure operator follows nothing"},
    {1, "^*", "Closure operators can only follow a normal character or . or []"},
    {1, "\\(ab\\)*", "Closure operators can only follow a normal character or . or []"},
    {1, "\\<*", "Closure operators can only follow a normal character or . or []"},
    {1, "a\\>\\?", "Closure operators can only follow a normal character or . or []"},
    {1, "a**", "* or \\+ or \\? doubled up"},
    {1, "a*\\?", "* or \\+ or \\? doubled up"},
    {1, "a\\+\\{2}", "* or \\+ or \\? doubled up"},
    {1, "a\\{2", "Bad characters after \\{"},
    {1, "a\\{2x}", "Bad characters after \\{"},
    {1, "a\\{2,3", "Bad characters after \\{"},
    {1, "a\\{3,1}", "Invalid range for \\{ \\}"},
    {1, "a\\{0}", "Invalid range for \\{ \\}"},
    {1, "a\\{}", "Invalid range for \\{ \\}"},
    {1, "a\\{255,}", "Invalid range for \\{ \\}"},
    {1, "a\\{300}", "Invalid range for \\{ \\}"},
    {0, "\\*a", "Closure operator follows nothing"},
    {0, "a\\*\\*", "* or \\+ or \\? doubled up"},
    {0, "\\(a\\)\\+", "Closure operators can only follow a normal character or . or []"},
};

TEST_F(Regex, EveryErrorIsReportedWithThePrefix) {
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.pattern);
        options::state.magic = static_cast<uint8_t>(c.magic);
        shown.clear();
        CompiledPattern* p = compilePattern(c.pattern);
        EXPECT_EQ(p, nullptr);
        // p is null when the row passes, so this call also requires freePattern to accept a null
        // pointer.
        freePattern(p);
        // Exactly one message is allowed, so an error path that reports twice fails here. ASSERT
        // is needed because shown[0] is read next.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("RE error: ") + c.message);
    }
}

TEST_F(Regex, NoPreviousPatternAndTheEmptyPatternRule) {
    EXPECT_EQ(compilePattern(""), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "RE error: No previous RE");

    CompiledPattern* p = compilePattern("abc");
    ASSERT_NE(p, nullptr);
    freePattern(p);
    // A failed compilation still becomes the previous pattern text.
    CompiledPattern* q = compilePattern("");
    // p has already been freed, so the pattern behind q must come from text kept apart from the
    // compiled object. Matching "xxabc" and refusing "xxab" shows that it is "abc".
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(matchPattern(q, "xxabc", 1), 1);
    EXPECT_EQ(matchPattern(q, "xxab", 1), 0);
    freePattern(q);
}

// In program, a literal stands as its own value and another token as a pair beginning with 0. A
// closure's pair comes before its operand, so "a*b" gives 0, 5, 'a', 'b' between the first and
// last pairs. A counted closure puts its minimum and maximum between the pair and the operand.
struct ProgramCase {
    int magic;
    const char* pattern;
    std::vector<int> program;
    // Closures count with their smallest repetition: "a*b" gives 0 + 1 = 1 and "a\+b" gives 1 + 1
    // = 2. Anchors and word boundaries add nothing.
    int minimumLength;
    // 0 means no first character is recorded, as for "a*b", which may begin with either letter.
    // Zero-width tokens before a literal are passed over, so ^\<\(x\)$ still gives 'x'.
    int firstChar;
    int anchored;
    // Classes are numbered in order of appearance, and the number shows in the program: "[a][b]*"
    // uses the pairs 0, 9 and 0, 10.
    int classCount;
};

const ProgramCase programCases[] = {
    {1, "ab", {0, 19, 'a', 'b', 0, 29}, 2, 'a', 0, 0},
    {1, "a*b", {0, 19, 0, 5, 'a', 'b', 0, 29}, 1, 0, 0, 0},
    {1, "a\\+b", {0, 19, 0, 6, 'a', 'b', 0, 29}, 2, 'a', 0, 0},
    {1, "a\\?", {0, 19, 0, 7, 'a', 0, 29}, 0, 0, 0, 0},
    {1, "x\\{2,5\\}", {0, 19, 0, 8, 2, 5, 'x', 0, 29}, 2, 0, 0, 0},
    {1, "x\\{3,\\}", {0, 19, 0, 8, 3, 255, 'x', 0, 29}, 3, 0, 0, 0},
    {1, "^\\<\\(x\\)$", {0, 19, 0, 2, 0, 20, 'x', 0, 30, 0, 1, 0, 29}, 1, 'x', 1, 0},
    {1, "[ab].\\>", {0, 19, 0, 9, 0, 4, 0, 3, 0, 29}, 2, 0, 0, 1},
    {1, "[a][b]*", {0, 19, 0, 9, 0, 5, 0, 10, 0, 29}, 1, 0, 0, 2},
    {0, "\\.\\*", {0, 19, 0, 5, 0, 4, 0, 29}, 0, 0, 0, 0},
    {0, ".[*", {0, 19, '.', '[', '*', 0, 29}, 3, '.', 0, 0},
};

TEST_F(Regex, ProgramAndFixedFieldsFollowTheLayout) {
    for (const ProgramCase& c : programCases) {
        SCOPED_TRACE(c.pattern);
        options::state.magic = static_cast<uint8_t>(c.magic);
        CompiledPattern* p = compilePattern(c.pattern);
        ASSERT_NE(p, nullptr);
        // Copying by programLength makes the comparison cover the length too, so missing or extra
        // trailing values fail.
        std::vector<int> program(p->program, p->program + p->programLength);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(p->minimumLength, c.minimumLength);
        EXPECT_EQ(p->firstChar, c.firstChar);
        EXPECT_EQ(p->anchored, c.anchored);
        EXPECT_EQ(p->classCount, c.classCount);
        freePattern(p);
    }
}

TEST_F(Regex, ClassBitmapsHoldExactlyTheMembers) {
    // The second class is complemented because a C string cannot hold the zero byte as a member.
    // Its span also needs unsigned comparison: as a signed char, \xfe would be -2 and lie below
    // \x01.
    CompiledPattern* p = compilePattern("[a-c_][^\x01-\xfe]");
    ASSERT_NE(p, nullptr);
    for (int c = 0; c < 256; c++) {
        // Value c is held in byte c / 8 at bit c % 8, counted from the least significant bit. For
        // 'a', 97, that is byte 12, bit 1.
        bool in0 = (p->classes[0][c / 8] >> (c % 8)) & 1;
        bool in1 = (p->classes[1][c / 8] >> (c % 8)) & 1;
        EXPECT_EQ(in0, (c >= 'a' && c <= 'c') || c == '_') << c;
        EXPECT_EQ(in1, c == 0 || c == 255) << c;
    }
    freePattern(p);
}

TEST_F(Regex, GroupsBeyondThePatternAreUnsetAfterAMatch) {
    CompiledPattern* p = compilePattern("\\(x\\)y");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(matchPattern(p, "axy", 1), 1);
    // Group 0 is the whole match and group 1 is in the pattern, so the check starts at 2. The null
    // start tells an unset group from one that matched an empty string.
    for (int g = 2; g < PatternGroups; g++) EXPECT_EQ(p->startp[g], nullptr) << g;
    EXPECT_EQ(matchPattern(p, "axz", 1), 0);
    freePattern(p);
}

// These are the accepted sides of two limits; the refused sides, ten groups and eleven classes,
// are rows in errorCases.
TEST_F(Regex, NineGroupsAndTenClassesAreAccepted) {
    CompiledPattern* p =
        compilePattern("\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)");
    ASSERT_NE(p, nullptr);
    const char* s = "abcdefghi";
    ASSERT_EQ(matchPattern(p, s, 1), 1);
    // Group g captures the letter at index g - 1, so a shifted or swapped group number shows up as
    // a wrong offset.
    for (int g = 1; g <= 9; g++) EXPECT_EQ(p->startp[g] - s, g - 1);
    freePattern(p);
    p = compilePattern("[a][b][c][d][e][f][g][h][i][j]");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(matchPattern(p, "abcdefghij", 1), 1);
    freePattern(p);
}

TEST_F(Regex, LengthBoundedSubjectsNeedNoTerminator) {
    CompiledPattern* p = compilePattern("b$");
    ASSERT_NE(p, nullptr);
    const char text[] = {'a', 'b', 'c'};
    // Length 2 ends the subject right after "b", so "$" succeeds although "c" follows in memory.
    // With length 3 the "c" belongs to the subject and "$" fails.
    EXPECT_EQ(matchPatternLength(p, text, 2, 1), 1);
    EXPECT_EQ(matchPatternLength(p, text, 3, 1), 0);
    freePattern(p);
}

// Without the failure memo this takes about 2046^7 steps; with it, a few thousand.
TEST_F(Regex, NestedClosuresCannotRunAway) {
    std::string line(2046, 'a');
    // The line without "b" is the costly case, since the ways of sharing the a's among seven
    // closures must be ruled out before the match can fail. The line with "b" then checks that
    // remembered failures do not hide a real match.
    CompiledPattern* p = compilePattern("a*a*a*a*a*a*a*b");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(matchPattern(p, line.c_str(), 1), 0);
    std::string withB = line + "b";
    ASSERT_EQ(matchPattern(p, withB.c_str(), 1), 1);
    EXPECT_EQ(p->startp[0], withB.c_str());
    EXPECT_EQ(p->endp[0], withB.c_str() + withB.size());
    freePattern(p);

    p = compilePattern("\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)x\\{2,\\}y");
    ASSERT_NE(p, nullptr);
    std::string xs(2000, 'x');
    EXPECT_EQ(matchPattern(p, xs.c_str(), 1), 0);
    // Appending may move the string's storage, so c_str() is taken again, and xs must stay
    // unchanged while startp and endp are read.
    xs += "y";
    ASSERT_EQ(matchPattern(p, xs.c_str(), 1), 1);
    // Greedy: the first group takes all but the two x the rest needs.
    EXPECT_EQ(p->endp[1] - p->startp[1], 1998);
    EXPECT_EQ(p->endp[2] - p->startp[2], 0);
    freePattern(p);
}

// On "aaaab" the first group takes 3, leaving one "a" where the second needs at least 2, so the
// first is retried with 2. The second then takes 2 and "b" follows. Trying small counts first
// would give 1 and 3 instead.
TEST_F(Regex, BoundedClosuresBacktrackInGreedyOrder) {
    CompiledPattern* p = compilePattern("\\(a\\{1,3\\}\\)\\(a\\{2,4\\}\\)b");
    ASSERT_NE(p, nullptr);
    const char* s = "aaaab";
    ASSERT_EQ(matchPattern(p, s, 1), 1);
    EXPECT_EQ(p->endp[1] - p->startp[1], 2);
    EXPECT_EQ(p->endp[2] - p->startp[2], 2);
    freePattern(p);
}

TEST_F(Regex, FlipcaseLettersFoldAndAreWordCharacters) {
    charclass::rebuild("\xe4\xc4");
    options::state.ignorecase = 1;
    CompiledPattern* p = compilePattern("\\<\xe4x");
    ASSERT_NE(p, nullptr);
    // At offset 1 the letter follows "a", so "\<" refuses it; the blank at 3 allows the match at
    // 4. The "X" checked below tells this occurrence from the first, which is followed by "x".
    EXPECT_EQ(matchPattern(p, "a\xc4x \xc4X", 1), 1);
    EXPECT_EQ(p->startp[0][0], '\xc4');
    EXPECT_EQ(p->startp[0][1], 'X');
    freePattern(p);
    // The tables are global and TearDown does not restore them, so the extra letter pair is
    // removed here.
    charclass::rebuild(nullptr);
}

} // namespace
