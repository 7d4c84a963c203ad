// Differential test: on the constructs both languages share (literals, ".", "*", classes, "^",
// "$", groups) the matcher must take the same decision and find the same match start as the C
// library's POSIX basic regular expressions. Match ends may differ (greedy backtracking against
// leftmost-longest), so they are not compared.
#include "host/charclass.h"
#include "host/report.h"
#include "options/options.h"
#include "regex/regex.h"
#include "regex_differential.h"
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

void compare(uint32_t seed, bool withClasses, bool ignoreCase, int patterns, int subjects) {
    options::resetOptions();
    charclass::rebuild(nullptr);
    Generator gen(seed, withClasses);
    differential::compareWithRegexec(gen, ignoreCase, patterns, subjects);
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
