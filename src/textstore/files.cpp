// Loading a file into the text store, writing the text back, giving a text up.
#include "textstore/files.h"

#include "control/editor_mode.h"
#include "ex/ex.h"
#include "host/files.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/crash.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace textstore {

FileState files = {};

} // namespace textstore

using textstore::blocks;
using textstore::files;
using textstore::lines;

namespace {

void copyName(std::array<char, 2048>& to, const char* name) {
    std::snprintf(to.data(), to.size(), "%s", name);
}

const char* plural(long n) {
    return n == 1 ? "" : "s";
}

// Cleans the bytes just read, in place: NULs become 0x80, and with `beautify` the control
// characters other than tab, line feed and form feed are dropped. Returns the bytes kept.
int filterBytes(char* p, int n) {
    int kept = 0;
    bool beautify = options::state.beautify != 0;
    for (int i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 0) {
            c = 0x80;
            blocks.textFlags |= HadNuls;
        } else if (beautify && c < 32 && c != '\t' && c != '\n' && c != '\f') {
            if (c == '\b') blocks.textFlags |= HadBackspaces;
            continue;
        }
        p[kept++] = static_cast<char>(c);
    }
    return kept;
}

[[noreturn]] void readFailure(int handle, const char* name) {
    host::closeUserFile(handle);
    host::closeHandle(blocks.tempHandle);
    blocks.tempHandle = -1;
    host::removeFile(blocks.tempName.data());
    EditorMode = Ex;
    showMessage("Error reading \"%s\"", name);
    exitWithTerminalRestored(9);
}

// Ends the block's text with a line feed when its last line has none.
void closeBlockText(char* block, int length) {
    if (length > 0 && block[length - 1] != '\n') {
        block[length] = '\n';
        blocks.textFlags |= AddedNewlines;
    }
}

void countBlock(const char* block, int b, long& bytes) {
    int length = blockTextLength(block);
    for (int i = 0; i < length; i++)
        if (block[i] == '\n') blocks.lineCount++;
    bytes += length;
    blocks.lastLine[b] = blocks.lineCount;
}

// Reads the file into text blocks 1, 2, ... and counts its lines and bytes. Returns false when
// the file did not fit: the text then holds its first lines only.
bool readIntoBlocks(int handle, const char* name, long& bytes) {
    blocks.lineCount = 0;
    bytes = 0;
    int b = 1;
    char* block = getBlock(1);
    int carried = 0;
    while (true) {
        long got = host::readUserFile(handle, block + carried, BlockSize - 1 - carried);
        if (got < 0) readFailure(handle, name);
        int kept = carried + filterBytes(block + carried, static_cast<int>(got));
        if (kept == 0) return true;
        std::memset(block + kept, 0, static_cast<size_t>(BlockSize - kept));
        int split = 0;
        for (int i = kept - 1; i >= 0; i--)
            if (block[i] == '\n') {
                split = i + 1;
                break;
            }
        if (split == 0) split = kept >= BlockSize - 1 ? 80 : kept;
        if (b == MaxTextBlocks) {
            // No block follows: what lies beyond the split, or still in the file, is left out.
            char probe[16];
            bool cut = kept > split || host::readUserFile(handle, probe, sizeof probe) > 0;
            std::memset(block + split, 0, static_cast<size_t>(BlockSize - split));
            closeBlockText(block, split);
            countBlock(block, b, bytes);
            return !cut;
        }
        char* next = getBlock(static_cast<uint16_t>(++b));
        carried = kept - split;
        std::memcpy(next, block + split, static_cast<size_t>(carried));
        std::memset(block + split, 0, static_cast<size_t>(BlockSize - split));
        closeBlockText(block, split);
        countBlock(block, b - 1, bytes);
        block = next;
    }
}

} // namespace

void checkModelines(LineNumber first, LineNumber last) {
    if (!options::state.modelines) return;
    for (LineNumber line = first; line <= last && line <= blocks.lineCount; line++) {
        char text[BlockSize];
        std::snprintf(text, sizeof text, "%s", fetchLine(line));
        const char* ex = std::strstr(text, "ex:");
        const char* qx = std::strstr(text, "qx:");
        const char* marker = ex && (!qx || ex < qx) ? ex : qx;
        if (!marker) continue;
        char* start = const_cast<char*>(marker) + 3;
        char* colon = std::strrchr(start, ':');
        if (!colon) continue;
        int length = static_cast<int>(colon - start);
        if (length < 1 || length >= 80) continue;
        execute_modeline(start, length);
    }
}

