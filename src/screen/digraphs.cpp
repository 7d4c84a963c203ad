// The digraph table: built-in entries, lookup while typing, the listing and saving.
#include "screen/digraphs.h"

#include "host/console.h"
#include "host/console_glyphs.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/terminal.h"

#include <new>

namespace digraphs {

// The characters of the upper half of the PC character set, in the order they are added.
const BuiltinDigraph builtinDigraphs[BuiltinCount] = {
    {'C', ',', 0x80},  {'u', '"', 0x81},  {'e', '\'', 0x82}, {'a', '^', 0x83},  {'a', '"', 0x84},
    {'a', '`', 0x85},  {'a', '@', 0x86},  {'c', ',', 0x87},  {'e', '^', 0x88},  {'e', '"', 0x89},
    {'e', '`', 0x8A},  {'i', '"', 0x8B},  {'i', '^', 0x8C},  {'i', '`', 0x8D},  {'A', '"', 0x8E},
    {'A', '@', 0x8F},  {'E', '\'', 0x90}, {'a', 'e', 0x91},  {'A', 'E', 0x92},  {'o', '^', 0x93},
    {'o', '"', 0x94},  {'o', '`', 0x95},  {'u', '^', 0x96},  {'u', '`', 0x97},  {'y', '"', 0x98},
    {'O', '"', 0x99},  {'U', '"', 0x9A},  {'a', '\'', 0xA0}, {'i', '\'', 0xA1}, {'o', '\'', 0xA2},
    {'u', '\'', 0xA3}, {'n', '~', 0xA4},  {'N', '~', 0xA5},  {'a', '-', 0xA6},  {'o', '-', 0xA7},
    {'~', '?', 0xA8},  {'~', '!', 0xAD},  {'"', '<', 0xAE},  {'"', '>', 0xAF},  {'2', '/', 0xAB},
    {'4', '/', 0xAC},  {'^', '+', 0xBB},  {'^', 'q', 0xBC},  {'^', 'c', 0xBD},  {'^', 'r', 0xBE},
    {'^', 't', 0xBF},  {'p', 'p', 0xDD},  {'^', '^', 0xDE},  {'o', 'o', 0xDF},  {'*', 'a', 0xE0},
    {'*', 'b', 0xE1},  {'*', 'p', 0xE3},  {'*', 'S', 0xE4},  {'*', 's', 0xE5},  {'*', 'u', 0xE6},
    {'*', 't', 0xE7},  {'*', 'P', 0xE8},  {'*', 'T', 0xE9},  {'*', 'O', 0xEA},  {'*', 'd', 0xEB},
    {'*', 'H', 0xEC},  {'*', 'h', 0xED},  {'*', 'E', 0xEE},  {'*', 'N', 0xEF},  {'e', 'q', 0xF0},
    {'p', 'm', 0xF1},  {'g', 'e', 0xF2},  {'l', 'e', 0xF3},  {'*', 'I', 0xF4},  {'*', 'i', 0xF5},
    {'*', '/', 0xF6},  {'*', '=', 0xF7},  {'s', 'q', 0xFB},  {'^', 'n', 0xFC},  {'^', '2', 0xFD},
    {'^', '3', 0xFE},  {'^', '_', 0xFF},
};

// A userMarker of 0 makes new entries count as built in. The tail pointer lets an entry be
// appended without walking the list.
State state = {nullptr, nullptr, 0};

// Needs userMarker still at 0: it is copied into each entry, so running this after the marker is
// set would turn the built-in entries into user ones.
void installBuiltinDigraphs() {
    for (const BuiltinDigraph& row : builtinDigraphs) {
        const char text[4] = {row.first, row.second, static_cast<char>(row.result), '\0'};
        define_digraph(0, text);
    }
    // A null text ends the built-in stage: entries defined from here on are marked as the user's.
    define_digraph(0, nullptr);
}

void resetForTests() {
    for (Digraph* d = state.head; d;) {
        Digraph* next = d->next;
        delete d;
        d = next;
    }
    state = State{nullptr, nullptr, 0};
}

} // namespace digraphs

using digraphs::Digraph;
using digraphs::state;

