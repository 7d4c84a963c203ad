// The option values, at fixed places that every subsystem reads directly.
#pragma once

#include <array>
#include <cstdint>

namespace options {

// A number option: the value (read unsigned), its minimum (read signed) and maximum (unsigned).
struct NumberValue {
    uint8_t value;
    int8_t minimum;
    uint8_t maximum;
};

template <int N> using StringValue = std::array<char, N>;  // NUL-terminated, capacity N with NUL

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
    StringValue<30> directory;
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
    NumberValue window;
    NumberValue wrapmargin;
    uint8_t wrapscan;
    uint8_t writeany;
};

extern Values state;

}  // namespace options
