// Characters of the text: how its bytes group into characters, and how wide each one is on
// the screen. The text is bytes; with utf8 off every byte is one character (code page 437),
// with utf8 on a well-formed UTF-8 sequence is one character and a byte that starts none is a
// character of its own. Every layer that steps over text asks here.
#pragma once

#include <cstdint>

namespace characters {

// A byte that starts no well-formed sequence: decode gives this, shown as a placeholder.
constexpr char32_t Invalid = 0xFFFFFFFF;

// The bytes of the code point that starts at text[at]: 1 for ASCII, for a byte that starts no
// well-formed sequence and for every byte when utf8 is off; 0 at the terminating NUL. text is
// NUL-terminated (a sequence cut short by the NUL is invalid).
int sequenceLength(const char* text, int at, bool utf8);
// The bytes of a well-formed sequence that starts with the byte b (1 for ASCII and for a byte
// that starts none): the room a line broken before b keeps for the character.
int leadLength(unsigned char b);
// The code point of the sequence at text[at] (Invalid for a byte that starts none, the byte
// itself when utf8 is off); its length goes to *length.
char32_t decode(const char* text, int at, bool utf8, int* length);
// Writes the UTF-8 form of a code point (room for 4); returns its length.
int encode(char32_t code, char* out);

// The character the cursor sees: a code point with the combining marks that follow it.
// next: where the character after the one starting at `at` starts (at itself at the NUL).
// start: where the character holding byte `at` starts. previous: the start of the character
// before the one starting at `at` (0 stays 0).
int next(const char* text, int at, bool utf8);
int start(const char* text, int at, bool utf8);
int previous(const char* text, int at, bool utf8);

// Screen columns of a code point: 2 for a wide character, 0 for a combining mark, 1 for
// others, -1 for one that is not printable (Invalid, C1 controls, unassigned ones). ASCII
// control characters count 1 here; how they are shown is the redraw's business.
int width(char32_t code);
inline bool isCombining(char32_t code) {
    return code >= 0x300 && code != Invalid && width(code) == 0;
}

// The character starting at text[at] as the screen shows a printable one: its bytes (its
// combining marks included) and its columns (1 for a byte that starts none, or a code point
// that is not printable). ASCII gives 1 and 1; tabs and control characters are the caller's.
struct Shape {
    int bytes;
    int width;
};
Shape shapeAt(const char* text, int at, bool utf8);

// The code point of the character at text[at] compared with a typed character (`utf8` on:
// a code point; off: a byte).
inline char32_t codeAt(const char* text, int at, bool utf8) {
    int n;
    return decode(text, at, utf8, &n);
}

// Letters and digits of any script, and "_": the word characters of movements and patterns.
bool isWordCharacter(char32_t code);
bool isUpper(char32_t code);
bool isLower(char32_t code);
char32_t toUpper(char32_t code);
char32_t toLower(char32_t code);

// The character set of the locale the user runs in is UTF-8 (the start-up value of utf8).
bool localeIsUtf8();

} // namespace characters
