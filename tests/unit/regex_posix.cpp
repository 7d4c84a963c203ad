// Differential test: on the constructs both languages share (literals, ".", "*", classes, "^",
// "$", groups) the matcher must take the same decision and find the same match start as the C
// library's POSIX basic regular expressions. Match ends may differ (greedy backtracking against
// leftmost-longest), so they are not compared.
#include "options/options.h"
#include "regex/regex.h"
#include "screen/charclass.h"
#include "screen/messages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
// The messages the real showMessage built, caught while a capture is installed.
std::vector<std::string>& shown = support::CapturedMessages::texts;
} // namespace

namespace {

struct Generator {
    std::mt19937 random;
    bool classes;
    int groups = 0;

    explicit Generator(uint32_t seed, bool withClasses) : random(seed), classes(withClasses) {}

    int below(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

    std::string literal() { return std::string(1, "abcab"[below(5)]); }

    std::string bracket() {
        std::string s = "[";
        if (below(3) == 0) s += '^';
        int members = 1 + below(3);
        for (int i = 0; i < members; i++) {
            if (below(3) == 0) {
                char from = "abc"[below(3)];
                char to = static_cast<char>(from + below('d' - from));
                s += from;
                s += '-';
                s += to;
            } else {
                s += "abcx."[below(5)];
            }
        }
        return s + "]";
    }

    // A sequence of items; a closure only ever follows a literal, "." or a class.
    std::string sequence(int depth) {
        std::string s;
        int items = 1 + below(5);
        for (int i = 0; i < items; i++) {
            int kind = below(10);
            if (kind < 5) {
                s += literal();
            } else if (kind < 7) {
                s += '.';
            } else if (kind < 8 && classes) {
                s += bracket();
            } else if (depth < 2 && groups < 9) {
                groups++;
                s += "\\(" + sequence(depth + 1) + "\\)";
                continue;
            } else {
                s += literal();
            }
            if (below(3) == 0) s += '*';
        }
        return s;
    }

    std::string pattern() {
        groups = 0;
        std::string s;
        if (below(4) == 0) s += '^';
        s += sequence(0);
        if (below(4) == 0) s += '$';
        return s;
    }

    std::string subject(bool mixedCase) {
        std::string s;
        int length = below(13);
        for (int i = 0; i < length; i++) {
            char ch = "abcxab"[below(6)];
            if (mixedCase && below(2) == 0) ch = static_cast<char>(ch - 'a' + 'A');
            s += ch;
        }
        return s;
    }
};

struct Outcome {
    bool matched;
    long start;
};

Outcome posixMatch(const regex_t& re, const std::string& subject, bool atLineStart) {
    regmatch_t m[1];
    int flags = atLineStart ? 0 : REG_NOTBOL;
    if (regexec(&re, subject.c_str(), 1, m, flags) != 0) return {false, -1};
    return {true, static_cast<long>(m[0].rm_so)};
}

Outcome ownMatch(CompiledPattern* p, const std::string& subject, bool atLineStart) {
    if (!matchPattern(p, subject.c_str(), atLineStart ? 1 : 0)) return {false, -1};
    return {true, static_cast<long>(p->startp[0] - subject.c_str())};
}

void compare(uint32_t seed, bool withClasses, bool ignoreCase, int patterns, int subjects) {
    support::CapturedMessages capture;
    options::resetOptions();
    charclass::rebuild(nullptr);
    regex::resetRegex();
    Generator gen(seed, withClasses);
    int matches = 0, comparisons = 0;
    for (int i = 0; i < patterns; i++) {
        std::string text = gen.pattern();
        SCOPED_TRACE("pattern '" + text + "'");
        regex_t re;
        ASSERT_EQ(regcomp(&re, text.c_str(), ignoreCase ? REG_ICASE : 0), 0);
        options::state.ignorecase = 0;
        shown.clear();
        CompiledPattern* p = compilePattern(text.c_str());
        ASSERT_NE(p, nullptr) << (shown.empty() ? "" : shown[0]);
        options::state.ignorecase = ignoreCase ? 1 : 0;
        for (int j = 0; j < subjects; j++) {
            std::string subject = gen.subject(ignoreCase);
            bool atLineStart = gen.below(4) != 0;
            Outcome theirs = posixMatch(re, subject, atLineStart);
            Outcome ours = ownMatch(p, subject, atLineStart);
            ASSERT_EQ(ours.matched, theirs.matched)
                << "subject '" << subject << "' at line start " << atLineStart;
            ASSERT_EQ(ours.start, theirs.start) << "subject '" << subject << "'";
            matches += ours.matched;
            comparisons++;
        }
        freePattern(p);
        regfree(&re);
    }
    // The generator must exercise both outcomes, or the comparison proves little.
    EXPECT_GT(matches, comparisons / 10);
    EXPECT_LT(matches, comparisons * 9 / 10);
    regex::resetRegex();
}

TEST(RegexPosix, SharedConstructsAgreeWithTheLibrary) {
    compare(20240601u, true, false, 6000, 12);
}

TEST(RegexPosix, AgreesForASecondSeed) {
    compare(7u, true, false, 6000, 12);
}

// Case folding: the library folds classes too, so these patterns have none.
TEST(RegexPosix, IgnorecaseAgreesOnPatternsWithoutClasses) {
    compare(99u, false, true, 4000, 12);
}

} // namespace
