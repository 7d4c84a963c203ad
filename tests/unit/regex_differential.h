// The differential test of the matcher against the C library's POSIX basic regular
// expressions: on the constructs both languages share, the same decision and the same match
// start. Match ends may differ (greedy backtracking against leftmost-longest), so they are not
// compared. The generator gives patterns, subjects and random numbers (below).
#pragma once

#include "options/options.h"
#include "regex/regex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex.h>

#include <string>

namespace differential {

struct Outcome {
    bool matched;
    long start;
};

inline Outcome posixMatch(const regex_t& re, const std::string& subject, bool atLineStart) {
    regmatch_t m[1];
    int flags = atLineStart ? 0 : REG_NOTBOL;
    if (regexec(&re, subject.c_str(), 1, m, flags) != 0) return {false, -1};
    return {true, static_cast<long>(m[0].rm_so)};
}

inline Outcome ownMatch(CompiledPattern* p, const std::string& subject, bool atLineStart) {
    if (!matchPattern(p, subject.c_str(), atLineStart ? 1 : 0)) return {false, -1};
    return {true, static_cast<long>(p->startp[0] - subject.c_str())};
}

// The options are the caller's to set (ignorecase is set here, around the compilation).
template <typename Generator>
void compareWithRegexec(Generator& gen, bool ignoreCase, int patterns, int subjects) {
    std::vector<std::string>& shown = support::CapturedMessages::texts;
    support::CapturedMessages capture;
    regex::resetRegex();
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

} // namespace differential
