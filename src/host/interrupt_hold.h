// The keyboard interrupt held while a prompt waits.
#pragma once

namespace console {

// While the "[Press <RETURN> to continue]" prompt waits, the keyboard interrupt is ignored;
// release hands it back to the handler that was in force.
void holdInterrupt();
void releaseInterrupt();

} // namespace console
