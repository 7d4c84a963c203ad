// The named keys installed at start-up.
#pragma once

#include "screen/terminal.h"

namespace control {

struct NamedKeyMap {
    const char* label;
    const char* terminal::Capabilities::*capability; // null: the fixed sequence below
    const char* fixedKeys;
    const char* command;     // "visual " and the visual command
    const char* description; // one line for the manual page
};

constexpr int NamedKeyMapCount = 12;
extern const NamedKeyMap namedKeyMaps[NamedKeyMapCount];

// The row's key sequence for the chosen terminal; null when the terminal has no such key.
const char* namedKeySequence(const NamedKeyMap& row);

// Maps each named key the terminal has (the last three always) for visual command mode.
void installNamedKeyMaps();

} // namespace control
