// Tags, error lists, make and cc, the shell and "!": the ex commands that reach outside.
#include "ex/shell_commands.h"

#include "ex/commands.h"
#include "ex/ex.h"
#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/files.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/filters.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace shellcmds {

ShellState state{{}, {}, -1, 0, 0, {}, 0, true, 0};

TagStack tagStack{};

void resetForTests() {
    if (state.errorHandle >= 0) host::closeHandle(state.errorHandle);
    state = ShellState{{}, {}, -1, 0, 0, {}, 0, true, 0};
    tagStack = TagStack{};
}

} // namespace shellcmds

namespace {

using shellcmds::state;

constexpr const char TagsFile[] = "tags";
constexpr const char ErrorListFile[] = "errlist";

bool isModified() {
    return (textstore::blocks.textFlags & Modified) != 0;
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isCurrentFile(const char* name) {
    return textstore::blocks.tempHandle >= 0 &&
           std::strcmp(name, textstore::files.currentName.data()) == 0;
}

// Before an external program: pending output goes out and the terminal is the shell's.
void suspendScreen() {
    flushOutput();
    leaveScreenState();
}

// After it: back to the full screen; visual mode first waits for a key, unless the break key
// stopped the program: the interrupt's own prompt comes next.
void resumeScreen() {
    enterScreenState(EditorMode == Ex || interruptPending);
}

// ---- tag

// The rest of the line of the tag in the tags file ("file", tab, address), whole, in out.
// 1 found, 0 not found, -1 no tags file, NotRegularFile when "tags" is no regular file.
int findTag(const char* tag, std::string& out) {
    int handle = host::openUserFileForReading(TagsFile);
    if (handle == host::NotRegularFile) return handle;
    if (handle < 0) return -1;
    static std::array<char, BlockSize> piece;
    enum { Comparing, Skipping, Collecting } mode = Comparing;
    size_t length = std::strlen(tag);
    size_t matched = 0;
    out.clear();
    bool done = false;
    while (!done) {
        long count = host::readUserFile(handle, piece.data(), static_cast<long>(piece.size()));
        if (count <= 0) break;
        for (long i = 0; i < count && !done; i++) {
            char c = piece[static_cast<size_t>(i)];
            switch (mode) {
            case Comparing:
                if (matched == length && c == '\t') {
                    mode = Collecting;
                } else if (c == '\n') {
                    matched = 0;
                } else if (matched < length && c == tag[matched]) {
                    matched++;
                } else {
                    mode = Skipping;
                }
                break;
            case Skipping:
                if (c == '\n') {
                    mode = Comparing;
                    matched = 0;
                }
                break;
            case Collecting:
                if (c == '\n') {
                    done = true;
                } else {
                    out += c;
                }
                break;
            }
        }
    }
    host::closeUserFile(handle);
    return mode == Collecting ? 1 : 0;
}

void pushTagPlace(shellcmds::TagPlace place) {
    shellcmds::TagStack& stack = shellcmds::tagStack;
    if (stack.depth == shellcmds::TagStackDepth) {
        for (int i = 1; i < stack.depth; i++)
            stack.places[static_cast<size_t>(i - 1)] =
                std::move(stack.places[static_cast<size_t>(i)]);
        stack.depth--;
    }
    stack.places[static_cast<size_t>(stack.depth++)] = std::move(place);
}

// ---- errlist

void closeErrorList() {
    if (state.errorHandle >= 0) host::closeHandle(state.errorHandle);
    state.errorHandle = -1;
}

// False when the name is no regular file (it is refused, and no error list is open).
bool openErrorList(const char* name) {
    closeErrorList();
    int handle = host::openRegularFile(name);
    state.errorHandle = handle >= 0 ? handle : -1;
    state.errorOffset = 0;
    state.errorLines = textstore::blocks.lineCount;
    return handle != host::NotRegularFile;
}

// Reads the line at the read offset into line (cut to fit; a CR before its line end dropped).
// Returns the bytes it takes in the file, 0 at the end of the file.
long readErrorLine(char* line, int size) {
    long got = host::readAt(state.errorHandle, state.errorOffset, line, size - 1);
    if (got <= 0) return 0;
    line[got] = '\0';
    char* end = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(got)));
    long taken;
    if (end) {
        *end = '\0';
        taken = end - line + 1;
    } else {
        taken = got;
        // A line longer than the piece: only its start is used, the rest is passed over.
        static std::array<char, BlockSize> rest;
        while (got == size - 1) {
            got = host::readAt(state.errorHandle, state.errorOffset + taken, rest.data(),
                               static_cast<long>(rest.size()));
            if (got <= 0) break;
            char* newline =
                static_cast<char*>(std::memchr(rest.data(), '\n', static_cast<size_t>(got)));
            if (newline) {
                taken += newline - rest.data() + 1;
                break;
            }
            taken += got;
            got = size - 1;
        }
    }
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    return taken;
}

