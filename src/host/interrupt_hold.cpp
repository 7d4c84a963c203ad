// Holding the keyboard interrupt while a prompt waits.
#include "host/interrupt_hold.h"

#include <csignal>

namespace console {

namespace {
struct sigaction heldInterrupt;
bool interruptHeld = false;
} // namespace

void holdInterrupt() {
    if (interruptHeld) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGINT, &ignore, &heldInterrupt) == 0) interruptHeld = true;
}

void releaseInterrupt() {
    if (!interruptHeld) return;
    sigaction(SIGINT, &heldInterrupt, nullptr);
    interruptHeld = false;
}

} // namespace console
