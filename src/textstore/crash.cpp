// The crash hand-off. The temporary file's header block on disk always describes a complete
// text (as the last finished change group left it; during a change, as the text stood before
// it), so a fatal signal only has to close the file and let the preserve helper copy that text
// out before the run's temporary files go.
#include "textstore/crash.h"

#include "host/console.h"
#include "host/files.h"
#include "host/left_files.h"
#include "host/report.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/leftover_layout.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace textstore {

CrashState crash = {};

} // namespace textstore

namespace {

using textstore::blocks;
using textstore::crash;
using textstore::files;

struct ReasonEntry {
    int signalNumber;
    const char* reason;
};

// The reason texts by signal; every other fatal signal (SIGSEGV, SIGHUP) takes OtherReason.
constexpr ReasonEntry ReasonTable[] = {
    {SIGILL, "-Tamzo hit an illegal instruction"},
    {SIGTERM, "-Tamzo was terminated"},
    {SIGUSR1, "-Tamzo was killed via SIGUSR1"},
    {SIGUSR2, "-Tamzo was killed via SIGUSR2"},
};
constexpr const char* OtherReason = "-Tamzo died";
constexpr const char* PreserveProgram = "tmzprsv";

int textLength(const char* text) {
    int n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Appends text at out[at], keeping room for the NUL. False, with nothing appended, when it does
// not fit. Plain loops only: the handler uses it.
bool append(char* out, int size, int& at, const char* text) {
    int length = textLength(text);
    if (at + length + 1 > size) return false;
    for (int i = 0; i < length; ++i) out[at + i] = text[i];
    at += length;
    out[at] = '\0';
    return true;
}

bool appendHex(char* out, int size, int& at, unsigned value) {
    char digits[9];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % 16];
        value /= 16;
    } while (value != 0 && n < 8);
    char text[9];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return append(out, size, at, text);
}

bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

void writeStandardError(const char* text) {
    writeStandardErrorSafe(text, textLength(text));
}

// Builds "program 'reason' 'temporary-file' line-ends" into crash.command, the line ends being
// the text's ("crlf" or "lf"); false when it does not fit.
bool buildCommand(const char* reason) {
    char* out = crash.command.data();
    int size = static_cast<int>(crash.command.size());
    int at = 0;
    out[0] = '\0';
    const char* quotedName = crash.quotedTempName.data();
    if (crash.preparedNumber != blocks.tempNumber) {
        // Not prepared for this file: quoting is plain string work, safe here as well.
        if (!quoteForShell(blocks.tempName.data(), crash.quotedTempName.data(),
                           static_cast<int>(crash.quotedTempName.size())))
            return false;
    }
    char quotedReason[80];
    if (!quoteForShell(reason, quotedReason, sizeof quotedReason)) return false;
    const char* program = crash.program[0] != '\0' ? crash.program.data() : PreserveProgram;
    return append(out, size, at, program) && append(out, size, at, " ") &&
           append(out, size, at, quotedReason) && append(out, size, at, " ") &&
           append(out, size, at, quotedName) &&
           append(out, size, at, options::state.textmode ? " crlf" : " lf");
}

// Deletes every temporary file of the run except keep (null: none kept). Names of files
// already gone fail quietly.
void deleteTemporaryFiles(const char* keep) {
    char* name = crash.unlinkName.data();
    int size = static_cast<int>(crash.unlinkName.size());
    for (int s = 0; s < crash.stemCount; ++s) {
        for (unsigned number = 1; number <= blocks.tempNumber; ++number) {
            int at = 0;
            name[0] = '\0';
            if (!append(name, size, at, crash.stems[s].data()) ||
                !appendHex(name, size, at, number))
                continue;
            if (keep && sameText(name, keep)) continue;
            host::removeFile(name);
        }
    }
}

// Records the stem ("folder/tmz_<pid>.") of the name, unless it is known already.
void rememberStem(const char* name) {
    int dot = -1;
    for (int i = 0; name[i] != '\0'; ++i)
        if (name[i] == '.') dot = i;
    if (dot < 0) return;
    char stem[2100];
    if (dot + 2 > static_cast<int>(sizeof stem)) return;
    for (int i = 0; i <= dot; ++i) stem[i] = name[i];
    stem[dot + 1] = '\0';
    for (int s = 0; s < crash.stemCount; ++s)
        if (sameText(crash.stems[s].data(), stem)) return;
    int slot = crash.stemCount < static_cast<int>(crash.stems.size()) ? crash.stemCount
                                                                      : crash.stemCount - 1;
    int at = 0;
    // A slot being rewritten is not counted until its new text is whole.
    if (slot == crash.stemCount - 1) crash.stemCount = slot;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    append(crash.stems[slot].data(), static_cast<int>(crash.stems[slot].size()), at, stem);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    crash.stemCount = slot + 1;
}

} // namespace