bool isMessageWord(const char* text) {
    return std::strncmp(text, "rror ", 5) == 0 || std::strncmp(text, "arning ", 7) == 0 ||
           std::strncmp(text, "atal error", 10) == 0;
}

} // namespace

const char* parse_error_line(const char* line) {
    char* name = state.errorName.data();
    name[0] = '\0';
    state.errorLine = 0;
    state.errorColumn = 0;
    const char* p = line;
    while (*p && !isWordChar(*p)) p++;
    // "/" separates the folders of a name: "src/foo.c", "./foo.c" and "/usr/x.h" are names.
    const char* start = p;
    while (start > line && (start[-1] == '/' || start[-1] == '.')) start--;
    while (isWordChar(*p) || *p == '.' || *p == '/') p++;
    size_t length = static_cast<size_t>(p - start);
    // A name too long for the parse results cannot be one the editor could load.
    if (length == 0 || length >= state.errorName.size()) return nullptr;
    std::memcpy(name, start, length);
    name[length] = '\0';
    // Only a file can hold the error: a first word naming a folder ("build 3: ...") or nothing
    // at all is other output.
    host::FileStatus status;
    if (std::strcmp(name + 1, "rror") == 0 || !host::fileStatus(name, status) || !status.regular) {
        name[0] = '\0';
        return nullptr;
    }
    while (*p && !isDigit(*p)) p++;
    if (!*p || isLetter(p[-1])) return nullptr;
    long number = 0;
    while (isDigit(*p)) {
        if (number < 100000000L) number = number * 10 + (*p - '0');
        p++;
    }
    if (number == 0) return nullptr;
    state.errorLine = number;
    // "12:5:": the column after the line number, as this host's compilers give it.
    if (*p == ':' && isDigit(p[1])) {
        const char* q = p + 1;
        long column = 0;
        while (isDigit(*q)) {
            if (column < 100000000L) column = column * 10 + (*q - '0');
            q++;
        }
        if (*q == ':') state.errorColumn = column;
    }
    while (*p && *p != ' ' && *p != '\t') p++;
    for (; *p; p++) {
        if (isMessageWord(p + 1)) {
            while (p[1] && p[1] != ':') p++;
            if (!p[1]) break;
            p++; // on the ":"; the loop steps past it
        } else if (*p != ' ' && *p != '\t' && *p != ':') {
            return p;
        }
    }
    return line;
}

int error_column_offset(const char* line, long column) {
    long at = 1;
    int offset = 0;
    int last = 0;
    while (line[offset]) {
        if (at >= column) return offset;
        last = offset;
        int length = 1;
        if (line[offset] == '\t') {
            at = ((at - 1) / 8 + 1) * 8 + 1;
        } else {
            char32_t code = characters::decode(line, offset, true, &length);
            int width = code == characters::Invalid ? 1 : characters::width(code);
            at += width < 0 ? 1 : width;
        }
        offset += length > 0 ? length : 1;
    }
    return last;
}

