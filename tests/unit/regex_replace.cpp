// The replacement text: "&", groups, "~" in both dialects, case escapes, carriage returns, and
// the bound of the output buffer.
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

// The previous replacement text outlives a call, so it is reset around each test. Within one test,
// successive expand calls share it, and the "~" checks depend on that.
class Replace : public ::testing::Test {
  protected:
    void SetUp() override {
        options::resetOptions();
        charclass::rebuild(nullptr);
        regex::resetRegex();
        shown.clear();
    }
    void TearDown() override { regex::resetRegex(); }
    support::CapturedMessages capture;
    // Matches pattern against subject and expands replacement; "<error>" when refused.
    std::string expand(const char* pattern, const char* subject, const char* replacement,
                       int room = 256) {
        CompiledPattern* p = compilePattern(pattern);
        EXPECT_NE(p, nullptr);
        if (!p) return "<no pattern>";
        EXPECT_EQ(matchPattern(p, subject, 1), 1);
        // Eight bytes beyond room are filled with 'Z' as a guard, so a write past the bound shows
        // up below.
        std::vector<char> out(static_cast<size_t>(room) + 8, 'Z');
        int n = substituteText(p, replacement, out.data(), room);
        // The pattern holds the match positions that the expansion reads, so it is freed only
        // after substituteText.
        freePattern(p);
        for (size_t i = static_cast<size_t>(room); i < out.size(); i++) EXPECT_EQ(out[i], 'Z');
        if (n < 0) {
            for (int i = 0; i < room; i++) EXPECT_EQ(out[static_cast<size_t>(i)], 'Z'); // untouched
            return "<error>";
        }
        EXPECT_EQ(static_cast<size_t>(n), std::strlen(out.data()));
        return out.data();
    }
};

struct ReplaceCase {
    int magic;
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* result;
};

const ReplaceCase cases[] = {
    {1, "\\(a*\\)b", "aab", "[\\1]", "[aa]"},
    {1, "\\(a*\\)b", "aab", "&&", "aabaab"},
    {1, "\\(a*\\)b", "aab", "\\0-\\1", "aab-aa"},
    {1, "b", "ab", "\\&", "&"},
    {0, "b", "ab", "&\\&", "&b"},
    {1, "\\(a\\)", "a", "<\\3>", "<>"},
    {1, "\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)", "abcdefghi", "\\9\\8\\1",
     "iha"},
    {1, "word", "word", "\\u&", "Word"},
    {1, "word", "word", "\\U&\\E!", "WORD!"},
    {1, "word", "word", "\\Ux&", "xWORD"},
    {1, "WORD", "WORD", "\\L&\\e&", "wordWORD"},
    {1, "WORD", "WORD", "\\l&", "wORD"},
    {1, "\\(ab\\)\\(cd\\)", "abcd", "\\u\\1\\2", "Abcd"},
    {1, "a", "a", "\\n", "n"},
    {1, "a", "a", "x\ry", "x\ny"},
    {1, "a", "a", "back\\\\slash", "back\\slash"},
    {1, "a", "a", "end\\", "end\\"},
};

TEST_F(Replace, EveryReplacementToken) {
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement);
        // This must precede expand, because magic governs both the compilation and the meaning of
        // "&" in the replacement.
        options::state.magic = static_cast<uint8_t>(c.magic);
        EXPECT_EQ(expand(c.pattern, c.subject, c.replacement), c.result);
    }
}

// The calls form a sequence that cannot be reordered: a successful expansion sets what the next
// "~" stands for.
TEST_F(Replace, TildeIsThePreviousReplacementInBothDialects) {
    EXPECT_EQ(expand("a", "a", "~"), "<error>");
    EXPECT_EQ(shown.back(), "RE error: No prev text to substitute for ~");
    EXPECT_EQ(expand("a", "a", "abc"), "abc");
    EXPECT_EQ(expand("a", "a", "~~"), "abcabc");
    EXPECT_EQ(expand("a", "a", "[~]"), "[abcabc]"); // "~~" became the previous text
    EXPECT_EQ(expand("a", "a", "\\~"), "~");
    EXPECT_EQ(expand("a", "a", "\\\\~"), "\\~"); // an escaped backslash, then a "~" of its own
    options::state.magic = 0;
    EXPECT_EQ(expand("a", "a", "~"), "~");
    // With magic off "\~" is the special form. The call before left "~" as the previous text, so
    // the result is "x~".
    EXPECT_EQ(expand("a", "a", "x\\~"), "x~");
    regex::resetRegex();
    EXPECT_EQ(expand("a", "a", "\\~"), "<error>");
    EXPECT_EQ(shown.back(), "RE error: No prev text to substitute for ~");
}

TEST_F(Replace, CaseChangesUseTheFlipcaseTables) {
    charclass::rebuild("\xe4\xc4");
    // The 'a' changes as an ordinary letter, while \xe4 becomes \xc4 through the pair given to
    // rebuild.
    EXPECT_EQ(expand("a.", "a\xe4", "\\U&"), "A\xc4");
    charclass::rebuild(nullptr);
}

TEST_F(Replace, AResultThatDoesNotFitIsRefused) {
    // Two copies of "abc" take 6 characters and the terminating zero a seventh, so 7 is the
    // smallest room that works.
    EXPECT_EQ(expand("abc", "abc", "&&", 7), "abcabc");
    EXPECT_EQ(expand("abc", "abc", "&&", 6), "<error>");
    EXPECT_EQ(shown.back(), "RE error: Replacement text too long");
    // A refused call keeps the previous replacement.
    EXPECT_EQ(expand("abc", "abc", "~", 64), "abcabc"); // "~" brings back "&&"
    // One character plus the terminator needs 2 bytes; a room of 1 holds the terminator alone.
    EXPECT_EQ(expand("abc", "abc", "x", 1), "<error>");
    EXPECT_EQ(expand("abc", "abc", "", 1), "");
}

} // namespace
