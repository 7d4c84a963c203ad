#include "host/signals.h"

#include <signal.h>

volatile std::sig_atomic_t interruptPending = 0;

namespace {

constexpr int FatalSignals[] = {SIGILL, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP};

// SIGPIPE and SIGXFSZ, which a failed write raises, get the action. Async-signal-safe.
void setWriteFailureSignals(void (*action)(int)) {
    struct sigaction disposition {};
    disposition.sa_handler = action;
    sigemptyset(&disposition.sa_mask);
    sigaction(SIGPIPE, &disposition, nullptr);
    sigaction(SIGXFSZ, &disposition, nullptr);
}

extern "C" void onInterruptSignal(int) {
    interruptPending = 1;
}

} // namespace

void checkInterrupt() {
    if (!interruptPending) return;
    interruptPending = 0;
    throw KeyboardInterrupt{};
}

void ignoreInterrupts() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a read waiting for keys returns EINTR
    sigaction(SIGINT, &action, nullptr);
}

void routeFatalSignals(void (*handler)(int signalNumber)) {
    // The handler runs on a stack of its own: a fault that used up the program's stack (runaway
    // recursion) must still reach the hand-off rather than kill the program on the spot.
    static char handlerStack[256 * 1024];
    stack_t alternate{};
    alternate.ss_sp = handlerStack;
    alternate.ss_size = sizeof handlerStack;
    bool ownStack = sigaltstack(&alternate, nullptr) == 0;

    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : FatalSignals) sigaddset(&action.sa_mask, s);
    for (int s : FatalSignals) {
        // A fault inside the hand-off itself must end the program, not loop back into it. A
        // hang-up is no fault, and keeps its handler: a terminal that goes away sends it more
        // than once, and with the default action back one of them could end the program before
        // the hand-off ran.
        action.sa_flags = (s == SIGHUP ? 0 : SA_RESETHAND) | (ownStack ? SA_ONSTACK : 0);
        sigaction(s, &action, nullptr);
    }
}

void ignoreWriteFailureSignals() {
    setWriteFailureSignals(SIG_IGN);
}

void restoreSignalsForCommand() {
    setWriteFailureSignals(SIG_DFL);
}

void ignoreHangUps() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, nullptr);
}