const char* crashReason(int signalNumber) {
    for (const ReasonEntry& entry : ReasonTable)
        if (entry.signalNumber == signalNumber) return entry.reason;
    return OtherReason;
}

void prepareCrashHandoff() {
    if (crash.program[0] == '\0') {
        char path[4096];
        if (findHelperProgram(PreserveProgram, path, sizeof path))
            quoteForShell(path, crash.program.data(), static_cast<int>(crash.program.size()));
    }
    // The handler never sees a half-written name: it takes the prepared one only once the
    // number says it is whole.
    crash.preparedNumber = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (blocks.tempNumber > 0 && blocks.tempName[0] != '\0' &&
        quoteForShell(blocks.tempName.data(), crash.quotedTempName.data(),
                      static_cast<int>(crash.quotedTempName.size()))) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        crash.preparedNumber = blocks.tempNumber;
    }
    // Only names really made count: a stem guessed from the options could name a file this
    // run never made.
    if (blocks.tempName[0] != '\0') rememberStem(blocks.tempName.data());
}

void onFatalSignal(int signalNumber) {
    ignoreHangUps();
    console::restoreTerminal();
    const char* reason = crashReason(signalNumber);
    bool keepTempFile = false;
    if (blocks.tempNumber > 0 && blocks.tempHandle >= 0) {
        host::closeHandle(blocks.tempHandle);
        blocks.tempHandle = -1;
        // A text that is not whole is not handed off: its preserved copy would be written
        // back over the whole file. Otherwise the helper must take its copy.
        const char* kept = nullptr;
        if (files.partialLoad || blocks.damaged)
            kept = "Tamzo: the text is not whole, so it is not preserved; it stays in ";
        else if ((buildCommand(reason) ? runShellCommandFromHandler(crash.command.data()) : -1) !=
                 0)
            kept = "Tamzo: the text could not be preserved; it stays in ";
        if (kept) {
            // The text is still in the temporary file: keep it and tell where it is.
            keepTempFile = true;
            writeStandardError(kept);
            writeStandardError(blocks.tempName.data());
            writeStandardError("\n");
        }
    }
    // In place of releasing the cut buffers (which frees memory) their temporary files go by
    // name. The current file's own name always gives its stem, prepared or not.
    if (blocks.tempName[0] != '\0') rememberStem(blocks.tempName.data());
    deleteTemporaryFiles(keepTempFile ? blocks.tempName.data() : nullptr);
    // A copy being written beside a file, a command's output, a filter's input.
    host::deleteTransientFiles();
    exitImmediately(signalNumber);
}

