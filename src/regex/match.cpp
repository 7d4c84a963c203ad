// The matcher: leftmost match, closures greedy, backtracking.
//
// Backtracking alone can take time exponential in the number of closures. Whether the program
// succeeds from an instruction at a subject position never depends on what the groups recorded,
// so every (closure, position) pair that has failed once is remembered and never tried again:
// one bit for "the closure entered here failed" and one for "the rest after the closure's item
// failed from here". The work of one matchPattern is then bounded by program x subject length,
// and the results are exactly those of plain backtracking.
#include "host/characters.h"
#include "host/charclass.h"
#include "options/options.h"
#include "regex/regex.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The failure memo, reused from call to call; it only grows.
std::vector<uint64_t> memoBits;
// With utf8 on, where each step of a closure's run ends: a stack that nested closures share
// (each keeps its part from the size it found, and gives it back before it returns), reused from
// call to call. Entries are reached by index, as a nested closure may move the storage.
std::vector<const unsigned char*> runSteps;

// Whether a character belongs to a word, for the word anchors.
bool isWordCharacter(unsigned char c) {
    return charclass::isWordChar(c);
}

struct Matcher {
    CompiledPattern* pattern;
    const unsigned char* program;
    const unsigned char* lineBegin; // the start of the line, which may lie before begin
    const unsigned char* begin;
    const unsigned char* end;
    bool ignoreCase;
    int closures;
    size_t stride; // subject length + 1
    bool memoReady;

    void prepareMemo() {
        size_t bits = static_cast<size_t>(closures) * 2 * stride;
        size_t words = (bits + 63) / 64;
        if (memoBits.size() < words) memoBits.resize(words);
        std::memset(memoBits.data(), 0, words * sizeof(uint64_t));
        memoReady = true;
    }
    bool failed(size_t slot, const unsigned char* p) {
        size_t bit = slot * stride + static_cast<size_t>(p - begin);
        return (memoBits[bit / 64] >> (bit % 64)) & 1;
    }
    void markFailed(size_t slot, const unsigned char* p) {
        size_t bit = slot * stride + static_cast<size_t>(p - begin);
        memoBits[bit / 64] |= uint64_t{1} << (bit % 64);
    }

    // A word character just before p, and one at p: the word anchors look at the whole line.
    bool wordBefore(const unsigned char* p) const {
        return p > lineBegin && wordCharacterBefore(p);
    }
    bool wordAt(const unsigned char* p) const { return p < end && wordCharacterAt(p); }

    bool sameLiteral(unsigned char want, unsigned char have) const {
        if (want == have) return true;
        return ignoreCase && charclass::toLowerCase(want) == charclass::toLowerCase(have);
    }
    // With utf8 on: the code point at p, read no further than the end of the subject.
    char32_t codeAt(const unsigned char* p, int& bytes) const {
        const char* at = reinterpret_cast<const char*>(p);
        if (end - p >= 4) return characters::decode(at, 0, true, &bytes);
        char copy[5] = {};
        std::memcpy(copy, at, static_cast<size_t>(end - p));
        return characters::decode(copy, 0, true, &bytes);
    }
    int characterLength(const unsigned char* p) const {
        if (!utf8 || *p < 0x80) return 1;
        int bytes;
        codeAt(p, bytes);
        return bytes;
    }
    bool inClass(int k, unsigned char byte) const {
        return (pattern->classes[k][byte / 8] >> (byte % 8)) & 1;
    }
    bool inWideClass(int k, char32_t code) const {
        const WideClass& w = pattern->wideClasses[k];
        bool in = false;
        for (int r = 0; r < w.count && !in; r++)
            in = code >= w.ranges[r][0] && code <= w.ranges[r][1];
        return in != (w.negated != 0);
    }
    // The bytes the single-character item at pc matches at p, 0 when it does not match there.
    int itemLength(int pc, const unsigned char* p) const {
        if (p >= end) return 0;
        unsigned char b = program[pc];
        if (b != 0) return sameLiteral(b, *p) ? 1 : 0;
        unsigned char op = program[pc + 1];
        if (!utf8) {
            if (op == OpAnyChar) return 1;
            return inClass(op - OpClass, *p) ? 1 : 0;
        }
        int bytes = 1;
        char32_t code = *p < 0x80 ? *p : codeAt(p, bytes);
        if (op == OpCharacter) {
            int size = itemSize(program, pc) - 2;
            if (bytes == size && std::memcmp(program + pc + 2, p, static_cast<size_t>(size)) == 0)
                return size;
            if (!ignoreCase || code == characters::Invalid) return 0;
            int n;
            char32_t want =
                characters::decode(reinterpret_cast<const char*>(program), pc + 2, true, &n);
            return characters::toLower(want) == characters::toLower(code) ? bytes : 0;
        }
        if (op == OpAnyChar) return bytes;
        // ASCII and bytes that start no character are looked up as bytes.
        if (code < 0x80 || code == characters::Invalid) return inClass(op - OpClass, *p) ? 1 : 0;
        return inWideClass(op - OpClass, code) ? bytes : 0;
    }
    // A word character ends just before p, or starts at p: with utf8 on, letters and digits
    // of any script.
    bool wordCharacterAt(const unsigned char* p) const {
        if (!utf8 || *p < 0x80) return isWordCharacter(*p);
        int bytes;
        return characters::isWordCharacter(codeAt(p, bytes));
    }
    bool wordCharacterBefore(const unsigned char* p) const {
        if (!utf8 || p[-1] < 0x80) return isWordCharacter(p[-1]);
        const unsigned char* q = p - 1;
        for (int k = 0; k < 3 && q > lineBegin && (*q & 0xC0) == 0x80; k++) q--;
        if (q + characterLength(q) != p) return false;
        return wordCharacterAt(q);
    }
    bool utf8;