namespace {

// Keys are ordered as signed 8-bit values, smaller first.
void orderKeys(char& first, char& second) {
    // One order for both spellings lets "ae" and "ea" find the same entry; 'e' with an apostrophe
    // is stored apostrophe first. The casts give the same order whether plain char is signed or
    // not, with bytes from 0x80 up coming first.
    if (static_cast<signed char>(first) > static_cast<signed char>(second)) {
        char t = first;
        first = second;
        second = t;
    }
}

// Sets *previous only when the pair is found, and to null when it is the head, so a caller that
// removes the entry knows to move state.head.
Digraph* findDigraph(char first, char second, Digraph** previous) {
    Digraph* before = nullptr;
    for (Digraph* d = state.head; d; before = d, d = d->next) {
        if (d->first == first && d->second == second) {
            if (previous) *previous = before;
            return d;
        }
    }
    return nullptr;
}

void listDigraphs(bool all) {
    int width = screenColumns();
    int column = 0;
    for (Digraph* d = state.head; d; d = d->next) {
        if (!d->user && !all) continue;
        // An entry takes seven columns, counted before it is written. On 80 columns eleven fit
        // (77); the twelfth would reach 84 and starts a new row. Reaching the width exactly also
        // breaks the row.
        column += 7;
        if (column >= width) {
            putChar('\n');
            flushOutput();
            column = 7;
        }
        const char entry[8] = {
            ' ', ' ', ' ', d->first, d->second, ' ', static_cast<char>(d->result), '\0'};
        putString(entry);
    }
    putChar('\n');
    flushOutput();
}

} // namespace

int digraph_lookup(int first, int second) {
    // With the option off, or for an unknown pair, the typed key comes back unchanged, so callers
    // can use the result without asking whether a digraph was found.
    if (!options::state.digraph) return second;
    char a = static_cast<char>(first), b = static_cast<char>(second);
    orderKeys(a, b);
    Digraph* d = findDigraph(a, b, nullptr);
    return d ? d->result : second;
}

int digraphCharacter(int first, int second) {
    int result = digraph_lookup(first, second);
    // The table holds single bytes, but with utf8 on readCommandLine stores keys as code points,
    // so upper-half results are converted. Results below 0x80 pass as they are.
    if (result >= 0x80 && options::utf8Text())
        result = static_cast<int>(console::glyphOf(static_cast<uint8_t>(result)));
    return result;
}

int digraphOver(const char* text, Column at, int typed) {
    if (!options::state.digraph || typed >= 0x80) return typed;
    int first = static_cast<unsigned char>(text[at]);
    // NUL means there is no character at this column to combine with. With utf8 on, a byte from
    // 0x80 up is only part of a character and cannot serve as a key.
    if (first == 0 || (first >= 0x80 && options::utf8Text())) return typed;
    return digraphCharacter(first, typed);
}

void define_digraph(int bang, const char* text) {
    if (!text) {
        state.userMarker = 1;
        return;
    }
    // An empty text, or one that begins with a control character, asks for the listing; bang then
    // adds the built-in entries.
    if (static_cast<signed char>(text[0]) < 0x20) {
        listDigraphs(bang != 0);
        return;
    }
    if (!text[1]) {
        showError("Digraphs must be composed of two characters");
        return;
    }
    char first = text[0], second = text[1];
    orderKeys(first, second);
    const char* p = text + 2;
    while (*p == ' ' || *p == '\t') p++;
    uint8_t result = static_cast<uint8_t>(*p);
    // Without bang the high bit is set, so 'b' (0x62) becomes 0xE2. Zero is left alone because it
    // means that no result was given, which removes the pair.
    if (!bang && result) result |= 0x80;
    Digraph* previous = nullptr;
    Digraph* entry = findDigraph(first, second, &previous);
    if (!result) {
        if (!entry) {
            showError("%c%c not a digraph", first, second);
            return;
        }
        (previous ? previous->next : state.head) = entry->next;
        // When the last entry goes, tail steps back, or the next definition would be linked to
        // freed memory. Removing the sole entry leaves head and tail both null.
        if (state.tail == entry) state.tail = previous;
        delete entry;
        return;
    }
    // A known pair keeps its entry and its place in the list; only a new one is allocated and
    // appended, so a pair stands in the list once.
    if (!entry) {
        entry = new (std::nothrow) Digraph{nullptr, first, second, 0, 0};
        if (!entry) {
            showError("Out of space in the digraph table");
            return;
        }
        (state.tail ? state.tail->next : state.head) = entry;
        state.tail = entry;
    }
    entry->first = first;
    entry->second = second;
    entry->result = result;
    // Redefining a built-in pair makes it the user's, so it then shows in the short listing and is
    // saved.
    entry->user = state.userMarker;
}

void save_digraphs(std::FILE* file) {
    for (Digraph* d = state.head; d; d = d->next) {
        if (!d->user) continue;
        // The line is a command with bang, so that reading it back keeps a result below 0x80
        // instead of setting its high bit.
        const char line[16] = {'d',
                               'i',
                               'g',
                               'r',
                               'a',
                               'p',
                               'h',
                               '!',
                               ' ',
                               d->first,
                               d->second,
                               ' ',
                               static_cast<char>(d->result),
                               '\r',
                               '\n',
                               '\0'};
        // Fifteen bytes are written: the line with its CR and LF, without the closing NUL.
        std::fwrite(line, 1, 15, file);
    }
}
