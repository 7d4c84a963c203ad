// How a script stops early, and where and why it says it stopped.
#include "screen/script_stop.h"

#include <cstdio>
#include <cstdlib>

namespace scriptStop {

State state;

namespace {

constexpr char BellReason[] = "the command failed (the bell rang)";

// At exit, after the editor's own output: the script's report on standard error.
void writeReport() {
    if (!state.stopped) return;
    std::array<char, 128> text;
    formatReport(text.data(), static_cast<int>(text.size()));
    std::fflush(stdout);
    std::fputs(text.data(), stderr);
    std::fflush(stderr);
}

} // namespace

void keyTaken(int key) {
    if (state.lineEnded) state.line++;
    state.lineEnded = key == '\n';
}

void stop(const char* reason) {
    if (state.stopped) {
        if (state.wordless && reason && *reason) {
            std::snprintf(state.reason.data(), state.reason.size(), "%s", reason);
            state.wordless = false;
        }
        return;
    }
    state.stopped = true;
    state.stopLine = state.line;
    state.wordless = !reason || !*reason;
    std::snprintf(state.reason.data(), state.reason.size(), "%s",
                  state.wordless ? BellReason : reason);
    if (!state.reportPending) {
        state.reportPending = true;
        std::atexit(writeReport);
    }
}

bool stopped() {
    return state.stopped;
}

void formatReport(char* out, int size) {
    if (state.stopLine > 0)
        std::snprintf(out, static_cast<size_t>(size), "line %ld: %s\n", state.stopLine,
                      state.reason.data());
    else
        std::snprintf(out, static_cast<size_t>(size), "before line 1: %s\n", state.reason.data());
}

void resetForTests() {
    bool pending = state.reportPending;
    state = State{};
    state.reportPending = pending; // the exit handler stays registered
}

} // namespace scriptStop