    bool run(int pc, const unsigned char* p);
    bool closure(int pc, const unsigned char* p);
    bool rest(size_t slot, int pc, const unsigned char* p) {
        if (failed(slot, p)) return false;
        if (run(pc, p)) return true;
        markFailed(slot, p);
        return false;
    }
};

bool Matcher::run(int pc, const unsigned char* p) {
    for (;;) {
        unsigned char b = program[pc];
        if (b != 0) {
            if (p == end || !sameLiteral(b, *p)) return false;
            p++;
            pc++;
            continue;
        }
        unsigned char op = program[pc + 1];
        switch (op) {
        case OpEndOfLine:
            if (p != end) return false;
            break;
        case OpStartOfWord:
            if (!wordAt(p) || wordBefore(p)) return false;
            break;
        case OpEndOfWord:
            if (!wordBefore(p) || wordAt(p)) return false;
            break;
        case OpAnyChar:
            if (p == end) return false;
            p += characterLength(p);
            break;
        case OpCharacter: {
            int n = itemLength(pc, p);
            if (n == 0) return false;
            p += n;
            pc += itemSize(program, pc);
            continue;
        }
        case OpStar:
        case OpPlus:
        case OpQuestion:
        case OpCounted:
            return closure(pc, p);
        default:
            if (op >= OpClass && op < OpClass + PatternClasses) {
                int n = itemLength(pc, p);
                if (n == 0) return false;
                p += n;
            } else if (op >= OpGroupStart && op < OpGroupStart + PatternGroups) {
                pattern->startp[op - OpGroupStart] = reinterpret_cast<const char*>(p);
            } else if (op >= OpGroupEnd && op < OpGroupEnd + PatternGroups) {
                pattern->endp[op - OpGroupEnd] = reinterpret_cast<const char*>(p);
                if (op == OpGroupEnd) return true;
            }
            break;
        }
        pc += 2;
    }
}

bool Matcher::closure(int pc, const unsigned char* p) {
    if (!memoReady) prepareMemo();
    size_t slot = pattern->memoSlot[pc];
    size_t restSlot = slot + static_cast<size_t>(closures);
    if (failed(slot, p)) return false;
    unsigned char op = program[pc + 1];
    int item = pc + 2;
    long minimum = 0;
    long maximum = end - p;
    bool unbounded = true;
    if (op == OpPlus) {
        minimum = 1;
    } else if (op == OpQuestion) {
        maximum = maximum < 1 ? maximum : 1;
        unbounded = false;
    } else if (op == OpCounted) {
        minimum = program[pc + 2];
        if (program[pc + 3] != 255) {
            long n = program[pc + 3];
            if (n < maximum) maximum = n;
            unbounded = false;
        }
        item = pc + 4;
    }
    int next = item + itemSize(program, item);
    int first = unbounded ? itemLength(item, p) : 0;
    if (first > 0 && failed(slot, p + first)) {
        // Every count but the shortest was already tried from the next position, where the same
        // run ends; only the shortest is new here (and the run need not be counted to its end).
        long k = 1;
        const unsigned char* q = p + first;
        int n;
        while (k < minimum && k < maximum && (n = itemLength(item, q)) > 0) {
            q += n;
            k++;
        }
        if (k >= minimum && rest(restSlot, next, minimum == 0 ? p : q)) return true;
        markFailed(slot, p);
        return false;
    }
    // The run of the item from p; with whole characters its steps may be longer than a byte.
    long count = 0;
    const unsigned char* q = p;
    size_t base = runSteps.size();
    if (utf8) runSteps.push_back(p);
    for (int n; count < maximum && (n = itemLength(item, q)) > 0; count++) {
        q += n;
        if (utf8) runSteps.push_back(q);
    }
    bool wide = q - p != count;
    auto after = [&](long k) { return wide ? runSteps[base + static_cast<size_t>(k)] : p + k; };
    bool found = false;
    for (long k = count; k >= minimum && !found; k--) found = rest(restSlot, next, after(k));
    if (found) {
        runSteps.resize(base);
        return true;
    }
    markFailed(slot, p);
    if (unbounded) {
        // From any later position inside the run the same counts end at the same place, a
        // subset of what failed here.
        for (long k = 1; k <= count; k++) {
            if (failed(slot, after(k))) break;
            markFailed(slot, after(k));
        }
    }
    runSteps.resize(base);
    return false;
}

} // namespace

