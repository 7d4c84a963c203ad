/*
 * Fills a shared table, indexed by byte value, with class bits and case mappings; the header's
 * inline queries read it, so a rebuild changes their answers at once.
 */
#include "host/charclass.h"

namespace charclass {

namespace {
Tables buildDefault() {
    Tables t{};
    for (int c = 0; c < 256; c++) {
        t.toUpper[c] = t.toLower[c] = static_cast<uint8_t>(c);
        uint8_t bits = 0;
        if (c >= 'A' && c <= 'Z') bits |= Upper | Word;
        if (c >= 'a' && c <= 'z') bits |= Lower | Word;
        if (c >= '0' && c <= '9') bits |= Digit | Word;
        if (c == '_') bits |= Word;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') bits |= Blank;
        if (c < 32 || c == 127 || c == 255) bits |= Control;
        t.classes[c] = bits;
    }
    // Only ASCII letters get a partner here; other bytes keep mapping to themselves.
    for (int c = 'a'; c <= 'z'; c++) {
        t.toUpper[c] = static_cast<uint8_t>(c - 32);
        t.toLower[c - 32] = static_cast<uint8_t>(c);
    }
    return t;
}
} // namespace

// Usable before start-up has run: the plain ASCII classes.
Tables state = buildDefault();

void rebuild(const char* flipcase) {
    // Starting afresh drops the pairs of an earlier call; null leaves plain ASCII.
    state = buildDefault();
    if (!flipcase) return;
    // A last byte without a partner is ignored.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(flipcase); p[0] && p[1];
         p += 2) {
        unsigned char lower = p[0], upper = p[1];
        state.classes[lower] |= Lower | Word;
        state.classes[upper] |= Upper | Word;
        state.toUpper[lower] = upper;
        state.toLower[upper] = lower;
    }
}

} // namespace charclass