int loadText(const char* given) {
    // The name may be the current name itself, which is emptied below.
    char name[BlockSize];
    std::snprintf(name, sizeof name, "%s", given ? given : "");
    blocks.changeCounter++;
    redraw(0);
    files.currentName[0] = '\0';
    files.partialLoad = false;
    int handle = -1;
    host::FileStatus status{};
    if (name[0]) {
        copyName(files.currentName, name);
        handle = host::openUserFileForReading(name);
        if (handle < 0 && errno != ENOENT) {
            showMessage("Can't open \"%s\"", name);
            return loadText(nullptr);
        }
        if (handle >= 0) {
            if (!host::handleStatus(handle, status)) {
                EditorMode = Ex;
                showMessage("Can't stat \"%s\"", name);
                exitWithTerminalRestored(9);
            }
            if (!status.regular) {
                showMessage("\"%s\" is not a regular file", name);
                host::closeUserFile(handle);
                return loadText(nullptr);
            }
            if (options::state.readonly || !status.ownerWritable) blocks.textFlags |= ReadOnly;
        }
    } else {
        blocks.textFlags |= NoFile;
    }
    createTempFile();
    blocks.lastLine.fill(BeyondLastLine);
    blocks.lastLine[0] = 0;
    const char* shown = files.currentName.data();
    if (handle < 0) {
        char* block = getBlock(1);
        block[0] = '\n';
        blocks.lastLine[1] = 1;
        blocks.lineCount = 1;
        if (shown[0])
            showMessage("\"%s\" [NEW FILE]  1 line, 1 char", shown);
        else
            showMessage("\"[NO FILE]\"  1 line, 1 char");
    } else {
        long bytes = 0;
        bool whole = readIntoBlocks(handle, shown, bytes);
        if (blocks.lineCount == 0) {
            char* block = getBlock(1);
            block[0] = '\n';
            blocks.lastLine[1] = 1;
            blocks.lineCount = 1;
            bytes = 1;
        }
        long characters = bytes + blocks.lineCount;
        showMessage("\"%s\" %s %ld line%s, %ld char%s", shown,
                    (blocks.textFlags & ReadOnly) ? "[READONLY]" : "",
                    static_cast<long>(blocks.lineCount), plural(blocks.lineCount), characters,
                    plural(characters));
        if (!whole) {
            files.partialLoad = true;
            files.partialDevice = status.device;
            files.partialInode = status.inode;
            showMessage("\"%s\" too large: only %ld lines loaded", shown,
                        static_cast<long>(blocks.lineCount));
        }
    }
    cursor = makePosition(1, 0);
    if (handle >= 0) host::closeUserFile(handle);
    if (blocks.textFlags & HadNuls)
        showMessage("This file contained NULs.  They've been changed to \\x80 chars");
    if (blocks.textFlags & AddedNewlines)
        showMessage("Newline characters have been inserted to break up long lines");
    if (blocks.textFlags & HadBackspaces)
        showMessage("Backspace characters deleted due to ':set beautify'");
    storeFileName(files.currentName.data());
    if (name[0]) tellOfLeftoverText();
    if (blocks.lineCount > 10) {
        checkModelines(1, 5);
        checkModelines(blocks.lineCount - 4, blocks.lineCount);
    } else {
        checkModelines(1, blocks.lineCount);
    }
    syncBlocks();
    return 0;
}

