// The character-class table: word characters, blanks, digits, case, with the flipcase pairs.
#pragma once

#include "host/characters.h"

#include <array>
#include <cstdint>

namespace charclass {

enum ClassBit : uint8_t {
    Upper = 0x01,
    Lower = 0x02,
    Blank = 0x04,
    Digit = 0x08,
    Word = 0x10,
    Control = 0x20,
};

struct Tables {
    std::array<uint8_t, 256> classes;
    std::array<uint8_t, 256> toUpper;
    std::array<uint8_t, 256> toLower;
};

extern Tables state;

// Rebuilds the tables from the flipcase text (pairs: lower-case first, upper-case second).
void rebuild(const char* flipcase);

inline bool isUpper(unsigned char c) {
    return state.classes[c] & Upper;
}
inline bool isLower(unsigned char c) {
    return state.classes[c] & Lower;
}
inline bool isBlank(unsigned char c) {
    return state.classes[c] & Blank;
}
inline bool isDigit(unsigned char c) {
    return state.classes[c] & Digit;
}
inline bool isWordChar(unsigned char c) {
    return state.classes[c] & Word;
}
// Whether the character starting at text[at] is a word character: the table's answer for a
// byte, and with utf8 on for anything past ASCII a letter or digit of any script.
inline bool isWordAt(const char* text, int at, bool utf8) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80 || !utf8) return isWordChar(c);
    return characters::isWordCharacter(characters::codeAt(text, at, true));
}
inline bool isControl(unsigned char c) {
    return state.classes[c] & Control;
}
inline unsigned char toUpperCase(unsigned char c) {
    return state.toUpper[c];
}
inline unsigned char toLowerCase(unsigned char c) {
    return state.toLower[c];
}

} // namespace charclass
