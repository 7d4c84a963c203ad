// Loading a file into the text store, writing the text back, giving a text up.
#include "textstore/files.h"

#include "host/characters.h"
#include "host/console.h"
#include "host/files.h"
#include "host/report.h"
#include "host/system.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/crash.h"
#include "textstore/cutbuffers.h"
#include "textstore/levels.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

// Turns NULs into 0x80 and, with `beautify`, drops the control characters other than tab, line
// feed and form feed, in place. Returns the bytes kept.
int filterBytes(char* p, int n) {
    bool beautify = options::state.beautify != 0;
    if (!beautify) {
        for (char* nul = static_cast<char*>(std::memchr(p, 0, static_cast<size_t>(n))); nul;
             nul = static_cast<char*>(std::memchr(nul, 0, static_cast<size_t>(p + n - nul)))) {
            *nul = static_cast<char>(0x80);
            blocks.textFlags |= HadNuls;
        }
        return n;
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 0) {
            c = 0x80;
            blocks.textFlags |= HadNuls;
        } else if (c < 32 && c != '\t' && c != '\n' && c != '\f') {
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
    exitOnFatalError("Error reading \"%s\"", name);
}

void countBlock(const char* block, int b, long& bytes) {
    int length = blockTextLength(block);
    blocks.lineCount += static_cast<LineNumber>(countLineFeeds(block, length));
    bytes += length;
    blocks.lastLine[b] = blocks.lineCount;
}

// How the file being read ends its lines, as far as it has been read.
enum class LineEnds { Undecided, CrLf, Lf };

// One reading of a file into the text blocks. The line ends are decided on the way: the first
// line end says CR LF or LF; with CR LF the CRs are dropped as the bytes come in. A bare LF met
// after CRs were dropped means the file has to be read again keeping every byte (restart),
// which only a file of mixed line ends costs.
struct Reading {
    int handle;
    const char* name;
    long size;   // the file's length when opened: tells its last byte
    long offset; // bytes read so far
    LineEnds ends;
    bool startupCrLf; // for a file without line ends
    bool dropped;     // a CR was dropped
    bool restart;
    // The file is read in pieces of ReadPiece bytes into piece; bytes [taken, held) of it are
    // still to be used, and ended says the file has no more.
    long taken = 0;
    long held = 0;
    bool ended = false;
};

constexpr long ReadPiece = 64 * 1024;
std::array<char, ReadPiece> piece;

// Reads up to size bytes of the file into out, as a read of the file would; -1 on an error
// before any byte.
long takeBytes(Reading& r, char* out, long size) {
    long done = 0;
    while (done < size) {
        if (r.taken == r.held) {
            if (r.ended) break;
            long got = host::readUserBytes(r.handle, piece.data(), ReadPiece);
            if (got < 0) return done > 0 ? done : -1;
            r.taken = 0;
            r.held = got;
            r.ended = got < ReadPiece;
            if (got == 0) break;
        }
        long n = std::min(size - done, r.held - r.taken);
        std::memcpy(out + done, piece.data() + r.taken, static_cast<size_t>(n));
        r.taken += n;
        done += n;
    }
    return done;
}

// Puts the last byte taken back, to be taken again next. It always lies in the piece held: a
// take that refills the piece copies from the new piece.
void giveBackByte(Reading& r) {
    r.taken--;
}

// Drops the CR of every CR LF in p[0..n) while the file reads as CR LF, in place, and settles
// the line ends; p lies in block after the bytes carried over. Returns the bytes kept.
int takeLineEnds(Reading& r, char* block, char* p, int n) {
    char* end = p + n;
    char* out = p;
    char* scan = p;
    while (scan < end) {
        char* feed = static_cast<char*>(std::memchr(scan, '\n', static_cast<size_t>(end - scan)));
        if (!feed) break;
        char before = feed > scan ? feed[-1] : out > block ? out[-1] : '\n';
        if (before != '\r') {
            if (r.dropped) {
                r.restart = true;
                return 0;
            }
            r.ends = LineEnds::Lf; // nothing more to drop
            break;
        }
        r.ends = LineEnds::CrLf;
        r.dropped = true;
        if (feed > scan) {
            size_t length = static_cast<size_t>(feed - 1 - scan);
            std::memmove(out, scan, length);
            out += length;
        } else {
            out--; // the CR was the last byte kept
        }
        *out++ = '\n';
        scan = feed + 1;
    }
    size_t rest = static_cast<size_t>(end - scan);
    if (out != scan) std::memmove(out, scan, rest);
    return static_cast<int>(out + rest - p);
}

// Cleans the n bytes just read at p (after the carried bytes of block): line ends, a Ctrl-Z,
// NULs, `beautify`. Returns the bytes kept.
int cleanBytes(Reading& r, char* block, char* p, int n) {
    long rawEnd = r.offset + n;
    r.offset = rawEnd;
    if (r.ends != LineEnds::Lf) {
        n = takeLineEnds(r, block, p, n);
        if (r.restart) return 0;
    }
    // A Ctrl-Z ends a CR LF file when it is the file's last byte; anywhere else it is text.
    if (r.ends != LineEnds::Lf && n > 0 && p[n - 1] == 0x1A && rawEnd >= r.size &&
        (r.ends == LineEnds::CrLf || r.startupCrLf))
        n--;
    return filterBytes(p, n);
}

// Ends the block's text with a line feed when its last line has none.
void closeBlockText(char* block, int length, uint16_t flag) {
    if (length > 0 && block[length - 1] != '\n') {
        block[length] = '\n';
        blocks.textFlags |= flag;
    }
}

// Where a block full of one long line is broken: after 80 bytes, or with utf8 on at the start
// of the character those 80 bytes end inside, so that no character is cut in two. The block's
// text is ended by a NUL.
int longLineBreak(const char* block) {
    constexpr int Break = 80;
    if (!options::state.utf8) return Break;
    int at = characters::start(block, Break, true);
    if (at > 0) return at;
    // Nothing but combining marks before the break: the code point at least stays whole.
    at = Break;
    for (int k = 0; k < 3 && (static_cast<unsigned char>(block[at]) & 0xC0) == 0x80; k++) at--;
    return at + characters::sequenceLength(block, at, true) > Break ? at : Break;
}

// Where the block's text is split: just after its last line feed. A block without one is full
// of one long line (broken, see longLineBreak) or holds the file's last line.
int splitPoint(const char* block, int kept, bool full) {
    const void* feed = memrchr(block, '\n', static_cast<size_t>(kept));
    if (feed) return static_cast<int>(static_cast<const char*>(feed) - block) + 1;
    return full ? longLineBreak(block) : kept;
}

// Where the block's text up to split must end so that the text holds no more lines than
// MaxTextLines: split itself when its lines fit, else just after the last line that does. A
// last piece without a line feed counts as the line it becomes.
int lineLimitSplit(const char* block, int split) {
    long room = MaxTextLines - static_cast<long>(blocks.lineCount);
    if (split <= room) return split; // a block of split bytes holds at most split lines
    long pieces = countLineFeeds(block, split) + (split > 0 && block[split - 1] != '\n' ? 1 : 0);
    if (pieces <= room) return split;
    int at = 0;
    for (long taken = 0; taken < room; taken++) {
        const void* feed = std::memchr(block + at, '\n', static_cast<size_t>(split - at));
        at = static_cast<int>(static_cast<const char*>(feed) - block) + 1;
    }
    return at;
}

// One pass over the file into text blocks 1, 2, ...; counts its lines and bytes. Returns false
// when the file did not fit: the text then holds its first lines only.
bool readPass(Reading& r, long& bytes) {
    blocks.lineCount = 0;
    bytes = 0;
    int b = 1;
    char* block = getBlock(1);
    int carried = 0;
    while (true) {
        long asked = BlockSize - 1 - carried;
        long got = takeBytes(r, block + carried, asked);
        if (got < 0) readFailure(r.handle, r.name);
        bool atEnd = got < asked;
        if (!atEnd && r.ends != LineEnds::Lf && got > 0 && block[carried + got - 1] == '\r') {
            // A CR ends the piece: the byte after it says whether it goes, so that a full line
            // of CR LF still fits. It waits in the block's last byte, which only a dropped CR
            // leaves room for; any other byte is read again next time.
            long more = takeBytes(r, block + carried + got, 1);
            if (more == 1 && block[carried + got] == '\n')
                got++;
            else if (more == 1)
                giveBackByte(r);
        }
        int kept = carried + cleanBytes(r, block, block + carried, static_cast<int>(got));
        if (r.restart) return true;
        if (kept > BlockSize - 1) {
            // The line feed after a final CR was read before the piece showed host line ends,
            // so no CR made room for it: it is read again with the next piece.
            giveBackByte(r);
            r.offset--;
            kept--;
        }
        if (kept == 0) return true;
        bool full = kept >= BlockSize - 1;
        if (!full && !atEnd) {
            // Cleaning took bytes out (the CRs of CR LF, NULs, `beautify`): read on into the
            // block, so that it is filled as far as a file of host line ends fills it and the
            // same text fits the store whatever its line ends.
            carried = kept;
            continue;
        }
        std::memset(block + kept, 0, static_cast<size_t>(BlockSize - kept));
        int split = splitPoint(block, kept, full);
        uint16_t added = split == kept && atEnd ? uint16_t{NoLastLineEnd} : uint16_t{AddedNewlines};
        int fitting = lineLimitSplit(block, split);
        if (b == MaxTextBlocks || fitting < split) {
            // No block follows, or no more lines have Positions: what lies beyond the split,
            // or still in the file, is left out.
            split = fitting;
            char probe[16];
            bool cut = kept > split || takeBytes(r, probe, sizeof probe) > 0;
            std::memset(block + split, 0, static_cast<size_t>(BlockSize - split));
            closeBlockText(block, split, cut ? uint16_t{AddedNewlines} : added);
            countBlock(block, b, bytes);
            return !cut;
        }
        char* next = getBlock(static_cast<uint16_t>(++b));
        carried = kept - split;
        std::memcpy(next, block + split, static_cast<size_t>(carried));
        std::memset(block + split, 0, static_cast<size_t>(BlockSize - split));
        closeBlockText(block, split, added);
        countBlock(block, b - 1, bytes);
        block = next;
    }
}

// Reads the file into the text blocks and sets `textmode` from its line ends. Returns false
// when the file did not fit.
bool readIntoBlocks(int handle, const char* name, long size, long& bytes) {
    Reading r{handle, name, size, 0, LineEnds::Undecided, files.startupTextmode != 0, false, false};
    bool whole = readPass(r, bytes);
    if (r.restart) {
        // Mixed line ends: every byte is kept.
        blocks.textFlags &=
            static_cast<uint16_t>(~(ChangedOnLoading | HadBackspaces | NoLastLineEnd));
        resetBlocks();
        blocks.lastLine.fill(BeyondLastLine);
        blocks.lastLine[0] = 0;
        if (host::seekHandle(handle, 0, SEEK_SET) != 0) readFailure(handle, name);
        r = Reading{handle, name, size, 0, LineEnds::Lf, false, false, false};
        whole = readPass(r, bytes);
    }
    if (r.ends == LineEnds::Undecided)
        options::state.textmode = files.startupTextmode;
    else
        options::state.textmode = r.ends == LineEnds::CrLf;
    return whole;
}

// The bytes a text of textBytes (line feeds included) in lineCount lines takes on disk.
long bytesOnDisk(long textBytes, long lineCount) {
    if (blocks.textFlags & EmptyText) return 0;
    long bytes = textBytes;
    if (options::state.textmode) bytes += lineCount;
    if (blocks.textFlags & NoLastLineEnd) bytes -= options::state.textmode ? 2 : 1;
    return bytes;
}

// One empty line standing for a text of nothing at all.
void makeEmptyText() {
    char* block = getBlock(1);
    block[0] = '\n';
    blocks.lastLine[1] = 1;
    blocks.lineCount = 1;
    blocks.textFlags |= EmptyText;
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
        if (textstore::callbacks.modeline) textstore::callbacks.modeline(start, length);
    }
}

