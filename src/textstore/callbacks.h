// The calls the text store makes into the folders above it, all in one struct, filled once at
// start-up (control/wiring.h). A member left unset does nothing (dotRepeating: never), so the
// store runs alone in its unit tests.
#pragma once

#include "textstore/position.h"

namespace textstore {

struct Callbacks {
    // A complete repaint, now.
    void (*repaint)();
    // The line remembered for the visual line-undo command no longer names the same line
    // (lines were deleted, or a new text is being named): it is forgotten.
    void (*forgetULine)();
    // Runs the command text of a modeline (length bytes from text).
    void (*modeline)(char* text, int length);
    // True while the visual "." command replays a command.
    bool (*dotRepeating)();
};

inline Callbacks callbacks{};

} // namespace textstore
