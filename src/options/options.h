// The option values, at fixed places that every subsystem reads directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace options {

// A number option: the value (read unsigned), its minimum (read signed) and maximum (unsigned),
// 16 bits each so that undolevels reaches 10000.
struct NumberValue {
    uint16_t value;
    int16_t minimum;
    uint16_t maximum;
};

template <int N> using StringValue = std::array<char, N>; // NUL-terminated, capacity N with NUL

// The most an option row can say it holds (its capacity is one byte).
constexpr int DirectorySize = 255;

// One member per row of the option table, in table order. Booleans are 0 or 1.
// `timeout` has no storage: it is keytime.value seen as a boolean.
struct Values {
    uint8_t autoindent;
    uint8_t autoprint;
    uint8_t autotab;
    uint8_t autowrite;
    uint8_t beautify;
    StringValue<30> cc;
#ifndef TAMZO_REDUCED
    uint8_t charattr;
#endif
    NumberValue columns;
    uint8_t digraph;
    // A folder's path, as TMP, TEMP or TMPDIR give it: room for the paths of this host.
    StringValue<DirectorySize> directory;
    uint8_t edcompatible;
    StringValue<80> equalprg;
    uint8_t errorbells;
    uint8_t exrc;
    uint8_t exrefresh;
    uint8_t flash;
    StringValue<80> flipcase;
    uint8_t hideformat;
    uint8_t ignorecase;
    uint8_t inputmode;
    NumberValue keytime;
    StringValue<80> keywordprg;
    NumberValue lines;
    uint8_t list;
    uint8_t magic;
    StringValue<30> make;
    uint8_t mesg;
    uint8_t modelines;
    uint8_t more;
    uint8_t novice;
    uint8_t number;
    StringValue<30> paragraphs;
    uint8_t pcbios;
    uint8_t prompt;
    uint8_t readonly;
    uint8_t remap;
    NumberValue report;
    uint8_t ruler;
    NumberValue scroll;
    StringValue<30> sections;
    StringValue<60> shell;
    uint8_t showmatch;
    uint8_t showmode;
    NumberValue shiftwidth;
    NumberValue sidescroll;
    uint8_t sync;
    NumberValue tabstop;
    NumberValue taglength;
    StringValue<30> term;
    uint8_t terse;
    // The text's line ends: on, CR LF and a Ctrl-Z ending the file; off, LF and every byte kept.
    // Loading a file sets it from the file's own line ends.
    uint8_t textmode;
    NumberValue undolevels; // the change groups undo can go back
    uint8_t utf8; // text is UTF-8: bytes group into characters
    NumberValue window;
    NumberValue wrapmargin;
    uint8_t wrapscan;
    uint8_t writeany;
};

extern Values state;

// The text is UTF-8: its bytes group into characters.
inline bool utf8Text() {
    return state.utf8 != 0;
}

// The text's "\f" codes format it (the charattr option; never in the reduced configuration).
inline bool charattrOn() {
#ifndef TAMZO_REDUCED
    return state.charattr != 0;
#else
    return false;
#endif
}

// The option table: one row per option in table order, ended by a row with a null name.
enum OptionType : uint8_t { OptionBoolean = 0, OptionNumber = 1, OptionString = 2 };

enum OptionFlags : uint8_t {
    WasSet = 0x01,      // set since start-up (or from the start): listed by `set`, saved
    Settable = 0x02,    // `set` may change it
    StartupOnly = 0x04, // only while no text is loaded (the start-up files)
    NotSaved = 0x08,    // never written by saveOptions
    Redraw = 0x40,      // a change asks for a complete repaint
};

struct OptionEntry {
    const char* name;
    const char* shortName;
    uint8_t type;
    uint8_t flags;           // the flags at start-up; the live ones are options::status.flags
    void* value;             // uint8_t (boolean), NumberValue (number) or char[capacity] (string)
    uint8_t capacity;        // strings: size of the storage, NUL included
    const char* description; // what the option does, one line for the manual page
};

#ifndef TAMZO_REDUCED
constexpr int OptionCount = 58;
#else
constexpr int OptionCount = 57; // no charattr
#endif

extern const OptionEntry optionTable[OptionCount + 1];

// The flags of each row as they are now (WasSet is gained, flash can lose Settable).
struct OptionStatus {
    std::array<uint8_t, OptionCount> flags;
};

extern OptionStatus status;

// The row with the exact long or short name, or -1.
int findOption(const char* name);
// Puts every value and flag back to its start-up default (before initOptions).
void resetOptions();

} // namespace options
