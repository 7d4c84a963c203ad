// A session that stops making progress says where it stopped, instead of leaving the test to
// the runner's timeout with nothing printed. Every wait of the harness is bounded; what is left
// is a call that blocks or spins where it should not (a write to the terminal that is never
// taken, a process that cannot die, the terminal emulation itself).
#pragma once

#include <string>
#include <sys/types.h>

namespace e2e {

// Records that the harness is at the step (a literal) for the editor process (0: none). Each
// step, and each read of the editor's output, counts as progress.
void noteStep(const char* step, pid_t editor);
// A session begins or ends: the watchdog watches while any session is open.
void sessionOpened();
void sessionClosed();

// The process as the system sees it: its state, where in the kernel it waits, its kernel stack
// when readable, and the same for each of its child processes.
std::string describeProcess(pid_t pid);

} // namespace e2e
