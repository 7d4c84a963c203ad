// The configuration commands set, source and version. The others of the family are in
// key_map_commands.cpp, colour_command.cpp, mkexrc_command.cpp and at_command.cpp.
#include "ex/config_commands.h"
#include "ex/commands.h"
#include "ex/ex.h"
#include "ex/set_options.h"
#include "options/options.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <cstring>

void cmd_set(Position, Position, int, int, char* argument) {
    if (!*argument) {
        showOptions(false);
    } else if (std::strcmp(argument, "all") == 0) {
        showOptions(true);
    } else {
        // Cached line text may depend on the options (tabs, list, number); a text that only
        // shows values changes nothing.
        if (setOptions(argument)) markTextForRepaint();
    }
}

void cmd_source(Position, Position, int, int, char* argument) {
    if (!*argument) {
        showError("\"source\" requires a filename");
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
    showMessage("%s", ex::VersionLine);
    showMessage("Ported to POSIX terminals");
    showMessage("Compiled by %s", CompilerName);
    showMessage("Tamzo is freely redistributable");
}