bool build_make_command(const char* program, const char* argument, char* out, int size) {
    int n = std::snprintf(out, static_cast<size_t>(size), "%s %s", program, argument);
    if (n < 0 || n >= size) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    return true;
}

TAMZO_EX_HANDLER(cmd_tag) {
    (void)from;
    (void)to;
    (void)code;
    static std::array<char, ExArgumentSize> tag;
    if (!argument[0]) {
        if (!state.previousTag[0]) {
            showError("No previous tag");
            return;
        }
        std::snprintf(tag.data(), tag.size(), "%s", state.previousTag.data());
    } else {
        std::snprintf(tag.data(), tag.size(), "%s", argument);
        std::snprintf(state.previousTag.data(), state.previousTag.size(), "%s", argument);
    }

    static std::string found;
    int result = findTag(tag.data(), found);
    if (result == host::NotRegularFile) {
        showError("\"%s\" is not a regular file", TagsFile);
        return;
    }
    if (result < 0) {
        showError("No tags file");
        return;
    }
    if (result == 0) {
        showError("tag \"%s\" not found", tag.data());
        return;
    }

    char* address = std::strchr(found.data(), '\t');
    if (address) {
        *address++ = '\0';
    } else {
        address = found.data() + found.size();
    }
    const char* file = found.data();
    // Where the jump starts, for the way back: only a text with a name can be gone back to.
    bool startKnown = textstore::blocks.tempHandle >= 0 && textstore::blocks.lineCount >= 1 &&
                      textstore::files.currentName[0] != '\0';
    shellcmds::TagPlace start{startKnown ? textstore::files.currentName.data() : "", cursor};
    if (!isCurrentFile(file) || textstore::blocks.lineCount < 1) {
        if (!abandonText(bang != 0)) {
            showError("Use :tag! to abort changes, or :w to save changes");
            return;
        }
        loadText(file);
    }
    if (startKnown) pushTagPlace(std::move(start));

    // The address is only ever an address: a line number or a pattern, searched literally.
    uint8_t magic = options::state.magic;
    options::state.magic = 0;
    cursor = makePosition(1, 0);
    Position mark = cursor;
    parse_address(address, mark);
    if (mark == NoPosition) {
        showError("Tag's address is out of date");
    } else {
        cursor = mark;
    }
    options::state.magic = magic;
}

bool shellcmds::popTag(bool bang) {
    TagStack& stack = tagStack;
    if (stack.depth == 0) {
        showError("Tag stack is empty");
        return false;
    }
    TagPlace& place = stack.places[static_cast<size_t>(stack.depth - 1)];
    if (!isCurrentFile(place.file.c_str()) || textstore::blocks.lineCount < 1) {
        if (!abandonText(bang)) {
            showError("Use :pop! to abort changes, or :w to save changes");
            return false;
        }
        std::string file = place.file;
        loadText(file.c_str());
    }
    stack.depth--;
    // The text may have changed since: the place is kept within it.
    LineNumber count = textstore::blocks.lineCount;
    LineNumber line = lineOf(place.position);
    if (line > count) line = count;
    if (line < 1) line = 1;
    Column column = columnOf(place.position);
    Column length = static_cast<Column>(std::strlen(fetchLine(line)));
    if (column >= length) column = length > 0 ? length - 1 : 0;
    cursor = makePosition(line, column);
    if (EditorMode != Ex) redraw(cursor);
    return true;
}

TAMZO_EX_HANDLER(cmd_pop) {
    (void)from;
    (void)to;
    (void)code;
    (void)argument;
    shellcmds::popTag(bang != 0);
}

