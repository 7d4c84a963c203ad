#include "host/signals.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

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

bool jobControlled() {
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
    struct sigaction current {};
    if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return false;
    const pid_t group = getpgrp();
    const pid_t session = getsid(0);
    if (group == session) return false; // the session leader: no shell above it in the session
    // Up the parents that share the group, as far as the system tells them.
    pid_t process = getppid();
    for (int depth = 0; depth < 64 && process > 1; depth++) {
        pid_t parentGroup = getpgid(process);
        if (parentGroup < 0) return false;
        if (parentGroup != group) return getsid(process) == session;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
        std::FILE* f = std::fopen(path, "r");
        if (!f) return false;
        char text[512];
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        // pid (name) state ppid ...: the name may hold blanks and parentheses.
        const char* close = std::strrchr(text, ')');
        char letter = 0;
        int parent = 0;
        if (!close || std::sscanf(close + 1, " %c %d", &letter, &parent) != 2) return false;
        process = parent;
    }
    return false;
}

void stopForShell() {
    struct sigaction stop = {};
    struct sigaction old = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &old);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &old, nullptr);
}
