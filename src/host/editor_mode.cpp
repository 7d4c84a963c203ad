#include "host/editor_mode.h"

// Visual until the program name or a flag says otherwise.
int16_t EditorMode = Visual;
