// The calls the screen makes into the folders above it, all in one struct, filled once at
// start-up (control/wiring.h). A member left unset does what its comment says.
#pragma once

#include "screen/cmdline.h"

namespace screen {

struct Callbacks {
    // Completes the word before the end of the ex command line (length bytes); false when
    // nothing completes there, and the Tab is then typed as it is. Unset: Tab is always a tab.
    bool (*completeLine)(const char* line, int length, cmdline::Completion& out);
};

inline Callbacks callbacks{};

} // namespace screen