namespace {

// What a build just run left: its exit status, for the end of a list that holds no error.
struct BuildResult {
    int status;
};

// Goes to the next error of the list (the named one, or the open one, or "errlist"). After a
// build, a list without errors is what a good build leaves: it is said without the bell.
void walkErrorList(char* argument, int bang, const BuildResult* build) {
    const char* listName = argument[0] ? argument : ErrorListFile;
    if ((argument[0] || state.errorHandle < 0) && !openErrorList(listName)) {
        showError("\"%s\" is not a regular file", listName);
        bell();
        return;
    }
    if (state.errorHandle < 0) {
        showError("There is no errlist file");
        bell();
        return;
    }

    static std::array<char, shellcmds::ErrorLineSize> line;
    const char* message = nullptr;
    long taken = 0;
    while (true) {
        taken = readErrorLine(line.data(), static_cast<int>(line.size()));
        if (taken == 0) {
            closeErrorList();
            if (build && build->status == 0) {
                showMessage("No errors");
            } else if (build) {
                showError("No errors in the list; the command's exit status was %d",
                          build->status);
                bell();
            } else {
                showError("No more errors");
                bell();
            }
            return;
        }
        message = parse_error_line(line.data());
        if (message) break;
        state.errorOffset += taken;
    }

    const char* name = state.errorName.data();
    if (!isCurrentFile(name)) {
        if (!abandonText(bang != 0)) {
            showError("Use :er! to abort changes, or :w to save changes");
            bell();
            return;
        }
        char wanted[shellcmds::ErrorNameSize];
        std::snprintf(wanted, sizeof wanted, "%s", name);
        loadText(wanted);
        state.errorLines = textstore::blocks.lineCount;
    } else if (state.errorLines == 0) {
        state.errorLines = textstore::blocks.lineCount;
    }

    LineNumber count = textstore::blocks.lineCount;
    long delta = static_cast<long>(count) - static_cast<long>(state.errorLines);
    long target = state.errorLine + delta;
    if (target > count) target = count;
    if (target < 1) target = 1;
    int offset = 0;
    // The column counts in the line as the compiler saw it: only while no lines came or went.
    if (state.errorColumn > 0 && delta == 0)
        offset = error_column_offset(fetchLine(static_cast<LineNumber>(target)), state.errorColumn);
    cursor = makePosition(static_cast<LineNumber>(target), offset);
    if (EditorMode != Ex) redraw(cursor);

    if (delta > 0)
        showMessage("line %ld(+%ld): %.60s", state.errorLine, delta, message);
    else if (delta < 0)
        showMessage("line %ld(-%ld): %.60s", state.errorLine, -delta, message);
    else
        showMessage("line %ld: %.65s", state.errorLine, message);
    state.errorOffset += taken;
}

} // namespace

TAMZO_EX_HANDLER(cmd_errlist) {
    (void)from;
    (void)to;
    (void)code;
    walkErrorList(argument, bang, nullptr);
}

TAMZO_EX_HANDLER(cmd_make) {
    (void)from;
    (void)to;
    if (isModified() && !bang) {
        showError("\"%s\" not saved yet", textstore::files.currentName.data());
        return;
    }
    const char* program = code == CmdCc ? options::state.cc.data() : options::state.make.data();
    static std::array<char, 2 * ExArgumentSize + 8> name;
    const char* words = argument;
    // The default argument of cc is the current file's name: a name, never shell syntax and
    // never an option.
    if (code == CmdCc && argument[0] &&
        std::strcmp(argument, textstore::files.currentName.data()) == 0) {
        if (!quoteNameForShell(argument, ShellQuoting::Unquoted, name.data(),
                               static_cast<int>(name.size()))) {
            showError("Command is too long");
            return;
        }
        words = name.data();
    }
    static std::array<char, 2 * ExArgumentSize + 128> command;
    if (!build_make_command(program, words, command.data(), static_cast<int>(command.size()))) {
        showError("Command is too long");
        return;
    }
    closeErrorList();
    int list = host::createUserFile(ErrorListFile);
    if (list < 0) {
        showError("Can't write to \"%s\"", ErrorListFile);
        return;
    }
    // The command line stands where its output goes, on the shell's screen; the output shows
    // while the command runs, and the list keeps it.
    suspendScreen();
    putString(command.data());
    putChar('\n');
    BuildResult build{runShellCommandShowingOutput(command.data(), list)};
    host::closeUserFile(list);
    resumeScreen();
    // A build stopped by the break key left an error list cut short: it is not walked.
    if (interruptPending) return;
    if (EditorMode == VisualColon) host::switchToVisualMode();
    char errlist[] = "errlist";
    walkErrorList(errlist, bang, &build);
}

