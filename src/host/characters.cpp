// Character steps over UTF-8 text, and the character facts taken from the host's UTF-8
// locale tables (width, word characters, case), whatever locale the editor itself runs in.
#include "host/characters.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <wchar.h>
#include <wctype.h>

namespace characters {

namespace {

// The cast matters where char is signed: a lead byte such as 0xE2 would otherwise be negative and
// pass every `< 0x80` test as ASCII.
inline unsigned char byteAt(const char* text, int at) {
    return static_cast<unsigned char>(text[at]);
}

inline bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The host's UTF-8 tables, opened once; null when the host has none.
locale_t utf8Locale() {
    // The initialiser runs once, so a failure is remembered too: null stays null for the whole
    // run, and every caller needs its own answer for it.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

} // namespace

// Judges by b alone and looks at no following byte, so it can exceed sequenceLength: 0xE2 before
// an "a" gives 3 here and 1 there.
int leadLength(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

int sequenceLength(const char* text, int at, bool utf8) {
    unsigned char b = byteAt(text, at);
    if (b == 0) return 0;
    if (b < 0x80 || !utf8) return 1;
    int more;
    // Narrowed below for four lead bytes, which shuts out overlong forms and values past 0x10FFFF:
    // F4 90 80 80 would decode to 0x110000.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    // The bytes are tested in order and a NUL fails each test, so a sequence cut short never
    // causes a read past the terminator.
    unsigned char second = byteAt(text, at + 1);
    if (second < low || second > high) return 1;
    for (int i = 2; i <= more; i++)
        if (!isContinuation(byteAt(text, at + i))) return 1;
    return more + 1;
}

char32_t decode(const char* text, int at, bool utf8, int* length) {
    int n = sequenceLength(text, at, utf8);
    *length = n;
    unsigned char b = byteAt(text, at);
    if (n <= 1) return (b < 0x80 || !utf8) ? b : Invalid;
    // The lead byte gives its low bits and each later byte six more: E2 82 AC goes 0x2, 0x82,
    // 0x20AC.
    char32_t code = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (int i = 1; i < n; i++) code = (code << 6) | (byteAt(text, at + i) & 0x3F);
    return code;
}

// Neither checks the code nor adds a NUL. Invalid must be kept out by the caller, since it would
// fall through to the four-byte form.
int encode(char32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

int next(const char* text, int at, bool utf8) {
    unsigned char b = byteAt(text, at);
    if (b == 0) return at;
    // ASCII followed by ASCII (or the end) is the common case: no mark can follow.
    if (!utf8 || (b < 0x80 && byteAt(text, at + 1) < 0x80)) return at + 1;
    int n;
    char32_t code = decode(text, at, utf8, &n);
    at += n;
    // A broken byte takes no marks; start keeps the same rule, so that stepping forwards and
    // backwards meet the same boundaries.
    if (code == Invalid) return at;
    for (;;) {
        if (byteAt(text, at) < 0x80) return at;
        char32_t mark = decode(text, at, utf8, &n);
        if (!isCombining(mark)) return at;
        at += n;
    }
}

int start(const char* text, int at, bool utf8) {
    if (at <= 0 || !utf8) return at < 0 ? 0 : at;
    // Back to the first byte of the code point holding `at`.
    int s = at;
    // Three steps back are enough, as a sequence has at most four bytes.
    for (int k = 0; k < 3 && s > 0 && isContinuation(byteAt(text, s)); k++) s--;
    // The sequence found may end before `at`, which makes that byte a stray one and its own
    // character: in "a" 80 with at 1, s goes to 0, the length is 1, and s returns to 1.
    if (s != at && s + sequenceLength(text, s, utf8) <= at) s = at;
    if (byteAt(text, s) < 0x80 && byteAt(text, s) != 0) return s;
    // A combining mark belongs to the character before it: back over marks to their base.
    for (;;) {
        int n;
        char32_t code = decode(text, s, utf8, &n);
        if (s == 0 || !isCombining(code)) return s;
        int before = s - 1;
        for (int k = 0; k < 3 && before > 0 && isContinuation(byteAt(text, before)); k++) before--;
        // The bytes before the mark must form a sequence that ends exactly at s; otherwise the
        // mark has no base and starts a character itself.
        if (before + sequenceLength(text, before, utf8) != s) return s;
        if (decode(text, before, utf8, &n) == Invalid) return s;
        s = before;
    }
}

int previous(const char* text, int at, bool utf8) {
    if (at <= 0) return 0;
    // An ASCII byte always starts a character of its own.
    if (!utf8 || byteAt(text, at - 1) < 0x80) return at - 1;
    // at - 1 may be inside a sequence or a mark: for "e" CC 81 and at 3, start goes from 2 to the
    // mark at 1, then to its base at 0.
    return start(text, at - 1, utf8);
}

Shape shapeAt(const char* text, int at, bool utf8) {
    unsigned char b = byteAt(text, at);
    if (!utf8 || (b < 0x80 && byteAt(text, at + 1) < 0x80)) return {b ? 1 : 0, 1};
    int n;
    char32_t code = decode(text, at, utf8, &n);
    int w = width(code);
    // The columns are those of the first code point alone, while the bytes include its marks: "e"
    // CC 81 gives 3 and 1. A mark without a base still gets one column.
    return {next(text, at, utf8) - at, w <= 0 ? 1 : w};
}

int width(char32_t code) {
    if (code < 0x80) return 1;
    if (code == Invalid) return -1;
    locale_t loc = utf8Locale();
    // Without tables nothing has width 0, so isCombining is never true and each code point is a
    // character of its own.
    if (!loc) return 1;
    // wcwidth takes no locale argument, so the calling thread's locale is switched around the call
    // and must be put back before returning.
    locale_t old = uselocale(loc);
    int w = wcwidth(static_cast<wchar_t>(code));
    uselocale(old);
    return w < 0 ? -1 : w;
}

namespace {
// Calls f only when the tables exist, which lets the callers' lambdas pass utf8Locale() on
// unchecked; Invalid never reaches the tables.
template <typename F> auto withUtf8(char32_t code, F f, decltype(f(0)) otherwise) {
    locale_t loc = utf8Locale();
    if (!loc || code == Invalid) return otherwise;
    return f(static_cast<wint_t>(code));
}
} // namespace

bool isWordCharacter(char32_t code) {
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
               (code >= '0' && code <= '9') || code == '_';
    return withUtf8(
        code, [](wint_t c) { return iswalnum_l(c, utf8Locale()) != 0; }, false);
}

bool isUpper(char32_t code) {
    if (code < 0x80) return code >= 'A' && code <= 'Z';
    return withUtf8(
        code, [](wint_t c) { return iswupper_l(c, utf8Locale()) != 0; }, false);
}

bool isLower(char32_t code) {
    if (code < 0x80) return code >= 'a' && code <= 'z';
    return withUtf8(
        code, [](wint_t c) { return iswlower_l(c, utf8Locale()) != 0; }, false);
}

char32_t toUpper(char32_t code) {
    if (code < 0x80) return (code >= 'a' && code <= 'z') ? code - 32 : code;
    // A code that cannot be looked up comes back unchanged, so Invalid stays Invalid.
    return withUtf8(
        code, [](wint_t c) { return static_cast<char32_t>(towupper_l(c, utf8Locale())); }, code);
}

char32_t toLower(char32_t code) {
    if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + 32 : code;
    return withUtf8(
        code, [](wint_t c) { return static_cast<char32_t>(towlower_l(c, utf8Locale())); }, code);
}

bool localeIsUtf8() {
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    bool result = false;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        result =
            codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    // Restored only after the comparison, since codeset may point to storage that this call
    // changes. The switch affects the whole process, not just this thread.
    std::setlocale(LC_CTYPE, previous.c_str());
    return result;
}

} // namespace characters
