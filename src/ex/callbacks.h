// The calls the ex command language makes into the folder above it, all in one struct, filled
// once at start-up (control/wiring.h). A member left unset does nothing.
#pragma once

namespace ex {

struct Callbacks {
    // An ex command or a command file is about to run: the line remembered for the visual
    // line-undo command is forgotten, as after any command that is not a visual one.
    void (*forgetULine)();
};

inline Callbacks callbacks{};

} // namespace ex
