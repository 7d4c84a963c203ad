// Fuzz target: compiles a pattern, matches it against a subject and builds a replacement.
// Input: one flag byte (bit 0 magic, bit 1 ignorecase, bit 2 at line start), then the pattern,
// a newline, the subject, a newline and the replacement text.
#include "options/options.h"
#include "regex/regex.h"
#include "screen/messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Messages go nowhere: the fuzzer only looks for crashes, sanitizer reports and broken
// invariants.
void showMessage(const char*, ...) {}
void showError(const char*, ...) {}

namespace {

std::string nextPart(const uint8_t*& data, const uint8_t* end) {
    const uint8_t* stop =
        static_cast<const uint8_t*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    if (stop == nullptr) stop = end;
    std::string part(reinterpret_cast<const char*>(data), static_cast<size_t>(stop - data));
    data = stop < end ? stop + 1 : end;
    // The editor's texts never hold a NUL byte.
    for (char& c : part)
        if (c == '\0') c = '@';
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* end = data + size;
    uint8_t flags = *data++;
    std::string pattern = nextPart(data, end);
    std::string subject = nextPart(data, end);
    std::string replacement = nextPart(data, end);
    if (subject.size() > 2046) subject.resize(2046);

    options::state.magic = flags & 1;
    options::state.ignorecase = (flags >> 1) & 1;
    int atLineStart = (flags >> 2) & 1;

    CompiledPattern* p = compilePattern(pattern.c_str());
    if (p == nullptr) return 0;
    const char* s = subject.c_str();
    if (matchPattern(p, s, atLineStart)) {
        // The whole match and every group that took part lie inside the subject, in order.
        if (p->startp[0] < s || p->endp[0] > s + subject.size() || p->startp[0] > p->endp[0])
            std::abort();
        for (int g = 1; g < PatternGroups; g++) {
            if ((p->startp[g] == nullptr) != (p->endp[g] == nullptr)) std::abort();
            if (p->startp[g] && (p->startp[g] < p->startp[0] || p->endp[g] > p->endp[0]))
                std::abort();
            if (g > p->groupCount && p->startp[g]) std::abort();
        }
        if (p->endp[0] - p->startp[0] < p->minimumLength) std::abort();
        if (p->firstChar && !options::state.ignorecase &&
            *p->startp[0] != static_cast<char>(p->firstChar))
            std::abort();
        // A match found once is found again from its own start, the characters before it in
        // view (the word anchors look at them).
        int start = static_cast<int>(p->startp[0] - s);
        if (!matchPatternFrom(p, s, static_cast<int>(subject.size()), start) ||
            p->startp[0] != s + start)
            std::abort();
        char out[64];
        std::memset(out, 'Z', sizeof out);
        int length = substituteText(p, replacement.c_str(), out, 48);
        if (length >= 48) std::abort();
        if (length >= 0 && out[length] != '\0') std::abort();
        for (size_t i = 48; i < sizeof out; i++)
            if (out[i] != 'Z') std::abort();
    }
    freePattern(p);
    return 0;
}
