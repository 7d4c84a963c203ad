// Digraphs: two typed characters that stand for one character of the upper half of the set.
#pragma once

#include "textstore/position.h"

#include <cstdint>
#include <cstdio>

namespace digraphs {

// One entry of the table; the keys are stored smaller first (as signed 8-bit values).
struct Digraph {
    Digraph* next;
    char first;
    char second;
    uint8_t result;
    uint8_t user; // 1 for an entry added after start-up
};

struct BuiltinDigraph {
    char first;
    char second;
    uint8_t result;
};

constexpr int BuiltinCount = 77;
extern const BuiltinDigraph builtinDigraphs[BuiltinCount];

struct State {
    Digraph* head;
    Digraph* tail;
    uint8_t userMarker; // the user flag of new entries: 0 during start-up, then 1
};

extern State state;

// Adds the built-in entries and ends the start-up phase (what start-up does).
void installBuiltinDigraphs();
// Frees every entry and goes back to the start-up state (tests).
void resetForTests();

} // namespace digraphs

// The character the two typed characters stand for (either order), or second when there is
// none or the `digraph` option is off.
int digraph_lookup(int first, int second);
// digraph_lookup as typed text takes it: with utf8 on a digraph's code page 437 byte stands
// for its character, and the result is a code point.
int digraphCharacter(int first, int second);
// What a character typed over the character at text[at] becomes: the digraph of the two when
// they form one (with utf8 on only ASCII pairs do), else the typed character itself.
int digraphOver(const char* text, Column at, int typed);
// The body of the `digraph` command; a null text ends the start-up phase.
void define_digraph(int bang, const char* text);
// Writes the user's entries as "digraph! XX Y" lines (CR LF, as mkexrc writes its file).
void save_digraphs(std::FILE* file);