namespace {

void clearGroups(CompiledPattern* pattern) {
    for (int g = 0; g <= pattern->groupCount && g < PatternGroups; g++) {
        pattern->startp[g] = nullptr;
        pattern->endp[g] = nullptr;
    }
}

// Matches in the subject, which starts at or after lineStart on the same line.
int matchInLine(CompiledPattern* pattern, const char* lineStart, const char* subject, int length,
                bool atLineStart) {
    if (pattern == nullptr || subject == nullptr || length < 0) return 0;
    // Only the pattern's own groups are ever set (the others stay unset from its compiling):
    // clearing the whole tables for each line costs more than searching a short one.
    clearGroups(pattern);
    // The break key may have thrown out of the last match with closures' steps still stacked.
    runSteps.clear();
    if (pattern->anchored && !atLineStart) return 0;
    if (length < pattern->minimumLength) return 0;

    if (pattern->literalLength > 0 && !options::state.ignorecase) {
        const char* literal = reinterpret_cast<const char*>(pattern->program + 2);
        size_t n = pattern->literalLength;
        const char* p = subject;
        const char* last = subject + length - n; // the last possible start
        while (p <= last) {
            p = static_cast<const char*>(
                std::memchr(p, literal[0], static_cast<size_t>(last - p) + 1));
            if (p == nullptr) return 0;
            if (std::memcmp(p + 1, literal + 1, n - 1) == 0) {
                pattern->startp[0] = p;
                pattern->endp[0] = p + n;
                return 1;
            }
            p++;
        }
        return 0;
    }

    // A literal that every match needs and the subject lacks rules out every start at once.
    for (int r = 0; r < pattern->requiredCount; r++) {
        unsigned char want = pattern->required[r];
        if (options::state.ignorecase) {
            unsigned char lower = charclass::toLowerCase(want);
            int i = 0;
            while (i < length &&
                   charclass::toLowerCase(static_cast<unsigned char>(subject[i])) != lower)
                i++;
            if (i == length) return 0;
        } else if (std::memchr(subject, want, static_cast<size_t>(length)) == nullptr) {
            return 0;
        }
    }

    Matcher m{};
    m.pattern = pattern;
    m.program = pattern->program;
    m.lineBegin = reinterpret_cast<const unsigned char*>(lineStart);
    m.begin = reinterpret_cast<const unsigned char*>(subject);
    m.end = m.begin + length;
    m.ignoreCase = options::state.ignorecase != 0;
    m.utf8 = pattern->utf8 != 0;
    m.closures = pattern->closureCount;
    m.stride = static_cast<size_t>(length) + 1;
    m.memoReady = false;

    unsigned char first = pattern->firstChar;
    unsigned char firstLower = charclass::toLowerCase(first);
    const unsigned char* last = m.end - pattern->minimumLength; // the last possible start
    for (const unsigned char* p = m.begin; p <= last; p += m.characterLength(p)) {
        if (first != 0) {
            if (m.ignoreCase) {
                while (p <= last && *p != first && charclass::toLowerCase(*p) != firstLower) {
                    if (pattern->anchored) return 0;
                    p++;
                }
            } else if (*p != first) {
                if (pattern->anchored) return 0;
                p = static_cast<const unsigned char*>(
                    std::memchr(p, first, static_cast<size_t>(last - p) + 1));
                if (p == nullptr) return 0;
            }
            if (p > last) return 0;
        }
        if (m.run(0, p)) return 1;
        if (pattern->anchored) return 0;
    }
    clearGroups(pattern);
    return 0;
}

} // namespace

int matchPatternLength(CompiledPattern* pattern, const char* subject, int length, int atLineStart) {
    return matchInLine(pattern, subject, subject, length, atLineStart != 0);
}

int matchPatternFrom(CompiledPattern* pattern, const char* line, int length, int from) {
    if (line == nullptr || from < 0 || from > length) return 0;
    return matchInLine(pattern, line, line + from, length - from, from == 0);
}

int matchPattern(CompiledPattern* pattern, const char* subject, int atLineStart) {
    if (subject == nullptr) return 0;
    return matchPatternLength(pattern, subject, static_cast<int>(std::strlen(subject)),
                              atLineStart);
}
