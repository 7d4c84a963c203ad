// Code page 437: the glyph of each byte, as the console shows it.
#pragma once

#include <cstdint>

namespace console {

// The Unicode code point of the byte's glyph.
char32_t glyphOf(uint8_t byte);
// Writes the UTF-8 form of the byte's glyph into out (room for 4); returns its length.
int glyphUtf8(uint8_t byte, char* out);
// The byte 0x80-0xFF whose glyph is the code point, or 0 when code page 437 has none.
// Code points below 0x80 are not looked up (they are the byte itself).
uint8_t byteForCodePoint(char32_t codePoint);

} // namespace console
