// Regular-expression figures: substitution with "g" over 2 MB of lines, a search for an absent
// pattern through the same lines, each against the C library's POSIX matcher doing the same work,
// and nested closures on a line of 2046 "a" against a one-character pattern on the same line.
// Prints the times and their ratios; asserts nothing.
#include "bench_text.h"
#include "options/options.h"
#include "regex/regex.h"
#include "screen/messages.h"

#include <regex.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Runs the editor's own matcher and regexec over the same generated lines. The text is built once
// in main and handed to the substitution and search benches; each compiles its pattern for both
// matchers, times one whole pass and then the other, and prints the ratio. The two substitution
// walks build their results separately, so that comparing them shows whether both did the same
// work. The closure bench has no POSIX side and uses a one-character pattern as its yardstick. The
// two empty functions here discard whatever message they are given.
void showMessage(const char*, ...) {}
void showError(const char*, ...) {}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The substitute command's walk over one line: every match replaced, empty matches stepped over.
bool substituteLine(CompiledPattern* p, const std::string& line, const char* replacement,
                    std::string& out) {
    // The last argument is 1 only for the try at the start of the line; later tries pass 0, as the
    // POSIX walk passes REG_NOTBOL.
    if (!matchPattern(p, line.c_str(), 1)) return false;
    out.clear();
    const char* source = line.c_str();
    const char* end = source + line.size();
    char buffer[2048];
    for (;;) {
        // Both pointers lie in line's own buffer, so this copies the unmatched text between the
        // previous match and this one.
        out.append(source, p->startp[0]);
        int n = substituteText(p, replacement, buffer, sizeof buffer);
        if (n < 0) return false;
        out.append(buffer, static_cast<size_t>(n));
        source = p->endp[0];
        // This tests the pattern, not the match just found: if it can match nothing, one character
        // is copied unmatched after every match. Without that step an empty match would leave
        // source in place and the loop would not end.
        if (p->minimumLength == 0) {
            if (source == end) break;
            out += *source++;
            if (source == end) break;
        }
        if (!matchPattern(p, source, 0)) break;
    }
    out.append(source, end);
    return true;
}

bool substituteLinePosix(const regex_t& re, const std::string& line, const char* replacement,
                         std::string& out) {
    regmatch_t m[1];
    if (regexec(&re, line.c_str(), 1, m, 0) != 0) return false;
    out.clear();
    const char* source = line.c_str();
    const char* end = source + line.size();
    int flags = 0;
    for (;;) {
        // The offsets in m count from source, not from the start of the line, so source may move
        // only after the text before the match and the replacement are out.
        out.append(source, static_cast<size_t>(m[0].rm_so));
        for (const char* r = replacement; *r; r++) {
            // Only & is special here; a backslash would be copied as it stands. With o[a-z]* and
            // <&>, "brown fox" becomes "br<own> f<ox>".
            if (*r == '&')
                out.append(source + m[0].rm_so, source + m[0].rm_eo);
            else
                out += *r;
        }
        source += m[0].rm_eo;
        if (m[0].rm_eo == m[0].rm_so) {
            if (source == end) break;
            out += *source++;
            // No match is tried on the empty rest: z* replaced by - turns "ab" into "-a-b", with
            // nothing added at the end.
            if (source == end) break;
        }
        // From here source points into the line, where ^ must not match.
        flags = REG_NOTBOL;
        if (regexec(&re, source, 1, m, flags) != 0) break;
    }
    out.append(source, end);
    return true;
}

