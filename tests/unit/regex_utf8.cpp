// Patterns over UTF-8 subjects with the utf8 option on: "." and classes take whole characters,
// classes name non-ASCII characters and ranges of code points, ignorecase folds any letter, the
// word anchors see letters of any script; and a differential test against the C library's
// regexec in a UTF-8 locale.
#include "host/charclass.h"
#include "host/report.h"
#include "options/options.h"
#include "regex/regex.h"
#include "regex_differential.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <regex.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& shown = support::CapturedMessages::texts;

class RegexUtf8 : public ::testing::Test {
  protected:
    void SetUp() override {
        options::resetOptions();
        options::state.utf8 = 1;
        charclass::rebuild(nullptr);
        regex::resetRegex();
        shown.clear();
    }
    void TearDown() override {
        regex::resetRegex();
        options::resetOptions();
    }
    support::CapturedMessages capture;
};

struct Utf8Case {
    int ignorecase;
    const char* pattern;
    const char* subject;
    int matches;
    int start; // bytes
    int end;
};

// é = C3 A9, É = C3 89, 日 = E6 97 A5, 本 = E6 9C AC, ж = D0 B6, Ж = D0 96, ò = C3 B2.
const Utf8Case utf8Cases[] = {
    {0, "\xC3\xA9", "caf\xC3\xA9", 1, 3, 5},
    {0, ".", "\xC3\xA9", 1, 0, 2},
    {0, "a.b",
     "a\xE6\x97\xA5"
     "b",
     1, 0, 5},
    {0, "^.$", "\xE6\x97\xA5", 1, 0, 3},
    {0, "^..$", "\xE6\x97\xA5", 0, 0, 0}, // three bytes, but one character
    {0, "^...$", "\xE6\x97\xA5", 0, 0, 0},
    {0, "[^a]", "\xC3\xA9", 1, 0, 2},
    {0, "[^\xC3\xA9]", "\xC3\xA9", 0, 0, 0},
    {0, "[^\xC3\xA9]",
     "\xC3\xA9"
     "b",
     1, 2, 3},
    {0, "[\xC3\xA9\xE6\x97\xA5]", "x\xE6\x97\xA5", 1, 1, 4},
    {0, "[\xC3\xA0-\xC3\xAF]", "x\xC3\xA9", 1, 1, 3}, // à-ï holds é
    {0, "[\xC3\xA0-\xC3\xAF]", "x\xC3\xB2", 0, 0, 0}, // but not ò
    {0, "[a-\xC3\xA9]", "\xC3\xA0", 1, 0, 2},         // a range from ASCII into the rest
    {0, "[a-z]", "\xC3\xA9", 0, 0, 0},
    {0, "\xC3\xA9*x", "\xC3\xA9\xC3\xA9x", 1, 0, 5},
    {0, "\xC3\xA9\\{2}", "a\xC3\xA9\xC3\xA9", 1, 1, 5},
    {0, ".*\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", 1, 0, 6},
    {0, "[^a]*",
     "\xE6\x97\xA5\xE6\x9C\xAC"
     "a",
     1, 0, 6},
    {0, "\\(.\\).", "\xC3\xA9\xE6\x97\xA5", 1, 0, 5},
    // the first character of every match, and the minimum length
    {0, "\xE6\x97\xA5\xE6\x9C\xAC", "x\xE6\x97\xA5\xE6\x9C\xAC", 1, 1, 7},
    {0, "\xE6\x9C\xAC", "\xE6\x97\xA5", 0, 0, 0}, // the same first byte, another character
    // ignorecase folds letters of any script
    {1, "\xC3\x89", "caf\xC3\xA9", 1, 3, 5},
    {1,
     "\xD0\xB6"
     "a",
     "x\xD0\x96"
     "A",
     1, 1, 4},
    {0, "\xC3\x89", "caf\xC3\xA9", 0, 0, 0},
    {1, "\xC3\x89*b",
     "\xC3\xA9\xC3\x89"
     "b",
     1, 0, 5},
    // word anchors: letters of any script are word characters
    {0, "\\<\xE6\x97\xA5", "x \xE6\x97\xA5", 1, 2, 5},
    {0, "\\<\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 0, 0},
    {0, "\xE6\x97\xA5\\>", "\xE6\x97\xA5\xE6\x9C\xAC", 0, 0, 0},
    {0, "\xE6\x97\xA5\\>", "\xE6\x97\xA5\xE3\x80\x82", 1, 0, 3}, // 。 is punctuation
    // a byte that starts no character is one character of its own
    {0, ".", "\xFF", 1, 0, 1},
    {0, "[^a]", "\xFF", 1, 0, 1},
    {0, "[\xC3\xA9]", "\xC3", 0, 0, 0},
    {0, "a.b",
     "a\xE6\x97"
     "b",
     0, 0, 0}, // a cut-short sequence is two characters
};

TEST_F(RegexUtf8, ItemsMatchWholeCharacters) {
    for (const Utf8Case& c : utf8Cases) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' subject '" + c.subject + "'");
        options::state.ignorecase = 0;
        shown.clear();
        CompiledPattern* p = compilePattern(c.pattern);
        ASSERT_NE(p, nullptr) << (shown.empty() ? "" : shown[0]);
        options::state.ignorecase = static_cast<uint8_t>(c.ignorecase);
        int result = matchPattern(p, c.subject, 1);
        EXPECT_EQ(result, c.matches);
        if (result && c.matches) {
            EXPECT_EQ(p->startp[0] - c.subject, c.start);
            EXPECT_EQ(p->endp[0] - c.subject, c.end);
        }
        freePattern(p);
    }
}

