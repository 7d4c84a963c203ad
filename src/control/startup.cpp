// Start-up: from the program's name and arguments to the first loaded text.
#include "control/startup.h"

#include "control/arguments.h"
#include "control/named_keys.h"
#include "control/reference.h"
#include "ex/arguments.h"
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "ex/ex.h"
#include "ex/set_options.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/digraphs.h"
#include "screen/filters.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/crash.h"
#include "textstore/lines.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace control {

State state;

namespace {

constexpr char StartupFileName[] = "tamzo.rc";
constexpr int ControlV = 0x16;

void showUnknownFlags(const CommandLine& line) {
    for (const char* flag : line.unknownFlags) showMessage("Ignoring unknown flag \"%s\"", flag);
}

// "-r" and "-L": the recovery utility is a program of its own.
[[noreturn]] void pointToRecoveryProgram() {
    static const char text[] = "Use the `tmzrec` program to recover lost files\n";
    // The screen is left first, so the line stays on the user's screen after the exit.
    flushOutput();
    leaveScreenState();
    console::exitConsole();
    console::writeDirect(text, static_cast<int>(sizeof text - 1));
    std::exit(0);
}

void applyCommandLine(const CommandLine& line) {
    host::setEditorMode(line.startMode);
    if (line.readOnly) options::state.readonly = 1;
    if (line.inputMode) options::state.inputmode = 1;
    if (line.windowGiven) {
        // As `:set window` marks it, but without its range check.
        options::state.window.value = line.window;
        int row = options::findOption("window");
        if (row >= 0) options::status.flags[row] |= options::WasSet;
    }
}

void runStartupFiles() {
    // A failure in a start-up file is a message: the rest of the file and the editor go on.
    messages::FailuresInform goOn;
    const char* home = environmentValue("HOME");
    if (home && home[0]) {
        std::array<char, 4096> path;
        // A HOME too long to name a file is as good as none.
        if (joinPath(home, StartupFileName, path.data(), static_cast<int>(path.size())))
            execute_command_file(path.data());
    }
    if (options::state.exrc) {
        ex::config.currentFolderFileRead = true;
        execute_command_file(StartupFileName);
    }
    const char* exinit = environmentValue("EXINIT");
    if (exinit) execute_command_string(exinit, static_cast<int>(std::strlen(exinit)), ControlV);
}

// Handlers take a writable argument; copies keep the command line's strings intact.
void runHandler(ExHandler handler, int code, int bang, const char* argument) {
    std::string copy = argument ? argument : "";
    handler(NoPosition, NoPosition, code, bang, copy.data());
}

void loadFirstText(const CommandLine& line) {
    if (line.tag) {
        runHandler(cmd_tag, CmdTag, 0, line.tag);
    } else if (line.errorList) {
        runHandler(cmd_errlist, CmdErrlist, 0, line.errorList);
    }
    if (textstore::blocks.tempHandle < 0) {
        runHandler(cmd_next, CmdNext, 0, "");
        // Undo starts from the loaded text, which counts as unmodified.
        beginChange(false);
        endChange();
        textstore::blocks.textFlags &= static_cast<uint16_t>(~Modified);
    }
}

} // namespace

} // namespace control

int tamzoMain(int argc, char** argv) {
    using namespace control;
    CommandLine& line = state.commandLine;

    // The command line is read once, here; it is applied at step 8. --help, --version and
    // --print-tables answer on standard output and touch nothing else: no terminal, no
    // start-up files, no key to wait for.
    parseCommandLine(argc, argv, line);
    if (line.helpAsked || line.versionAsked || line.tablesAsked) {
        if (line.helpAsked) printUsage(stdout, argc > 0 ? argv[0] : nullptr);
        if (line.versionAsked) printVersion(stdout);
        if (line.tablesAsked) printReferenceTables(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // 1. The program's name chooses the mode before anything else.
    bool readOnly = false;
    bool inputMode = false;
    host::setEditorMode(modeFromProgramName(argc > 0 ? argv[0] : nullptr, readOnly, inputMode));
    // 2. No keyboard interrupt until the main loop can recover from one.
    ignoreInterrupts();
    // 3. The terminal, and the full-screen state.
    initTerminal();
    // 4. From here on a crash hands the text to the preserve program.
    prepareCrashHandoff();
    routeFatalSignals(onFatalSignal);
    ignoreWriteFailureSignals();
    // 5. Options from the environment.
    const bool temporaryFolderKept = initOptions();
    // 6, 7. The named keys and the built-in digraphs.
    installNamedKeyMaps();
    digraphs::installBuiltinDigraphs();
    // 8. Flags, the "+" command and the file names.
    applyCommandLine(line);
    showUnknownFlags(line);
    // Said now that the mode is known: in ex mode a message before it would never be seen.
    if (!temporaryFolderKept)
        showMessage("The temporary folder's name is longer than %d bytes: \"%s\" is used instead",
                    options::DirectorySize - 1, options::state.directory.data());
    if (line.recoverAsked) pointToRecoveryProgram();
    if (EditorMode != Ex) requireTerminalForVisual();
    // Keys typed while the editor starts are for the commands: no message waits for one.
    startingUp(true);
    // 9. The argument list.
    ex::resetArguments();
    if (line.fileNameCount > 0) {
        const char* names = line.fileNames.data();
        if (std::strpbrk(names, "*?")) names = expandWildcards(names);
        runHandler(cmd_args, CmdArgs, 1, names);
    }
    // 10-12. Start-up files and EXINIT, before any text is loaded.
    runStartupFiles();
    // What gone editors left in the temporary folder and nobody needs goes, now that the
    // start-up files have chosen the folder.
    removeLeftFiles();
    // 13-15. The block cache and the first text.
    resetBlocks();
    loadFirstText(line);
    // 16. The initial command.
    if (line.initialCommand) {
        std::string command = line.initialCommand;
        execute_ex_command(command.data());
    }
    // 17.
    startingUp(false);
    runMainLoop();
    shutdown();
}
