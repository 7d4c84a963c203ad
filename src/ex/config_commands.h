// The configuration commands' own state and the pieces of them that other code (and the
// tests) use: function-key labels, colour words and the checks of a start-up file line.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ex {

// The version line of the `version` command and of "tamzo --version"; the build gives the
// version number.
#ifndef TAMZO_VERSION
#define TAMZO_VERSION "1.0"
#endif
#ifndef TAMZO_REDUCED
constexpr const char* VersionLine =
    "TAMZO " TAMZO_VERSION ", by the Tamzo developers, released December 2026";
#else
constexpr const char* VersionLine =
    "TAMZO " TAMZO_VERSION " (reduced configuration), by the Tamzo developers, released "
    "December 2026";
#endif

#ifndef TAMZO_REDUCED
constexpr int ColourRoleCount = 7; // normal, standout, bold, underlined, italics, popup, visible
#else
constexpr int ColourRoleCount = 6; // no visible role
#endif

struct ConfigState {
    // The attribute chosen by `color` for each role: bits 0-3 foreground (bit 3 bright),
    // bits 4-6 background, bit 7 blinking; 0 = not set.
    std::array<uint8_t, ColourRoleCount> colours;
    bool atRunning; // an `@` is running its cut buffer
    // The start-up read "tamzo.rc" of the current folder too (`exrc` was on after the home
    // folder's): mkexrc tells whether the file it writes is read at the next start.
    bool currentFolderFileRead;
};

extern ConfigState config;

// Back to the start-up state: no colours, no `@` running.
void resetConfigForTests();

// The function-key slot (0-39) that a left side beginning with "#" and a digit names, with its
// label ("#1".."#10", then "s", "c" or "a") written into label; -1 when the text names none.
int functionKeySlot(const char* text, char* label, int size);

// Colour keywords.
enum ColourWordKind : uint8_t { ColourRole, ColourName, ColourModifier, ColourNoise };
struct ColourWord {
    const char* word;
    ColourWordKind kind;
    uint8_t value;
};
// The row of the keyword table that equals the word exactly, or null.
const ColourWord* findColourWord(const char* word);
// "light red", "bright white", "gray", "yellow"... for the foreground bits of an attribute.
std::string foregroundName(uint8_t attribute);
// One line "color <role> [blinking ]<foreground> on <background>", without a line end.
std::string colourLine(int role);
// Writes the colour lines (when the normal role has a colour), each ended by CR LF.
void saveColours(std::FILE* file);

// True when a line (without its line end) of a start-up file runs as the single command it
// was written as: the command-file reader cuts at each newline and unquoted "|", runs a
// command of ExCommandTextSize characters as it is, and stops at a Ctrl-Z.
bool startupLineReadsBack(const std::string& line);

} // namespace ex