TEST_F(RegexUtf8, WithUtf8OffEveryByteIsACharacter) {
    options::state.utf8 = 0;
    CompiledPattern* p = compilePattern("^..$");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(matchPattern(p, "\xC3\xA9", 1), 1);
    freePattern(p);
}

TEST_F(RegexUtf8, ClosuresOverWideCharactersCannotRunAway) {
    // Nested closures over a long line of two-byte characters, with no match possible: the
    // failure memo keeps this to a moment, as with single bytes.
    std::string subject;
    for (int i = 0; i < 1000; i++) subject += "\xC3\xA9";
    CompiledPattern* p = compilePattern(".*.*.*.*.*.*x");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(matchPattern(p, subject.c_str(), 1), 0);
    subject += "x";
    EXPECT_EQ(matchPattern(p, subject.c_str(), 1), 1);
    EXPECT_EQ(p->endp[0] - subject.c_str(), static_cast<long>(subject.size()));
    freePattern(p);
}

// ---- differential test against regexec in a UTF-8 locale ----

struct Generator {
    std::mt19937 random;
    bool classes;
    explicit Generator(uint32_t seed, bool withClasses) : random(seed), classes(withClasses) {}
    int below(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }
    // a, é, 日 and ò: one, two and three bytes.
    std::string character() {
        static const char* const set[] = {"a", "\xC3\xA9", "\xE6\x97\xA5", "\xC3\xB2", "a"};
        return set[below(5)];
    }
    std::string bracket() {
        std::string s = "[";
        if (below(3) == 0) s += '^';
        int members = 1 + below(3);
        for (int i = 0; i < members; i++) {
            // The library's ranges in this locale go by collation, not by code point: the
            // table above covers ranges of non-ASCII characters.
            if (below(4) == 0)
                s += "a-c";
            else
                s += character();
        }
        return s + "]";
    }
    std::string pattern() {
        std::string s;
        if (below(4) == 0) s += '^';
        int items = 1 + below(5);
        for (int i = 0; i < items; i++) {
            int kind = below(10);
            if (kind < 5)
                s += character();
            else if (kind < 7)
                s += '.';
            else if (classes)
                s += bracket();
            else
                s += character();
            if (below(3) == 0) s += '*';
        }
        if (below(4) == 0) s += '$';
        return s;
    }
    std::string subject(bool mixedCase) {
        std::string s;
        int length = below(9);
        for (int i = 0; i < length; i++) {
            std::string ch = character();
            if (mixedCase && below(2) == 0) {
                if (ch == "a") ch = "A";
                if (ch == "\xC3\xA9") ch = "\xC3\x89";
                if (ch == "\xC3\xB2") ch = "\xC3\x92";
            }
            s += ch;
        }
        return s;
    }
};

void compareWithTheLibrary(uint32_t seed, bool withClasses, bool ignoreCase) {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    options::resetOptions();
    options::state.utf8 = 1;
    charclass::rebuild(nullptr);
    Generator gen(seed, withClasses);
    differential::compareWithRegexec(gen, ignoreCase, 3000, 12);
    options::resetOptions();
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(RegexUtf8Posix, MultibyteConstructsAgreeWithTheLibrary) {
    compareWithTheLibrary(20261220u, true, false);
}

TEST(RegexUtf8Posix, IgnorecaseAgreesOnPatternsWithoutClasses) {
    compareWithTheLibrary(31u, false, true);
}

} // namespace
