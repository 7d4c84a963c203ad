// The configuration commands: set, source and version; the rest of the family refuses.
#include "ex/commands.h"
#include "ex/ex.h"
#include "options/options.h"
#include "screen/messages.h"
#include "textstore/blocks.h"

#include <cstring>

void cmd_set(Position, Position, int, int, char* argument) {
    if (!*argument) {
        showOptions(false);
    } else if (std::strcmp(argument, "all") == 0) {
        showOptions(true);
    } else {
        setOptions(argument);
        // Cached line text may depend on the options (tabs, list, number).
        textstore::blocks.changeCounter++;
    }
}

void cmd_source(Position, Position, int, int, char* argument) {
    if (!*argument) {
        showMessage("\"source\" requires a filename");
        return;
    }
    execute_command_file(argument);
}

namespace {
#if defined(__clang__)
constexpr const char* CompilerName = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr const char* CompilerName = "gcc " __VERSION__;
#else
constexpr const char* CompilerName = "an unknown compiler";
#endif
} // namespace

void cmd_version(Position, Position, int, int, char*) {
    showMessage("TAMZO 1.0, by the Tamzo developers, released December 2026");
    showMessage("Ported to POSIX terminals");
    showMessage("Compiled by %s", CompilerName);
    showMessage("Tamzo is freely redistributable");
}

// Not available yet: key maps and abbreviations, mkexrc, executing cut buffers, colours.
void cmd_map(Position, Position, int code, int, char*) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}

void cmd_abbreviate(Position, Position, int code, int, char*) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}

void cmd_mkexrc(Position, Position, int code, int, char*) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}

void cmd_at(Position, Position, int code, int, char*) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}

void cmd_color(Position, Position, int code, int, char*) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}