namespace {

// Writes every text block to the handle; bytes receives the text bytes written.
bool writeBlocks(int handle, long& bytes) {
    bytes = 0;
    for (int k = 1; k <= MaxTextBlocks && blocks.lastLine[k] != BeyondLastLine; k++) {
        const char* data = getBlock(static_cast<uint16_t>(k));
        int length = blockTextLength(data);
        if (length == 0) break;
        if (!host::writeUserFile(handle, data, length)) return false;
        bytes += length;
    }
    // A block that could not be read back leaves a hole: the file would not hold the text.
    return !blocks.damaged;
}

enum class WriteOutcome { Written, CannotOpen, Trouble };

// Writes the whole text over the file without ever leaving it cut short (see
// host::openReplacement).
WriteOutcome writeWholeFile(const char* name, long& bytes) {
    host::Replacement replacement;
    if (!host::openReplacement(name, replacement)) return WriteOutcome::CannotOpen;
    bool written = writeBlocks(replacement.handle, bytes);
    return host::finishReplacement(name, replacement, written) ? WriteOutcome::Written
                                                               : WriteOutcome::Trouble;
}

// Appends the text; a failed append is taken back so the file ends as it was.
WriteOutcome appendToFile(const char* name, long& bytes) {
    int handle = host::openUserFileForAppending(name);
    if (handle < 0) return WriteOutcome::CannotOpen;
    long before = host::handleLength(handle);
    bool ok = writeBlocks(handle, bytes);
    if (!ok && before >= 0) host::truncateHandle(handle, before);
    ok = host::closeUserFile(handle) && ok;
    return ok ? WriteOutcome::Written : WriteOutcome::Trouble;
}

// The text holds only part of the file it was loaded from and the name leads to that file.
bool isPartialSource(const char* name) {
    if (!files.partialLoad) return false;
    if (std::strcmp(name, files.currentName.data()) == 0) return true;
    host::FileStatus status;
    return host::fileStatus(name, status) && status.exists &&
           status.device == files.partialDevice && status.inode == files.partialInode;
}

} // namespace

bool refuseDamagedText() {
    if (!blocks.damaged) return false;
    showMessage("Part of the text was lost in the tmp file -- NOT WRITTEN");
    return true;
}

bool writeText(const char* name, bool bang) {
    if (!name || !name[0]) name = files.currentName.data();
    if (!name[0]) {
        showMessage("Don't know a name for this file -- NOT WRITTEN");
        return false;
    }
    // The name may be the current name itself; keep a copy, since messages and flags use it.
    char wanted[BlockSize];
    std::snprintf(wanted, sizeof wanted, "%s", name);
    bool current = std::strcmp(wanted, files.currentName.data()) == 0;
    if (current && options::state.readonly && !bang) {
        showMessage("\"%s\" [READONLY] -- NOT WRITTEN", wanted);
        return false;
    }
    if (refuseDamagedText()) return false;
    long bytes = 0;
    WriteOutcome outcome;
    const char* target = wanted;
    if (wanted[0] == '>' && wanted[1] == '>') {
        target = wanted + 2;
        while (*target == ' ' || *target == '\t') target++;
        current = std::strcmp(target, files.currentName.data()) == 0;
        outcome = appendToFile(target, bytes);
    } else {
        if (!current && host::fileExists(target) && !bang && !options::state.writeany) {
            showMessage("File already exists - Use :w! to overwrite");
            return false;
        }
        if (isPartialSource(target)) {
            showMessage("\"%s\" was loaded only in part -- NOT WRITTEN", target);
            return false;
        }
        outcome = writeWholeFile(target, bytes);
    }
    if (outcome == WriteOutcome::CannotOpen) {
        showMessage("Can't write to \"%s\" -- NOT WRITTEN", target);
        return false;
    }
    if (outcome == WriteOutcome::Trouble) {
        showMessage("Trouble writing to \"%s\"", target);
        if (current) blocks.textFlags |= Modified;
        return false;
    }
    blocks.textFlags &= static_cast<uint16_t>(~Modified);
    lines.textChanged = 0;
    showMessage("Wrote \"%s\"  %ld lines, %ld characters", target,
                static_cast<long>(blocks.lineCount), bytes + blocks.lineCount);
    return true;
}

bool abandonText(bool bang) {
    if (blocks.tempHandle < 0) return true;
    if (!bang && (blocks.textFlags & Modified)) {
        if (options::state.autowrite) return endText(false);
        return false;
    }
    releaseNumberedCutBuffers();
    files.alternateName = files.currentName;
    files.alternateLine = lineOf(cursor);
    files.currentName[0] = '\0';
    files.partialLoad = false;
    resetBlocks();
    blocks.lastLine.fill(BeyondLastLine);
    blocks.lastLine[0] = 0;
    blocks.lineCount = 0;
    blocks.textFlags = 0;
    return true;
}

bool endText(bool bang) {
    if (blocks.textFlags & Modified) {
        if (!writeText(nullptr, false) && !bang) return false;
    }
    abandonText(true);
    return true;
}
