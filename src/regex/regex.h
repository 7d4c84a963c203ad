// The pattern compiler and matcher, and the replacement text of substitutions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int PatternGroups = 10; // group 0 is the whole match
constexpr int PatternClasses = 10;

// With utf8 on, the non-ASCII members of a class: ranges of code points.
constexpr int ClassRanges = 32;
struct WideClass {
    uint8_t count;
    uint8_t negated;
    std::array<std::array<char32_t, 2>, ClassRanges> ranges;
};

// A compiled pattern: one allocation (the program follows the fixed fields), freed with
// freePattern. The pointers point into the subject of the last successful matchPattern.
struct CompiledPattern {
    std::array<const char*, PatternGroups> startp;
    std::array<const char*, PatternGroups> endp;
    uint16_t minimumLength; // characters any match needs
    uint8_t firstChar;      // the literal every match begins with, 0 = none
    uint8_t anchored;       // the pattern began with "^"
    uint8_t classCount;
    uint8_t groupCount;                                          // groups 1-9 in use
    uint16_t closureCount;                                       // closures in the program
    uint16_t programLength;                                      // bytes of program
    std::array<std::array<uint8_t, 32>, PatternClasses> classes; // bit c%8 of byte c/8
    std::array<uint8_t, 4> required; // literals every match contains (a quick rejection test)
    uint8_t requiredCount;
    uint16_t literalLength; // the pattern is only these literals (from program + 2); 0 = not
    uint8_t utf8; // compiled with utf8 on: items match whole characters
    std::array<WideClass, PatternClasses> wideClasses;
    unsigned char* program; // programLength bytes, right after this struct
    uint16_t* memoSlot;     // per program offset of a closure: its number (matcher memo)
};

// Program opcodes: a 0 byte is followed by one of these; any other byte is a literal.
enum PatternOpcode : uint8_t {
    OpEndOfLine = 1,
    OpStartOfWord = 2,
    OpEndOfWord = 3,
    OpAnyChar = 4,
    OpStar = 5,        // zero or more of the next item
    OpPlus = 6,        // one or more
    OpQuestion = 7,    // zero or one
    OpCounted = 8,     // followed by m and n (255 = no upper limit)
    OpClass = 9,       // 9-18: class 0-9
    OpGroupStart = 19, // 19-28: start of group 0-9
    OpGroupEnd = 29,   // 29-38: end of group 0-9
    OpCharacter = 39,  // with utf8 on: followed by the UTF-8 bytes of one non-ASCII character
};

// The bytes one item of the program takes: a literal byte, a character, or a two-byte op.
inline int itemSize(const unsigned char* program, int pc) {
    if (program[pc] != 0) return 1;
    if (program[pc + 1] != OpCharacter) return 2;
    unsigned char lead = program[pc + 2];
    return 2 + (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2);
}

namespace regex {

struct RegexState {
    char* previousPattern;     // the last non-empty pattern text compiled; null at start-up
    char* previousReplacement; // the last replacement text after "~" expansion; null at start-up
};

extern RegexState state;

// Frees the saved texts (start-up state).
void resetRegex();

} // namespace regex

// Compiles a pattern text; an empty text means the previous pattern. Null after an error (shown
// as "RE error: ...").
CompiledPattern* compilePattern(const char* text);
void freePattern(CompiledPattern* pattern);
// 1 when the pattern matches somewhere in the NUL-terminated subject, else 0; sets the start and
// end pointers. atLineStart is 0 when the subject is the rest of a line after an earlier match.
int matchPattern(CompiledPattern* pattern, const char* subject, int atLineStart);
// The same for a subject of the given length (need not be NUL-terminated).
int matchPatternLength(CompiledPattern* pattern, const char* subject, int length, int atLineStart);
// The first match in line (length bytes, need not be NUL-terminated) that starts at or after
// column from: "^" matches only at column 0, and the word anchors see the characters before
// from.
int matchPatternFrom(CompiledPattern* pattern, const char* line, int length, int from);

// Builds the replacement for the last match into out (room bytes, NUL included). Returns the
// length written, or -1 after an error (reported; out is untouched). A result that would not fit
// is refused with "RE error: Replacement text too long".
int substituteText(CompiledPattern* pattern, const char* replacement, char* out, int room);
// For a command that replaces many matches: "~" expanded once (to the previous replacement), so
// that every match gets the same text. Null after an error (reported); else free the result,
// or hand it to keepReplacement.
char* expandReplacement(const char* replacement);
// substituteText with a replacement already expanded.
int substituteExpanded(CompiledPattern* pattern, const char* expanded, char* out, int room);
// Appends the replacement (already expanded) for the last match to out, which grows: a line's
// substitution has no bound but memory.
void appendReplacement(CompiledPattern* pattern, const char* expanded, std::string& out);
// Takes the expanded text over as the previous replacement, for the next "~".
void keepReplacement(char* expanded);
