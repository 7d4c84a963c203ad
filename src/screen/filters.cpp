// Filters and wildcards: a range of lines through a shell command, and file-name patterns
// through the "wildcard" helper.
#include "screen/filters.h"

#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/files.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/list_names.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace filters {

FilterState state;

void resetForTests() {
    state.work.fill(0);
    state.linesOut = 0;
    state.linesBack = 0;
    state.inputName.fill(0);
}

} // namespace filters

namespace {

using filters::state;

// Appends text to out at fill; false when it does not fit (out keeps a NUL in any case).
bool append(char* out, int size, int& fill, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    if (fill + length + 1 > size) return false;
    std::memcpy(out + fill, text, static_cast<size_t>(length) + 1);
    fill += length;
    return true;
}

// The helper's command line: its path and every name of the text, each quoted for the shell.
bool buildWildcardCommand(const char* text, char* out, int size) {
    static std::array<char, 4096> program;
    static std::array<char, 4 * filters::WorkSize + 8> quoted;
    static std::array<char, filters::WorkSize> word;
    int fill = 0;
    out[0] = '\0';
    if (!findHelperProgram("wildcard", program.data(), static_cast<int>(program.size())))
        return false;
    if (!quoteForShell(program.data(), quoted.data(), static_cast<int>(quoted.size())) ||
        !append(out, size, fill, quoted.data()))
        return false;
    for (const char* p = readListName(text, word.data(), static_cast<int>(word.size())); p;
         p = readListName(p, word.data(), static_cast<int>(word.size()))) {
        if (!quoteForShell(word.data(), quoted.data(), static_cast<int>(quoted.size())) ||
            !append(out, size, fill, " ") || !append(out, size, fill, quoted.data()))
            return false;
    }
    return true;
}

// A fresh "so<pid>_XXXXXX" file of the `directory` folder, made exclusively with mode 0600; its
// name goes to state.inputName. -1 when none can be made.
int createFilterInput() {
    char* name = state.inputName.data();
    static unsigned attempts = 0;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The process id in the name finds the file again should the editor be killed meanwhile.
    char pattern[40];
    std::snprintf(pattern, sizeof pattern, "so%lx_XXXXXX", static_cast<unsigned long>(processId()));
    for (int tries = 0; tries < 100; tries++) {
        if (!joinPath(options::state.directory.data(), pattern, name,
                      static_cast<int>(state.inputName.size())))
            break;
        unsigned long seed = static_cast<unsigned long>(processId()) * 2654435761UL +
                             clockHundredths() * 40503UL + ++attempts * 97UL;
        char* x = name + std::strlen(name) - 6;
        for (int i = 0; i < 6; i++) {
            x[i] = letters[seed % (sizeof letters - 1)];
            seed = seed / (sizeof letters - 1) + attempts * 7919UL + static_cast<unsigned>(i);
        }
        int handle = host::createBinaryFileExclusive(name);
        if (handle >= 0) {
            host::noteTransientFile(host::FilterInput, name);
            return handle;
        }
        if (errno != EEXIST) break;
    }
    name[0] = '\0';
    return -1;
}

void removeFilterInput() {
    host::noteTransientFile(host::FilterInput, nullptr);
    if (state.inputName[0]) host::removeFile(state.inputName.data());
    state.inputName[0] = '\0';
}

// Writes the lines to the filter input file, each ended by a line feed as the host's programs
// expect. False on a failed write.
bool writeFilterInput(int handle, LineNumber first, LineNumber last) {
    static std::array<char, BlockSize + 1> out;
    long offset = 0;
    for (LineNumber line = first; line <= last; line++) {
        const char* text = fetchLine(line);
        size_t length = std::strlen(text);
        if (length > out.size() - 2) length = out.size() - 2;
        std::memcpy(out.data(), text, length);
        out[length++] = '\n';
        if (host::writeAt(handle, offset, out.data(), static_cast<long>(length)) !=
            static_cast<long>(length))
            return false;
        offset += static_cast<long>(length);
        state.linesOut++;
    }
    return true;
}

// Where the command's output goes into the text: the line being filled and its length so far.
struct Insertion {
    LineNumber line;
    Column column;
    long lines; // line ends received
};

// Cleans one piece of output for the text store: a NUL becomes 0x80. Lines of any length go in
// whole. Returns the bytes stored in out (room for count bytes and a NUL).
long cleanPiece(Insertion& at, const char* raw, long count, char* out) {
    long length = 0;
    for (long i = 0; i < count; i++) {
        char c = raw[i];
        if (c == '\n') {
            at.line++;
            at.column = 0;
            at.lines++;
        } else {
            if (c == 0) c = static_cast<char>(0x80);
            at.column++;
        }
        out[length++] = c;
    }
    out[length] = '\0';
    return length;
}

// Inserts the whole output after the line; returns the lines received, -1 when the text store
// refused a piece (then none of the output stays).
long insertOutput(int handle, LineNumber after) {
    static std::array<char, filters::ChunkSize> raw;
    static std::array<char, filters::ChunkSize + 1> piece;
    Insertion at{after + 1, 0, 0};
    // A placeholder line receives the output before its own line end.
    insertText(makePosition(at.line, 0), "\n");
    if (textstore::lines.refused) return -1;
    long offset = 0;
    bool refused = false;
    while (true) {
        long count = host::readAt(handle, offset, raw.data(), static_cast<long>(raw.size()));
        if (count <= 0) break;
        offset += count;
        Insertion before = at;
        Position where = makePosition(at.line, at.column);
        cleanPiece(at, raw.data(), count, piece.data());
        insertText(where, piece.data());
        if (textstore::lines.refused) {
            at = before;
            refused = true;
            break;
        }
    }
    if (refused) {
        deleteText(makePosition(after + 1, 0), makePosition(at.line + 1, 0));
        return -1;
    }
    if (at.column > 0) {
        at.lines++; // the placeholder's line end ends the last line
    } else {
        deleteText(makePosition(at.line, 0), makePosition(at.line + 1, 0));
    }
    return refused ? -1 : at.lines;
}

void showOutput(int handle) {
    static std::array<char, filters::ChunkSize + 1> raw;
    long offset = 0;
    while (true) {
        long count = host::readAt(handle, offset, raw.data(), static_cast<long>(raw.size() - 1));
        if (count <= 0) break;
        offset += count;
        for (long i = 0; i < count; i++) putChar(static_cast<unsigned char>(raw[i]));
    }
    flushOutput();
}

void reportCounts() {
    long report = options::state.report.value;
    if (state.linesOut < report && state.linesBack < report) return;
    if (state.linesOut > 0 && state.linesBack > 0)
        showMessage("%ld lines out, %ld lines back", state.linesOut, state.linesBack);
    else if (state.linesOut == 0)
        showMessage("%ld lines read from filter", state.linesBack);
    else
        showMessage("%ld lines written to filter", state.linesOut);
}

// 0 when the command ran; -1 when it could not be started (the caller says so); -2 when it
// failed and printed nothing, which this has said.
int runFilter(Position from, Position to, const char* command, bool readBack) {
    bool refused = false;
    state.linesOut = 0;
    state.linesBack = 0;
    int input = 0;
    if (to != NoPosition) {
        int handle = createFilterInput();
        if (handle < 0) return -1;
        bool written = writeFilterInput(handle, lineOf(from), lineOf(to));
        host::closeHandle(handle);
        if (written) input = host::openBinaryFile(state.inputName.data(), false);
        if (!written || input < 0) {
            removeFilterInput();
            return -1;
        }
    }
    flushOutput();
    int output = openCommandOutput(command, input);
    if (output < 0) {
        // openCommandOutput closes the input handle only once it has started the command.
        if (input > 0) host::closeHandle(input);
        removeFilterInput();
        return -1;
    }
    if (interruptPending) {
        // The break key stopped the command: what it wrote is not its output. The lines stay as
        // they were, and the interrupt is the caller's to deal with.
        closeCommandOutput(output);
        removeFilterInput();
        return 1;
    }
    int status = lastCommandStatus();
    if (readBack && status != 0) {
        // A command that failed and printed nothing (the shell could not run it, or it
        // refused its arguments): its lines are kept, not replaced by the nothing it printed.
        char first;
        if (host::readAt(output, 0, &first, 1) <= 0) {
            closeCommandOutput(output);
            removeFilterInput();
            if (status == 126 || status == 127)
                showError("Can't run \"%.60s\" (exit status %d)", command, status);
            else
                showError("\"%.60s\" failed with exit status %d", command, status);
            return -2;
        }
    }
    if (readBack) {
        const bool editsBefore = textEditsPending();
        beginChange(false);
        LineNumber after = to != NoPosition ? lineOf(to) : lineOf(from);
        long back = insertOutput(output, after);
        // Output refused, or none to add: what was inserted went again, the text is as it was.
        if (back < 0 || (back == 0 && to == NoPosition)) takeBackEdits(editsBefore);
        if (back > 0) state.linesBack = back;
        // The text store refused the output: its message says all, no count goes with it.
        if (back < 0) refused = true;
        if (back >= 0 && to != NoPosition) {
            Position start = makePosition(lineOf(from), 0);
            Position end = makePosition(lineOf(to) + 1, 0);
            cutText(start, end);
            deleteText(start, end);
        }
        LineNumber first = to != NoPosition ? lineOf(from) : after + 1;
        LineNumber count = textstore::blocks.lineCount;
        if (first > count) first = count;
        if (first < 1) first = 1;
        cursor = makePosition(first, 0);
        // A refused output leaves the text, the cursor and the marks as they were.
        if (refused) giveBackChange();
        endChange();
    } else {
        showOutput(output);
    }
    if (!refused) reportCounts();
    closeCommandOutput(output);
    removeFilterInput();
    return 0;
}

} // namespace

const char* expandWildcards(const char* text) {
    static std::array<char, 4 * filters::WorkSize + 4096 + 16> command;
    static std::array<char, filters::WorkSize> incoming;
    if (!buildWildcardCommand(text, command.data(), static_cast<int>(command.size()))) return text;
    flushOutput();
    int handle = openCommandOutput(command.data(), 0);
    if (handle < 0) return text;
    if (interruptPending) {
        closeCommandOutput(handle);
        return text;
    }
    long got = host::readAt(handle, 0, incoming.data(), static_cast<long>(incoming.size()));
    char extra;
    bool whole = got >= 0 && got < static_cast<long>(incoming.size()) &&
                 host::readAt(handle, got, &extra, 1) == 0;
    int status = closeCommandOutput(handle);
    if (status != 0 || !whole || got <= 0) return text;
    // The final newline is dropped.
    std::memcpy(state.work.data(), incoming.data(), static_cast<size_t>(got) - 1);
    state.work[static_cast<size_t>(got) - 1] = '\0';
    return state.work.data();
}

int filterLines(Position from, Position to, const char* command, bool readBack) {
    int result = runFilter(from, to, command, readBack);
    if (result == -1) showError("Can't run \"%.60s\"", command);
    return result < 0 ? -1 : result;
}
