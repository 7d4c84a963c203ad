// The `@` command: runs a named cut buffer as ex commands.
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "screen/messages.h"
#include "textstore/cutbuffers.h"

#include <array>

namespace {

// Runs a cut buffer's text through execute_command_string, once the argument has proved to be a
// single buffer name and the text to fit the local copy. While it runs, an AtRun object keeps the
// shared flag ex::config.atRunning set, so an "@" met inside the run is refused.
constexpr int AtTextSize = 1000;

// Clears the nesting flag however the run ends, a keyboard interrupt unwinding included.
struct AtRun {
    AtRun() { ex::config.atRunning = true; }
    ~AtRun() { ex::config.atRunning = false; }
    AtRun(const AtRun&) = delete;
    AtRun& operator=(const AtRun&) = delete;
};

} // namespace

void cmd_at(Position, Position, int, int, char* argument) {
    if (ex::config.atRunning) {
        showError("@ macros can't be nested");
        return;
    }
    // Comes after the nesting test, which would otherwise refuse this very run.
    AtRun running;
    const char* p = argument;
    if (*p == '"') p++;
    const char name = *p;
    if (name < 'a' || name > 'z') {
        showError("@ requires a cut buffer name (a-z)");
        return;
    }
    for (const char* rest = p + 1; *rest; rest++) {
        if (*rest != ' ' && *rest != '\t') {
            showError("@ requires a cut buffer name (a-z)");
            return;
        }
    }
    std::array<char, AtTextSize> text;
    const int length = cutBufferText(name, text.data(), AtTextSize);
    if (length < 0) {
        showError("@ requires a cut buffer name (a-z)");
        return;
    }
    if (length == 0) {
        showError("buffer \"%c is empty", name);
        return;
    }
    // 999 characters are the most that run; longer text is refused whole, not cut short.
    if (length >= AtTextSize) {
        showError("buffer \"%c is too large to execute", name);
        return;
    }
    execute_command_string(text.data(), length, '\\');
}