namespace {

struct LeftoverSearch {
    const char* folder;
    const char* fullName; // as block 1 of a temporary file records it
    uint32_t owner;
    bool found;
};

// The process id of a temporary file's name "tmz_<pid>.<number>" (hexadecimal); 0 otherwise.
long processOfTempName(const char* name) {
    if (std::strncmp(name, "tmz_", 4) != 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(name + 4, &end, 16);
    if (end == name + 4 || *end != '.' || end[1] == '\0') return 0;
    for (const char* p = end + 1; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
    return pid;
}

bool checkLeftover(const char* name, void* context) {
    LeftoverSearch& search = *static_cast<LeftoverSearch*>(context);
    long pid = processOfTempName(name);
    if (pid <= 0 || pid == processId() || processRuns(pid)) return true;
    char path[4200];
    host::FileStatus status{};
    if (!joinPath(search.folder, name, path, sizeof path) || !host::fileStatus(path, status) ||
        !status.regular || status.owner != search.owner)
        return true;
    static leftover::Leftover recorded;
    search.found = readLeftoverFile(path, recorded) && !recorded.damaged && recorded.listsText &&
                   std::strcmp(recorded.name, search.fullName) == 0;
    return !search.found;
}

// What the preserve helper writes: "$HOME/.tamzo-preserve/Index", one line per preserved text,
// "copy full-name", the copy being "text" and six letters or digits in the same folder.
constexpr const char* PreserveFolderName = ".tamzo-preserve";
constexpr int LongestIndexLine = 599; // tmzrec reads no longer line

bool isCopyName(const char* name, int length) {
    if (length != 10 || std::strncmp(name, "text", 4) != 0) return false;
    for (int i = 4; i < length; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// True when the index line (without its line end) names a copy of the file that is still there.
bool linePreserves(const char* folder, const char* line, int length, const char* fullName) {
    const char* blank =
        static_cast<const char*>(std::memchr(line, ' ', static_cast<size_t>(length)));
    if (!blank || !isCopyName(line, static_cast<int>(blank - line))) return false;
    int nameLength = length - static_cast<int>(blank + 1 - line);
    if (nameLength != textLength(fullName) ||
        std::memcmp(blank + 1, fullName, static_cast<size_t>(nameLength)) != 0)
        return false;
    char copyName[11];
    std::memcpy(copyName, line, 10);
    copyName[10] = '\0';
    char path[4200];
    host::FileStatus status{};
    return joinPath(folder, copyName, path, sizeof path) && host::fileStatus(path, status) &&
           status.regular && !status.symbolicLink;
}

// The preserve index lists a text of the file that tmzrec can still give back.
bool preservedTextOf(const char* fullName) {
    char home[4096], folder[4200], index[4300];
    if (!homeFolder(home, sizeof home) ||
        !joinPath(home, PreserveFolderName, folder, sizeof folder) ||
        !joinPath(folder, "Index", index, sizeof index))
        return false;
    int handle = host::openRegularFile(index);
    if (handle < 0) return false;
    char chunk[8192];
    char line[LongestIndexLine + 1];
    int used = 0;
    bool tooLong = false, found = false;
    long at = 0;
    for (long got; !found && (got = host::readAt(handle, at, chunk, sizeof chunk)) > 0; at += got) {
        for (long i = 0; i < got && !found; ++i) {
            if (chunk[i] != '\n') {
                if (used < LongestIndexLine)
                    line[used++] = chunk[i];
                else
                    tooLong = true;
                continue;
            }
            found = !tooLong && linePreserves(folder, line, used, fullName);
            used = 0;
            tooLong = false;
        }
    }
    host::closeHandle(handle);
    return found;
}

} // namespace

namespace {

// A killed editor's temporary file that holds nothing its user lacks: a text given up, one that
// never finished loading, or one loaded only in part and never changed (its file holds it all).
bool disposableLeftover(const char* name, void* context) {
    const char* folder = static_cast<const char*>(context);
    long pid = processOfTempName(name);
    if (pid <= 0 || pid == processId() || processRuns(pid)) return true;
    char path[4200];
    host::FileStatus status{};
    if (!joinPath(folder, name, path, sizeof path) || !host::fileStatus(path, status) ||
        !status.regular || status.symbolicLink || status.owner != userId())
        return true;
    static leftover::Leftover recorded;
    if (readLeftoverFile(path, recorded) && leftover::holdsNothing(recorded))
        host::removeFile(path);
    return true;
}

// One walk of the temporary folder for both kinds of leftovers a start-up removes.
bool removeLeftover(const char* name, void* context) {
    host::removeLeftFile(static_cast<const char*>(context), name);
    return disposableLeftover(name, context);
}

// One walk of the temporary folder for both kinds of leftovers a load tells of: the old
// contents of an interrupted rewrite in place come first, as the file itself may be cut short.
struct LoadSearch {
    LeftoverSearch leftover;
    bool oldContents;
};

bool checkLoadLeftover(const char* name, void* context) {
    LoadSearch& search = *static_cast<LoadSearch*>(context);
    if (host::isOldContentsOf(search.leftover.folder, name, search.leftover.fullName)) {
        search.oldContents = true;
        return false;
    }
    if (!search.leftover.found) checkLeftover(name, &search.leftover);
    return true;
}

} // namespace

void removeLeftFiles() {
    const char* folder = options::state.directory.data();
    visitFolder(folder, removeLeftover, const_cast<char*>(folder));
}

void tellOfLeftoverText() {
    host::FileStatus own{};
    char fullName[BlockSize];
    if (blocks.tempHandle < 0 || !host::handleStatus(blocks.tempHandle, own) ||
        host::readAt(blocks.tempHandle, BlockSize, fullName, BlockSize) != BlockSize ||
        fullName[0] == '\0')
        return;
    fullName[BlockSize - 1] = '\0';
    if (preservedTextOf(fullName)) {
        showMessage("tmzrec holds a text of \"%s\" preserved when its editor was killed", fullName);
        return;
    }
    LoadSearch search{{options::state.directory.data(), fullName, own.owner, false}, false};
    visitFolder(search.leftover.folder, checkLoadLeftover, &search);
    if (search.oldContents)
        showMessage("tmzrec holds the old contents of \"%s\": a write of it was cut short",
                    fullName);
    else if (search.leftover.found)
        showMessage("tmzrec holds a text of \"%s\" that a killed editor left", fullName);
}