void benchSubstitute(const std::vector<std::string>& lines, const char* pattern,
                     const char* replacement) {
    CompiledPattern* p = compilePattern(pattern);
    regex_t re;
    regcomp(&re, pattern, 0);
    // Unchanged lines stay empty in both vectors and so compare equal. Storing a changed line is
    // timed on both sides.
    std::vector<std::string> ours(lines.size()), theirs(lines.size());
    std::string out;

    auto start = Clock::now();
    long changed = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (substituteLine(p, lines[i], replacement, out)) {
            ours[i] = out;
            changed++;
        }
    double ownTime = secondsSince(start);

    start = Clock::now();
    for (size_t i = 0; i < lines.size(); i++)
        if (substituteLinePosix(re, lines[i], replacement, out)) theirs[i] = out;
    double posixTime = secondsSince(start);

    std::printf("substitute s/%s/%s/g over %zu lines (%ld changed): own %.4f s, regexec %.4f s, "
                "ratio %.2f%s\n",
                pattern, replacement, lines.size(), changed, ownTime, posixTime,
                ownTime / posixTime, ours == theirs ? "" : "  (OUTPUT DIFFERS)");
    freePattern(p);
    regfree(&re);
}

void benchAbsentSearch(const std::vector<std::string>& lines, const char* pattern) {
    CompiledPattern* p = compilePattern(pattern);
    regex_t re;
    // Only a yes or no is needed, so no match offsets are asked for.
    regcomp(&re, pattern, REG_NOSUB);
    auto start = Clock::now();
    long found = 0;
    for (const std::string& line : lines) found += matchPattern(p, line.c_str(), 1);
    double ownTime = secondsSince(start);
    start = Clock::now();
    long posixFound = 0;
    for (const std::string& line : lines)
        posixFound += regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
    double posixTime = secondsSince(start);
    std::printf(
        "search /%s/ through %zu lines (found %ld/%ld): own %.4f s, regexec %.4f s, ratio %.2f\n",
        pattern, lines.size(), found, posixFound, ownTime, posixTime, ownTime / posixTime);
    freePattern(p);
    regfree(&re);
}

void benchClosures() {
    // There is no b in this line, so neither pattern matches and hits is still 0 at the first
    // report.
    std::string line(2046, 'a');
    CompiledPattern* nested = compilePattern("a*a*a*a*a*a*b");
    CompiledPattern* single = compilePattern("b");
    const int rounds = 2000;
    auto start = Clock::now();
    int hits = 0;
    for (int i = 0; i < rounds; i++) hits += matchPattern(nested, line.c_str(), 1);
    double nestedTime = secondsSince(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; i++) hits += matchPattern(single, line.c_str(), 1);
    double singleTime = secondsSince(start) / rounds;
    std::printf(
        "a*a*a*a*a*a*b on 2046 x \"a\": %.2f us per match; \"b\": %.2f us; ratio %.1f (hits %d)\n",
        nestedTime * 1e6, singleTime * 1e6, nestedTime / singleTime, hits);
    // Every literal the pattern needs is present, but not in an order that matches: the closures
    // are tried, and only the failure memo bounds the work.
    std::string late = "c" + std::string(2044, 'a') + "b";
    CompiledPattern* ordered = compilePattern("a*a*a*a*a*a*bc");
    start = Clock::now();
    for (int i = 0; i < rounds; i++) hits += matchPattern(ordered, late.c_str(), 1);
    double orderedTime = secondsSince(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; i++) hits += matchPattern(single, late.c_str(), 1);
    singleTime = secondsSince(start) / rounds;
    std::printf("a*a*a*a*a*a*bc on \"c\" + 2044 x \"a\" + \"b\" (memo only): %.2f us; \"b\": %.2f "
                "us; ratio %.1f "
                "(hits %d)\n",
                orderedTime * 1e6, singleTime * 1e6, orderedTime / singleTime, hits);
    freePattern(ordered);
    freePattern(nested);
    freePattern(single);
}

} // namespace

int main() {
    options::resetOptions();
    std::vector<std::string> lines = bench::makeText(2 * 1024 * 1024);
    benchSubstitute(lines, "the", "THE");
    benchSubstitute(lines, "o[a-z]*", "<&>");
    benchAbsentSearch(lines, "zqx");
    // The only q is in "quick" and the only z in "lazy"; [a-z]* cannot cross the space between
    // words, so this never matches although both letters occur.
    benchAbsentSearch(lines, "q[a-z]*z");
    benchClosures();
    return 0;
}
