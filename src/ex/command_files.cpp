// Files and texts of ex commands: start-up files, `source`, EXINIT, `@` and modelines.
#include "ex/callbacks.h"
#include "ex/commands.h"
#include "ex/ex.h"
#include "ex/set_options.h"
#include "host/files.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/script_stop.h"
#include "textstore/blocks.h"
#include "textstore/files.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr char CtrlV = 0x16;
constexpr char CtrlZ = 0x1A;

using CommandRunner = void (*)(char* command);

// Cuts the text into commands at each newline and each "|" (the quote character before a
// "|" makes it literal) and runs each. A command that reaches ExCommandTextSize characters
// is run as it is; the character after it is passed over.
void runCommands(const char* text, int length, int quote, CommandRunner run) {
    std::array<char, ExCommandTextSize + 1> command;
    int n = 0;
    for (int i = 0; i < length; i++) {
        // A script that failed runs nothing more, not the rest of a file or a cut buffer.
        if (scriptStop::stopped()) return;
        char c = text[i];
        if (c == quote && i + 1 < length && text[i + 1] == '|') {
            c = '|';
            i++;
        } else if (c == '\n' || c == '|') {
            command[n] = '\0';
            run(command.data());
            n = 0;
            continue;
        }
        command[n++] = c;
        if (n == ExCommandTextSize) {
            command[n] = '\0';
            run(command.data());
            n = 0;
            i++;
        }
    }
    if (n > 0 && !scriptStop::stopped()) {
        command[n] = '\0';
        run(command.data());
    }
}

// The options that name a program or a folder: a loaded file may not change them.
bool namesProgramOrFolder(int row) {
    static const char* const guarded[] = {"shell",      "cc",       "make",
                                          "keywordprg", "equalprg", "directory"};
    for (const char* name : guarded) {
        if (row == options::findOption(name)) return true;
    }
    return false;
}

void runModelineCommand(char* command) {
    char* p = command;
    while (*p == ':' || *p == ' ' || *p == '\t') p++;
    if (!*p) return;
    char* name = p;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) p++;
    const ExCommandEntry* row = find_ex_command(name, static_cast<int>(p - name));
    if (!row || row->code != CmdSet) {
        showError("Modeline command refused: \"%s\"", command);
        return;
    }
    std::array<char, 32> option;
    if (setTextNamesOption(p, namesProgramOrFolder, option.data(),
                           static_cast<int>(option.size()))) {
        showError("option \"%s\" can't be set from a modeline", option.data());
        return;
    }
    execute_ex_command(command);
}

} // namespace

void execute_command_string(const char* text, int length, int quote) {
    runCommands(text, length, quote, execute_ex_command);
}

void execute_modeline(char* text, int length) {
    // A refused modeline is the loaded file's, not a failure of the command that loaded it.
    messages::FailuresInform goOn;
    runCommands(text, length, '\\', runModelineCommand);
}

// Command files may source further files, but not without end: a file that sources itself
// would otherwise run until the stack is gone.
constexpr int CommandFileDepthLimit = 50;

int execute_command_file(const char* name) {
    static int depth = 0;
    if (ex::callbacks.forgetULine) ex::callbacks.forgetULine();
    int handle = host::openRegularFile(name);
    if (handle == host::NotRegularFile) {
        showError("\"%s\" is not a regular file", name);
        return 1;
    }
    if (handle < 0) return 0;
    if (depth >= CommandFileDepthLimit) {
        host::closeHandle(handle);
        showError("Command files nested more than %d deep: \"%s\" not run", CommandFileDepthLimit,
                  name);
        return 1;
    }
    std::array<char, CommandFileSize> text;
    long got = host::readAt(handle, 0, text.data(), static_cast<long>(text.size()));
    host::closeHandle(handle);
    size_t read = got > 0 ? static_cast<size_t>(got) : 0;

    // The platform's text mode: a carriage return before a line feed is dropped and a
    // Ctrl-Z ends the file. A carriage return quoted by a Ctrl-V ("map #1 :w^V^M") is text.
    size_t length = 0;
    bool quoted = false; // the byte before was a Ctrl-V that quotes
    for (size_t i = 0; i < read; i++) {
        const char c = text[i];
        if (c == CtrlZ) break;
        if (c == '\r' && !quoted && i + 1 < read && text[i + 1] == '\n') continue;
        quoted = c == CtrlV && !quoted;
        text[length++] = c;
    }
    // Counted down again also when a keyboard interrupt unwinds through the commands.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { depth++; }
        ~Nesting() { depth--; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    } nesting(depth);
    execute_command_string(text.data(), static_cast<int>(length), CtrlV);
    return 1;
}