namespace {

// The manual page of this editor when it lies beside the program: in a build folder
// ("man/tamzo.1") or where an install puts it ("../share/man/man1/tamzo.1"). Empty when none.
std::string manualPageBesideProgram() {
    char folder[4096];
    if (!executableFolder(folder, sizeof folder)) return "";
    for (const char* relative : {"man/tamzo.1", "../share/man/man1/tamzo.1"}) {
        char path[4096];
        host::FileStatus status;
        if (joinPath(folder, relative, path, sizeof path) && host::fileStatus(path, status) &&
            status.regular)
            return path;
    }
    return "";
}

} // namespace

bool build_help_command(const char* program, const char* page, char* out, int size) {
    std::array<char, 4096 * 4 + 8> quoted;
    if (!quoteForShell(page, quoted.data(), static_cast<int>(quoted.size()))) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    // The program and its one word, as make's command is made.
    return build_make_command(program, quoted.data(), out, size);
}

TAMZO_EX_HANDLER(cmd_help) {
    (void)from;
    (void)to;
    (void)code;
    (void)bang;
    (void)argument;
    // The page of this very program when it can be found (man reads a name with a "/" as a
    // file); else the one installed under its name.
    std::string page = manualPageBesideProgram();
    if (page.empty()) page = "tamzo";
    static std::array<char, 4096 * 4 + 128> command;
    if (!build_help_command(options::state.keywordprg.data(), page.c_str(), command.data(),
                            static_cast<int>(command.size()))) {
        showError("The keyword program's command line is too long");
        return;
    }
    suspendScreen();
    if (runShellCommand(command.data()) != 0 && !interruptPending)
        showError("\"%s\" could not show the manual page", options::state.keywordprg.data());
    resumeScreen();
}

TAMZO_EX_HANDLER(cmd_shell) {
    (void)from;
    (void)to;
    (void)code;
    (void)bang;
    (void)argument;
    suspendScreen();
    runShellCommand(options::state.shell.data());
    // The break keys typed to an interactive shell were the shell's, not the editor's.
    interruptPending = 0;
    resumeScreen();
}

TAMZO_EX_HANDLER(cmd_suspend) {
    (void)from;
    (void)to;
    (void)code;
    (void)bang;
    (void)argument;
    if (!suspendEditor()) showError("Can't suspend: no shell with job control started Tamzo");
}

TAMZO_EX_HANDLER(cmd_bang) {
    (void)code;
    (void)bang;
    const char* command = argument;
    if (argument[0] == '!') {
        if (!state.previousCommand[0]) {
            showError("No previous shell command to substitute for '!'");
            return;
        }
        command = state.previousCommand.data();
    } else if (std::strlen(argument) < state.previousCommand.size()) {
        std::snprintf(state.previousCommand.data(), state.previousCommand.size(), "%s", argument);
    }
    // The warning stands above the command's output, on the shell's screen.
    suspendScreen();
    if (state.warnModified && isModified()) {
        if (EditorMode != Ex) host::readColonLineNext();
        showMessage("Warning: \"%s\" has been modified but not yet saved",
                    textstore::files.currentName.data());
    }
    if (from == NoPosition)
        runShellCommand(command);
    else
        filterLines(from, to, command, true);
    resumeScreen();
}
