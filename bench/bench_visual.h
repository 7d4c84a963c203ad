// What the visual-mode benches share: a console grid on a pseudo-terminal of the given size,
// and the visual loop run over a script of keys.
#pragma once

#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/lines.h"
#include "visual/visual.h"

#include "../tests/unit/screen_grid.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace bench {

inline std::string script;
inline size_t scriptNext = 0;

// The key source: one key per read, as a person types; the end of the script ends the input.
inline int scriptedKeys(char* buffer, int, int) {
    if (scriptNext >= script.size()) return EndOfKeyboardInput;
    buffer[0] = script[scriptNext++];
    return 1;
}


// A fresh editor for a visual bench: start-up options, the temporary file in the folder (made
// from its XXXXXX pattern), a 25 x 80 console grid and the scripted keys. False when the folder
// cannot be made.
inline bool startEditor(char* folder) {
    if (!mkdtemp(folder)) return false;
    options::resetOptions();
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s", folder);
    screentest::startGrid(25, 80);
    keys::resetForTests();
    keys::state.source = scriptedKeys;
    return true;
}

// Seconds the visual loop takes over the keys, repeated, from the position ("Q" ends it).
inline double secondsForKeys(Position at, const std::string& keys, int repetitions) {
    script.clear();
    for (int i = 0; i < repetitions; i++) script += keys;
    script += "Q";
    scriptNext = 0;
    cursor = at;
    host::setEditorMode(Visual);
    redraw(NoPosition);
    redraw(cursor);
    auto t0 = std::chrono::steady_clock::now();
    visualLoop();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

} // namespace bench
