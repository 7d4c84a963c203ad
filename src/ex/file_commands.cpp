// The file and argument-list commands: edit, file, args, next, quit, write, read, cd.
#include "ex/arguments.h"
#include "ex/commands.h"
#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/files.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/filters.h"
#include "screen/list_names.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ex {

// One empty name, none current: `next` at start-up loads an unnamed text.
ArgumentList arguments{{}, 1, -1, 0};

void resetArguments() {
    arguments.names.fill(0);
    arguments.count = 1;
    arguments.current = -1;
    arguments.quitCounter = 0;
}

const char* argumentName(int index) {
    const char* name = arguments.names.data();
    for (int i = 0; i < index; i++) name += std::strlen(name) + 1;
    return name;
}

} // namespace ex

namespace {

bool isModified() {
    return (textstore::blocks.textFlags & Modified) != 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void copyName(char* destination, const char* source, size_t size) {
    std::snprintf(destination, size, "%s", source);
}

// Loads the list's name at the index after giving the current text up; the refusal message
// names the command.
void moveInList(int index, int bang, const char* command, const char* more) {
    if (index < 0 || index >= ex::arguments.count) {
        showError("No %sfiles to edit", more);
        return;
    }
    if (!abandonText(bang != 0)) {
        showError("Use :%s! to abort changes, or w to save changes", command);
        return;
    }
    // The list may be replaced by a start-up file or modeline while loading, so copy it.
    char name[2048];
    copyName(name, ex::argumentName(index), sizeof name);
    loadText(name);
    ex::arguments.current = static_cast<int16_t>(index);
}

void leave(int code, int bang) {
    ex::ArgumentList& list = ex::arguments;
    uint32_t counter = textstore::blocks.changeCounter;
    if (list.current >= 0 && list.current + 1 < list.count && counter != list.quitCounter &&
        !(code == CmdQuit && bang)) {
        showError("More files to edit -- Use \":n\" to go to next file");
        list.quitCounter = counter;
        return;
    }
    if (code == CmdQuit) {
        uint8_t autowrite = options::state.autowrite;
        options::state.autowrite = 0;
        if (abandonText(bang != 0))
            host::quitEditor();
        else
            showError("Use q! to abort changes, or wq to save changes");
        options::state.autowrite = autowrite;
        return;
    }
    bool wasModified = isModified();
    // A refusal to write over another program's change is a failure of its own: the text stays.
    if (!bang && (wasModified || code == CmdWq) && refuseChangedOnDisk(nullptr, false)) {
        bell();
        return;
    }
    if (code == CmdWq) textstore::blocks.textFlags |= Modified;
    if (endText(bang != 0))
        host::quitEditor();
    else
        showError("Could not save file -- use quit! to abort changes, or w filename");
    if (!wasModified) textstore::blocks.textFlags &= static_cast<uint16_t>(~Modified);
}

// Appends the bytes of one line as the text writes it to out, the whole line: its line end in
// the text's convention, none for a last line that had none in the file. Returns the bytes added.
size_t lineOnDisk(LineNumber line, std::string& out) {
    Column length;
    const char* text = peekLine(line, length);
    size_t before = out.size();
    out.append(text, static_cast<size_t>(length));
    if (line == textstore::blocks.lineCount && (textstore::blocks.textFlags & NoLastLineEnd))
        return out.size() - before;
    if (options::state.textmode) out += '\r';
    out += '\n';
    return out.size() - before;
}

// Lines go to the disk gathered in pieces of at least this many bytes.
constexpr size_t WritePieceSize = 64 * 1024;

// Writes the lines of a part of the text in the text's line ends. A file written over is
// replaced as a whole write replaces it: never left half old, half new.
void writeLines(LineNumber first, LineNumber last, const char* argument, int bang) {
    if (refuseDamagedText()) return;
    bool append = argument[0] == '>' && argument[1] == '>';
    const char* name = append ? argument + 2 : argument;
    if (!append && !bang && host::fileExists(name)) {
        showError("File already exists - Use :w! to overwrite");
        return;
    }
    if (!append && refuseOverSource(name, bang != 0)) return;
    // An empty text has no line to write.
    if (textstore::blocks.textFlags & EmptyText) last = first - 1;
    std::string out;
    out.reserve(2 * WritePieceSize);
    // Appending creates a missing file; a file that refuses the append is never replaced.
    int handle = append ? host::openUserFileForAppending(name) : -1;
    if (append && handle < 0) {
        showError("Can't write to \"%s\"", name);
        return;
    }
    host::Replacement replacement{};
    bool replacing = !append;
    bool ownFile = isTextsOwnFile(name);
    if (replacing) {
        if (!host::openReplacement(name, replacement)) {
            showError("Can't write to \"%s\"", name);
            return;
        }
        if (replacement.inPlace) {
            long length = 0;
            for (LineNumber line = first; line <= last; line++) {
                length += static_cast<long>(lineOnDisk(line, out));
                out.clear();
            }
            if (!host::reserveInPlace(replacement, length)) {
                if (replacement.failure == host::ReplacementFailure::NoOldCopy)
                    showError("Can't keep a copy of \"%s\" in \"%s\" -- NOT WRITTEN", name,
                                options::state.directory.data());
                else
                    showError("No room on the disk for \"%s\" -- NOT WRITTEN", name);
                return;
            }
        }
        handle = replacement.handle;
    }
    // Whole lines with their line ends go out in pieces of WritePieceSize bytes or more.
    bool failed = false;
    for (LineNumber line = first; line <= last && !failed; line++) {
        lineOnDisk(line, out);
        if (out.size() < WritePieceSize && line < last) continue;
        if (!host::writeUserFile(handle, out.data(), static_cast<long>(out.size()), false)) {
            showError("Write failed");
            failed = true;
        }
        out.clear();
    }
    textstore::lines.reportCount = last - first + 1;
    textstore::lines.reportLabel = "written";
    // A failure the system reports only when the file is closed is a failed write too.
    if (!replacing) host::handleStatus(handle, replacement.after);
    bool closed = replacing ? host::finishReplacement(name, replacement, !failed)
                            : host::closeUserFile(handle);
    if (!closed && !failed) showError("Write failed");
    if (replacement.failure == host::ReplacementFailure::OldContentsKept)
        showMessage("Its old contents are kept in \"%s\"", replacement.oldCopy.data());
    if (closed && !failed && ownFile && replacement.after.exists)
        rememberOwnFile(replacement.after);
}

// Reading a file into the text: the text-mode bytes are cleaned and inserted piece by piece
// before the end of a placeholder line.
struct ReadState {
    LineNumber line; // where the next piece goes
    Column column;   // length of the line being read so far
    long linesRead;
    bool hadNuls;
};

// Cleans a piece read in place for the text store (a NUL becomes 0x80) and counts its lines.
// Lines of any length go in whole.
void cleanPiece(ReadState& state, char* piece, long count) {
    Column column = state.column;
    for (long i = 0; i < count; i++) {
        char c = piece[i];
        if (c == '\n') {
            state.line++;
            state.linesRead++;
            column = 0;
        } else {
            if (c == 0) {
                piece[i] = static_cast<char>(0x80);
                state.hadNuls = true;
            }
            column++;
        }
    }
    state.column = column;
}

void readFile(Position from, const char* name) {
    int handle = host::openUserFileForReading(name);
    if (handle == host::NotRegularFile) {
        showError("\"%s\" is not a regular file", name);
        return;
    }
    if (handle < 0) {
        showError("Can't open \"%s\"", name);
        return;
    }
    host::FileStatus status{};
    if (!host::handleStatus(handle, status)) {
        host::closeUserFile(handle);
        showError("Can't stat \"%s\"", name);
        return;
    }

    bool crLf = fileReadsAsCrLf(handle);
    bool placeholder = (textstore::blocks.textFlags & EmptyText) != 0;
    LineNumber first = lineOf(from) + 1;
    ReadState state{first, 0, 0, false};
    const bool editsBefore = textEditsPending();
    beginChange(false);
    insertText(makePosition(first, 0), "\n");
    bool placed = !textstore::lines.refused;
    bool failed = !placed;
    bool refused = false;
    // The file goes in pieces of 64 KB, each ended by a NUL for the store.
    constexpr long ReadPieceSize = 64 * 1024;
    static std::vector<char> raw(ReadPieceSize + 1);
    while (!failed) {
        long count = crLf ? host::readUserFile(handle, raw.data(), ReadPieceSize)
                          : host::readUserBytes(handle, raw.data(), ReadPieceSize);
        if (count < 0) {
            showError("Error reading \"%s\"", name);
            failed = true;
            break;
        }
        if (count == 0) break;
        ReadState before = state;
        Position at = makePosition(state.line, state.column);
        cleanPiece(state, raw.data(), count);
        raw[static_cast<size_t>(count)] = 0;
        insertText(at, raw.data());
        if (textstore::lines.refused) {
            state = before;
            failed = refused = true;
        }
    }
    host::closeUserFile(handle);
    if (placed && refused) {
        // The file does not fit the store: none of it stays, not a part cut anywhere.
        deleteText(makePosition(first, 0), makePosition(state.line + 1, 0));
        giveBackChange(); // and the cursor and marks stay as they were
        state.linesRead = 0;
        state.hadNuls = false;
    } else if (placed && state.column > 0) {
        // The placeholder line ends the last line read.
        if (!failed) showMessage("Last line had no newline");
        state.linesRead++;
    } else if (placed) {
        deleteText(makePosition(state.line, 0), makePosition(state.line + 1, 0));
    }
    if (placeholder && state.linesRead > 0) {
        // The one empty line of an empty text gives way to the lines read.
        LineNumber empty = first > 1 ? 1 : first + static_cast<LineNumber>(state.linesRead);
        deleteText(makePosition(empty, 0), makePosition(empty + 1, 0));
        if (first > 1) first--;
    }
    // Nothing read (an empty file, or one the store refused): the placeholder and anything
    // inserted went again, and the text is as it was, an empty one still empty.
    if (state.linesRead == 0) takeBackEdits(editsBefore);
    endChange();

    textstore::lines.reportCount = state.linesRead;
    textstore::lines.reportLabel = "read";
    if (state.linesRead > 0) {
        LineNumber last = first + static_cast<LineNumber>(state.linesRead) - 1;
        cursor = makePosition(EditorMode == Ex ? last : first, 0);
    }
    if (state.hadNuls) showMessage("NULs were converted to 0x80");
}

} // namespace

TAMZO_EX_HANDLER(cmd_edit) {
    (void)from;
    (void)to;
    if (code == CmdVisual) {
        host::switchToVisualMode();
        showMessage("%s", "");
        if (!argument[0]) return;
    }
    textstore::FileState& files = textstore::files;
    LineNumber target = 1;
    if (std::strcmp(argument, files.alternateName.data()) == 0) target = files.alternateLine;

    // A leading "+word" is a command to run once the file is loaded; "+" alone means "$".
    char command[2048] = "";
    const char* name = argument;
    if (name[0] == '+') {
        const char* end = name + 1;
        while (*end && !isBlank(*end)) end++;
        size_t length = static_cast<size_t>(end - (name + 1));
        if (length == 0) {
            copyName(command, "$", sizeof command);
        } else {
            std::memcpy(command, name + 1, length < sizeof command ? length : sizeof command - 1);
            command[length < sizeof command ? length : sizeof command - 1] = 0;
        }
        while (isBlank(*end)) end++;
        name = end;
    }
    char wanted[4096];
    copyName(wanted, name[0] ? name : files.currentName.data(), sizeof wanted);

    if (!abandonText(bang != 0)) {
        showError("Use edit! to abort changes, or w to save changes");
        copyName(files.alternateName.data(), wanted, files.alternateName.size());
        files.alternateLine = 1;
        return;
    }
    loadText(wanted);
    if (target >= 1 && target <= textstore::blocks.lineCount) cursor = makePosition(target, 0);
    if (command[0]) execute_ex_command(command);
}

TAMZO_EX_HANDLER(cmd_visual) {
    cmd_edit(from, to, code, bang, argument);
}

TAMZO_EX_HANDLER(cmd_file) {
    (void)to;
    (void)bang;
    if (code == CmdLineNumber) {
        cmd_line_number(from, to, code, bang, argument);
        return;
    }
    textstore::FileState& files = textstore::files;
    uint16_t& flags = textstore::blocks.textFlags;
    if (argument[0]) {
        copyName(files.currentName.data(), argument, files.currentName.size());
        storeFileName(files.currentName.data());
        flags |= NotEdited;
        // The new name's file was never read: nothing is known of what it holds.
        files.disk = {};
    }
    // The one empty line of an empty text is no line of it: 0 lines, as the load said.
    const bool empty = (flags & EmptyText) != 0;
    long lines = empty ? 0 : textstore::blocks.lineCount;
    long line = empty ? 0 : lineOf(from);
    bool changed = (flags & ChangedOnLoading) || files.partialLoad;
    showMessage("\"%s\" %s%s%s%s %ld lines,  line %ld [%ld%%]",
                files.currentName[0] ? files.currentName.data() : "[NO FILE]",
                (flags & Modified) ? "[MODIFIED]" : "", (flags & NotEdited) ? "[NOT EDITED]" : "",
                (flags & ReadOnly) ? "[READONLY]" : "", changed ? "[CHANGED ON LOADING]" : "",
                lines, line, lines > 0 ? line * 100 / lines : 0L);
}

TAMZO_EX_HANDLER(cmd_args) {
    (void)from;
    (void)to;
    (void)code;
    (void)bang;
    ex::ArgumentList& list = ex::arguments;
    if (argument[0]) {
        list.names.fill(0);
        int count = 0;
        size_t at = 0;
        static std::array<char, 2048> name;
        for (const char* scan = readListName(argument, name.data(), static_cast<int>(name.size()));
             scan; scan = readListName(scan, name.data(), static_cast<int>(name.size()))) {
            // Each name and its NUL must fit; a name that does not is dropped with the rest.
            size_t length = std::strlen(name.data());
            if (at + length + 1 > list.names.size()) break;
            std::memcpy(list.names.data() + at, name.data(), length);
            at += length + 1;
            count++;
        }
        if (count == 0) count = 1; // one empty name
        list.count = static_cast<int16_t>(count);
        list.current = -1;
        if (count != 1) showMessage("%d files to edit", count);
        return;
    }

    if (list.count == 1 && list.names[0] == 0) return;
    int width = options::state.columns.value;
    int column = 0;
    bool broke = false;
    // Each name as it is typed in a command: a blank inside it after a backslash.
    static std::array<char, 2 * 2048> name;
    for (int i = 0; i < list.count; i++) {
        if (!writeListName(ex::argumentName(i), name.data(), static_cast<int>(name.size())))
            continue;
        int length = static_cast<int>(std::strlen(name.data()));
        if (column + length >= width - 4) {
            putChar('\n');
            column = 0;
            broke = true;
        } else if (i > 0) {
            putChar(' ');
            column++;
        }
        if (i == list.current) {
            putChar('[');
            column++;
        }
        putString(name.data());
        column += length;
        if (i == list.current) {
            putChar(']');
            column++;
        }
    }
    if (column != 0 && (EditorMode == Ex || EditorMode == VisualColon || broke)) putChar('\n');
    flushOutput();
}

TAMZO_EX_HANDLER(cmd_next) {
    if (argument[0]) cmd_args(from, to, CmdArgs, bang, argument);
    (void)code;
    moveInList(ex::arguments.current + 1, bang, "next", "more ");
}

TAMZO_EX_HANDLER(cmd_previous) {
    (void)from;
    (void)to;
    (void)code;
    (void)argument;
    moveInList(ex::arguments.current - 1, bang, "previous", "more ");
}

TAMZO_EX_HANDLER(cmd_rewind) {
    (void)from;
    (void)to;
    (void)code;
    (void)argument;
    moveInList(0, bang, "rewind", "");
}

TAMZO_EX_HANDLER(cmd_quit) {
    (void)from;
    (void)to;
    (void)argument;
    leave(code, bang);
}

TAMZO_EX_HANDLER(cmd_xit) {
    (void)from;
    (void)to;
    (void)argument;
    leave(code, bang);
}

TAMZO_EX_HANDLER(cmd_wq) {
    (void)from;
    (void)to;
    (void)argument;
    leave(code, bang);
}

TAMZO_EX_HANDLER(cmd_write) {
    (void)code;
    if (argument[0] == '!') {
        // The lines go to the command; its output is shown, the text stays as it is.
        filterLines(from, to, argument + 1, false);
        return;
    }
    LineNumber first = lineOf(from);
    LineNumber last = lineOf(to);
    if (first <= 1 && last >= textstore::blocks.lineCount) {
        if (refuseChangedOnDisk(argument, bang != 0)) {
            bell();
            return;
        }
        writeText(argument, bang != 0);
        return;
    }
    writeLines(first, last, argument, bang);
}

TAMZO_EX_HANDLER(cmd_read) {
    (void)to;
    (void)code;
    (void)bang;
    if (argument[0] == '!') {
        // The command's output goes in after the addressed line; in ex mode, as for a file,
        // the cursor ends on the last line read.
        LineNumber after = lineOf(from);
        if (filterLines(lineStart(from), NoPosition, argument + 1, true) == 0 && EditorMode == Ex &&
            filters::state.linesBack > 0)
            cursor = makePosition(after + static_cast<LineNumber>(filters::state.linesBack), 0);
        return;
    }
    readFile(lineStart(from), argument);
}

TAMZO_EX_HANDLER(cmd_cd) {
    (void)from;
    (void)to;
    (void)code;
    if (isModified() && !bang) {
        showError("File modified; use \"cd! %s\" to switch anyway", argument);
        return;
    }
    const char* folder = argument;
    if (!folder[0]) {
        folder = environmentValue("HOME");
        if (!folder) {
            showError("environment variable $HOME not set");
            return;
        }
    }
    std::array<char, 4096> before;
    bool known = host::currentFolder(before.data(), static_cast<int>(before.size()));
    std::error_code error;
    std::filesystem::current_path(std::filesystem::path(folder), error);
    if (error) {
        flushOutput();
        std::fprintf(stderr, "%s: %s\n", folder, error.message().c_str());
        std::fflush(stderr);
        std::array<char, 81> reason;
        std::snprintf(reason.data(), reason.size(), "%s: %s", folder, error.message().c_str());
        reportFailure(reason.data());
        return;
    }
    // The current and the alternate file stay the files they were: a relative name is made
    // absolute from the folder it was relative to.
    if (!known) return;
    for (std::array<char, 4096>* name :
         {&textstore::files.currentName, &textstore::files.alternateName}) {
        if ((*name)[0] == '\0' || (*name)[0] == '/') continue;
        std::array<char, 4096> absolute;
        if (joinPath(before.data(), name->data(), absolute.data(),
                     static_cast<int>(absolute.size())))
            *name = absolute;
    }
}