int loadText(const char* given) {
    // The name may be the current name itself, which is emptied below.
    char name[BlockSize];
    std::snprintf(name, sizeof name, "%s", given ? given : "");
    blocks.changeCounter++;
    if (textstore::callbacks.repaint) textstore::callbacks.repaint();
    if (!files.startupKnown) {
        files.startupKnown = true;
        files.startupTextmode = options::state.textmode;
    }
    files.currentName[0] = '\0';
    files.partialLoad = false;
    files.sourceKnown = false;
    files.disk = {};
    int handle = -1;
    host::FileStatus status{};
    if (name[0]) {
        copyName(files.currentName, name);
        handle = host::openUserFileForReading(name);
        if (handle == host::NotRegularFile) {
            showError("\"%s\" is not a regular file", name);
            return loadText(nullptr);
        }
        if (handle < 0 && errno != ENOENT) {
            showError("Can't open \"%s\"", name);
            return loadText(nullptr);
        }
        if (handle >= 0) {
            if (!host::handleStatus(handle, status)) {
                exitOnFatalError("Can't stat \"%s\"", name);
            }
            if (options::state.readonly || !status.ownerWritable) blocks.textFlags |= ReadOnly;
            files.sourceKnown = true;
            files.sourceDevice = status.device;
            files.sourceInode = status.inode;
        }
        // A missing file is remembered as missing: one made meanwhile is not written over.
        rememberOwnFile(status);
    } else {
        blocks.textFlags |= NoFile;
    }
    createTempFile();
    blocks.lastLine.fill(BeyondLastLine);
    blocks.lastLine[0] = 0;
    const char* shown = files.currentName.data();
    if (handle < 0) {
        options::state.textmode = files.startupTextmode;
        makeEmptyText();
        if (shown[0])
            showMessage("\"%s\" [NEW FILE]  0 lines, 0 chars", shown);
        else
            showMessage("\"[NO FILE]\"  0 lines, 0 chars");
    } else {
        long bytes = 0;
        bool whole = readIntoBlocks(handle, shown, status.size, bytes);
        if (blocks.lineCount == 0) makeEmptyText();
        if (!whole) files.partialLoad = true;
        long lineCount = (blocks.textFlags & EmptyText) ? 0 : blocks.lineCount;
        long characters = bytesOnDisk(bytes, blocks.lineCount);
        bool changed = (blocks.textFlags & ChangedOnLoading) || !whole;
        showMessage("\"%s\" %s%s%s %ld line%s, %ld char%s", shown,
                    (blocks.textFlags & ReadOnly) ? "[READONLY]" : "",
                    (blocks.textFlags & ReadOnly) && changed ? " " : "",
                    changed ? "[CHANGED ON LOADING]" : "", lineCount, plural(lineCount), characters,
                    plural(characters));
        if (!whole)
            showError("\"%s\" too large: only %ld lines loaded", shown,
                      static_cast<long>(blocks.lineCount));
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
    // A new text: nothing to undo to, and it holds what its file holds.
    lines.version = ++lines.versionsGiven;
    lines.undoVersion = lines.version;
    markTextWritten();
    if (name[0]) tellOfLeftoverText();
    if (blocks.lineCount > 10) {
        checkModelines(1, 5);
        checkModelines(blocks.lineCount - 4, blocks.lineCount);
    } else {
        checkModelines(1, blocks.lineCount);
    }
    syncBlocks();
    startLevels(); // the loaded text is the oldest level
    return 0;
}

namespace {

// The bytes of one write call.
constexpr long WriteBatch = 256 * 1024;

// Writes every text block to the handle in the text's line ends; bytes receives the bytes
// put out.
bool writeBlocks(int handle, long& bytes) {
    static_assert(WriteBatch + 2 * BlockSize <= LentBytes);
    // The write-behind run's memory is the output buffer: a text written is mostly read back,
    // and fresh memory costs more to the system than the blocks flushed meanwhile, which go
    // to the temporary file one by one.
    struct Lent {
        char* memory = lendWriteBehind();
        ~Lent() { giveBackWriteBehind(); }
        char* data() { return memory; }
    } out;
    bytes = 0;
    if (blocks.textFlags & EmptyText) return !blocks.damaged;
    bool lastLineEndsInCtrlZ = false;
    bool crLf = options::state.textmode != 0;
    long used = 0;
    LineNumber linesOut = 0; // the lines of the blocks written
    for (int k = 1; k <= MaxTextBlocks && blocks.lastLine[k] != BeyondLastLine; k++) {
        const char* data = getBlock(static_cast<uint16_t>(k));
        int length = blockTextLength(data);
        if (length == 0) break;
        linesOut = blocks.lastLine[k];
        if (crLf) {
            used += host::putCarriageReturns(data, length, out.data() + used);
        } else {
            std::memcpy(out.data() + used, data, static_cast<size_t>(length));
            used += length;
        }
        lastLineEndsInCtrlZ = length > 1 && data[length - 2] == 0x1A;
        // The file is written in whole batches at multiples of WriteBatch, which lets the
        // system keep its pages in large pieces. Two bytes always stay in the buffer, so that
        // the final line end can be left out.
        if (used >= WriteBatch + 2) {
            if (!host::writeUserFile(handle, out.data(), WriteBatch, false)) return false;
            bytes += WriteBatch;
            used -= WriteBatch;
            std::memmove(out.data(), out.data() + WriteBatch, static_cast<size_t>(used));
        }
    }
    // A Ctrl-Z as the last byte of a CR LF file would end the text when it is read: such a last
    // line keeps its line end.
    bool keepLastLineEnd = crLf && lastLineEndsInCtrlZ;
    if ((blocks.textFlags & NoLastLineEnd) && !keepLastLineEnd && used > 0 &&
        out.data()[used - 1] == '\n')
        used -= crLf && used > 1 && out.data()[used - 2] == '\r' ? 2 : 1;
    if (used > 0 && !host::writeUserFile(handle, out.data(), used, false)) return false;
    bytes += used;
    // A block that could not be read back leaves a hole, and blocks that end before the last
    // line leave the rest out: the file would not hold the text.
    return !blocks.damaged && linesOut == blocks.lineCount;
}

enum class WriteOutcome { Written, CannotOpen, NoRoom, NoOldCopy, Trouble };

// The bytes the whole text takes on disk; reads every block.
long textLengthOnDisk() {
    long textBytes = 0;
    for (int k = 1; k <= MaxTextBlocks && blocks.lastLine[k] != BeyondLastLine; k++)
        textBytes += blockTextLength(getBlock(static_cast<uint16_t>(k)));
    return bytesOnDisk(textBytes, blocks.lineCount);
}

// Writes the whole text over the file without ever leaving it cut short or half written (see
// host::openReplacement). A new copy beside the file that finds the disk full, or cannot take
// the file's name or attributes, gives way to a rewrite in place.
WriteOutcome writeWholeFile(const char* name, long& bytes, host::Replacement& replacement) {
    bool inPlace = false;
    while (true) {
        if (!host::openReplacement(name, replacement, inPlace)) return WriteOutcome::CannotOpen;
        if (replacement.inPlace && !host::reserveInPlace(replacement, textLengthOnDisk()))
            return replacement.failure == host::ReplacementFailure::NoOldCopy
                       ? WriteOutcome::NoOldCopy
                       : WriteOutcome::NoRoom;
        bool written = writeBlocks(replacement.handle, bytes);
        if (host::finishReplacement(name, replacement, written)) return WriteOutcome::Written;
        if (replacement.inPlace || replacement.failure != host::ReplacementFailure::CopyRefused)
            return WriteOutcome::Trouble;
        inPlace = true;
    }
}

// Appends the text; a failed append is taken back so the file ends as it was.
WriteOutcome appendToFile(const char* name, long& bytes, host::FileStatus& after) {
    int handle = host::openUserFileForAppending(name);
    if (handle < 0) return WriteOutcome::CannotOpen;
    long before = host::handleLength(handle);
    bool ok = writeBlocks(handle, bytes);
    if (!ok && before >= 0) host::truncateHandle(handle, before);
    host::handleStatus(handle, after);
    ok = host::closeUserFile(handle) && ok;
    return ok ? WriteOutcome::Written : WriteOutcome::Trouble;
}

// The name leads to the file the text was loaded from: its own name, unless the text was
// renamed with `file` since, or another name for the same file.
bool isSourceFile(const char* name) {
    if (std::strcmp(name, files.currentName.data()) == 0 &&
        (files.partialLoad || !(blocks.textFlags & NotEdited)))
        return true;
    if (!files.sourceKnown) return false;
    host::FileStatus status;
    return host::fileStatus(name, status) && status.exists && status.device == files.sourceDevice &&
           status.inode == files.sourceInode;
}

} // namespace

// Whether the file reads as one of CR LF line ends: every line end is CR LF. A file without
// any line end reads as the text does. The file is read from its start and left there again.
bool fileReadsAsCrLf(int handle) {
    static std::array<char, 8192> raw;
    bool sawFeed = false, crLf = true;
    char before = '\n';
    long count;
    while (crLf &&
           (count = host::readUserBytes(handle, raw.data(), static_cast<long>(raw.size()))) > 0) {
        for (long i = 0; i < count && crLf; i++) {
            char c = raw[static_cast<size_t>(i)];
            if (c == '\n') {
                sawFeed = true;
                crLf = before == '\r';
            }
            before = c;
        }
    }
    host::seekHandle(handle, 0, SEEK_SET);
    return sawFeed ? crLf : crLf && options::state.textmode != 0;
}

bool refuseDamagedText() {
    if (!blocks.damaged) return false;
    lines.refusals++;
    showError("Part of the text was lost in the tmp file -- NOT WRITTEN");
    return true;
}

bool refuseOverSource(const char* name, bool bang) {
    bool changed = (blocks.textFlags & ChangedOnLoading) != 0;
    if (!files.partialLoad && (!changed || bang)) return false;
    if (!isSourceFile(name)) return false;
    if (files.partialLoad) {
        lines.refusals++;
        showError("\"%s\" was loaded only in part -- NOT WRITTEN", name);
        return true;
    }
    // Short enough that the whole message, ":w!" included, fits the bottom line.
    bool nuls = (blocks.textFlags & HadNuls) != 0, broken = (blocks.textFlags & AddedNewlines) != 0;
    showError("Loading %s -- NOT WRITTEN (:w! writes anyway)",
              nuls && broken ? "changed NULs and broke long lines"
              : nuls         ? "changed NULs to 0x80"
                             : "broke long lines");
    return true;
}

bool isTextsOwnFile(const char* name) {
    const textstore::FileState::DiskState& disk = files.disk;
    if (!disk.known) return false;
    if (std::strcmp(name, files.currentName.data()) == 0) return true;
    host::FileStatus status;
    return disk.exists && host::fileStatus(name, status) && status.exists &&
           status.device == disk.device && status.inode == disk.inode;
}

void rememberOwnFile(const host::FileStatus& status) {
    files.disk = {true,
                  status.exists,
                  status.device,
                  status.inode,
                  status.size,
                  status.modifiedSeconds,
                  status.modifiedNanoseconds};
}

bool refuseChangedOnDisk(const char* name, bool bang) {
    if (!name || !name[0]) name = files.currentName.data();
    if (bang || !name[0] || (name[0] == '>' && name[1] == '>') || !isTextsOwnFile(name))
        return false;
    const textstore::FileState::DiskState& disk = files.disk;
    host::FileStatus now;
    // A name that cannot be looked at is left to the write, which reports it.
    if (!host::fileStatus(name, now) || !now.exists) return false;
    bool same = disk.exists && now.device == disk.device && now.inode == disk.inode &&
                now.size == disk.size && now.modifiedSeconds == disk.seconds &&
                now.modifiedNanoseconds == disk.nanoseconds;
    if (same) return false;
    showError("\"%s\" changed on disk since it was read -- use w! to write anyway", name);
    return true;
}

bool writeText(const char* name, bool bang, bool overChangedFile) {
    if (!name || !name[0]) name = files.currentName.data();
    if (!name[0]) {
        showError("Don't know a name for this file -- NOT WRITTEN");
        return false;
    }
    // The name may be the current name itself; keep a copy, since messages and flags use it.
    char wanted[BlockSize];
    std::snprintf(wanted, sizeof wanted, "%s", name);
    bool current = std::strcmp(wanted, files.currentName.data()) == 0;
    if (current && options::state.readonly && !bang) {
        showError("\"%s\" [READONLY] -- NOT WRITTEN", wanted);
        return false;
    }
    if (refuseDamagedText()) return false;
    long bytes = 0;
    WriteOutcome outcome;
    const char* target = wanted;
    bool overSource = false;
    bool append = wanted[0] == '>' && wanted[1] == '>';
    bool ownFile = false;
    host::Replacement replacement{};
    if (append) {
        target = wanted + 2;
        while (*target == ' ' || *target == '\t') target++;
        current = std::strcmp(target, files.currentName.data()) == 0;
        ownFile = isTextsOwnFile(target);
        outcome = appendToFile(target, bytes, replacement.after);
    } else {
        if (!current && host::fileExists(target) && !bang && !options::state.writeany) {
            showError("File already exists - Use :w! to overwrite");
            return false;
        }
        if (refuseOverSource(target, bang)) return false;
        if (refuseChangedOnDisk(target, bang || overChangedFile)) return false;
        overSource = isSourceFile(target);
        ownFile = isTextsOwnFile(target);
        outcome = writeWholeFile(target, bytes, replacement);
    }
    // What the write left on disk is what the text knows of its file: after a failed rewrite
    // in place that kept or put back its old contents, the file may differ by its time alone.
    host::ReplacementFailure failure = replacement.failure;
    bool restored = replacement.inPlace && (failure == host::ReplacementFailure::Trouble ||
                                            failure == host::ReplacementFailure::NoRoom ||
                                            failure == host::ReplacementFailure::NoOldCopy);
    if (ownFile && replacement.after.exists && (outcome == WriteOutcome::Written || restored))
        rememberOwnFile(replacement.after);
    if (outcome == WriteOutcome::CannotOpen) {
        showError("Can't write to \"%s\" -- NOT WRITTEN", target);
        return false;
    }
    if (outcome == WriteOutcome::NoRoom) {
        showError("No room on the disk for \"%s\" -- NOT WRITTEN", target);
        return false;
    }
    if (outcome == WriteOutcome::NoOldCopy) {
        showError("Can't keep a copy of \"%s\" in \"%s\" -- NOT WRITTEN", target,
                  options::state.directory.data());
        return false;
    }
    if (outcome == WriteOutcome::Trouble) {
        showError("Trouble writing to \"%s\"", target);
        if (replacement.failure == host::ReplacementFailure::OldContentsKept)
            showMessage("Its old contents are kept in \"%s\"", replacement.oldCopy.data());
        if (current) blocks.textFlags |= Modified;
        return false;
    }
    // The text's own file now holds it. A copy written elsewhere, or added to the end of a
    // file, leaves the mark as it was; a text without a file has no other copy.
    if (((current || overSource) && !append) || files.currentName[0] == '\0') {
        markTextWritten();
        lines.textChanged = 0;
    }
    // The file the text came from now holds what loading made of it.
    if (overSource) blocks.textFlags &= static_cast<uint16_t>(~ChangedOnLoading);
    long lineCount = (blocks.textFlags & EmptyText) ? 0 : blocks.lineCount;
    showMessage("Wrote \"%s\"  %ld lines, %ld characters", target, lineCount, bytes);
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
    files.sourceKnown = false;
    files.disk = {};
    resetBlocks();
    blocks.lastLine.fill(BeyondLastLine);
    blocks.lastLine[0] = 0;
    blocks.lineCount = 0;
    blocks.textFlags = 0;
    startLevels(); // no text, no levels
    return true;
}

bool endText(bool bang) {
    if (blocks.textFlags & Modified) {
        // "!" ends the text whatever the write says; over a file changed on disk it writes.
        if (!writeText(nullptr, false, bang) && !bang) return false;
    }
    abandonText(true);
    return true;
}
