// The editor's mode, read and set by every subsystem.
#pragma once

#include <cstdint>

enum EditorModeValue : int16_t { Ex = 1, Visual = 2, VisualColon = 3, Quit = 4 };

extern int16_t EditorMode;
