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
#include <string>
#include <unistd.h>
#include <vector>

namespace textstore {

FileState files = {};

} // namespace textstore

using textstore::blocks;
using textstore::files;
using textstore::lines;

namespace {

void copyName(std::array<char, 4096>& to, const char* name) {
    std::snprintf(to.data(), to.size(), "%s", name);
}

const char* plural(long n) {
    return n == 1 ? "" : "s";
}

[[noreturn]] void readFailure(int handle, const char* name) {
    host::closeUserFile(handle);
    resetBlocks();
    blocks.file.reset();
    blocks.tempHandle = -1;
    exitOnFatalError("Error reading \"%s\"", name);
}

// How the file being read ends its lines, as far as it has been read.
enum class LineEnds { Undecided, CrLf, Lf };

// One reading of a file into the text. The line ends are decided on the way: the first line
// end says CR LF or LF; with CR LF the CRs are dropped as the bytes come in. A bare LF met after
// CRs were dropped means the file has to be read again keeping every byte (restart), which only
// a file of mixed line ends costs.
struct Reading {
    int handle;
    const char* name;
    long size;   // the file's length when opened: tells its last byte
    long offset; // bytes read so far
    LineEnds ends;
    bool startupCrLf; // for a file without line ends
    bool dropped;     // a CR was dropped
    bool restart;
};

constexpr long ReadPiece = 1024 * 1024;

// Drops the CR of every CR LF in p[0..n) while the file reads as CR LF, in place, and settles
// the line ends. Returns the bytes kept.
long takeLineEnds(Reading& r, char* p, long n) {
    char* end = p + n;
    char* out = p;
    char* scan = p;
    while (scan < end) {
        char* feed = static_cast<char*>(std::memchr(scan, '\n', static_cast<size_t>(end - scan)));
        if (!feed) break;
        char before = feed > scan ? feed[-1] : out > p ? out[-1] : '\n';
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
    return out + rest - p;
}

// Turns NULs into 0x80 and, with `beautify`, drops the control characters other than tab, line
// feed and form feed, in place. Returns the bytes kept.
long filterBytes(char* p, long n) {
    bool beautify = options::state.beautify != 0;
    if (!beautify) {
        for (char* nul = static_cast<char*>(std::memchr(p, 0, static_cast<size_t>(n))); nul;
             nul = static_cast<char*>(std::memchr(nul, 0, static_cast<size_t>(p + n - nul)))) {
            *nul = static_cast<char>(0x80);
            blocks.textFlags |= HadNuls;
        }
        return n;
    }
    long kept = 0;
    for (long i = 0; i < n; i++) {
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

// One pass over the file into a new version of the text; counts its bytes. Returns false when
// the temporary folder could not take it all: the text then holds its first lines only.
bool readPass(Reading& r, textstore::Version& text, long& bytes) {
    textstore::Builder builder(textstore::store());
    std::vector<char> buffer(static_cast<size_t>(ReadPiece) + 1);
    long carried = 0; // a CR held back from the piece before: the byte after it decides
    char last = '\n';
    bool whole = true;
    while (true) {
        long got = host::readUserBytes(r.handle, buffer.data() + carried, ReadPiece);
        if (got < 0) readFailure(r.handle, r.name);
        bool atEnd = got == 0;
        long n = carried + got;
        r.offset += got;
        carried = 0;
        if (!atEnd && r.ends != LineEnds::Lf && n > 0 && buffer[static_cast<size_t>(n - 1)] == '\r') {
            carried = 1;
            n--;
        }
        char* p = buffer.data();
        if (r.ends != LineEnds::Lf) {
            n = takeLineEnds(r, p, n);
            if (r.restart) return true;
        }
        // A Ctrl-Z ends a CR LF file when it is the file's last byte; anywhere else it is text.
        if (r.ends != LineEnds::Lf && n > 0 && p[n - 1] == 0x1A && carried == 0 &&
            r.offset >= r.size && (r.ends == LineEnds::CrLf || r.startupCrLf))
            n--;
        n = filterBytes(p, n);
        if (n > 0) {
            if (!builder.append(p, n)) {
                whole = false;
                break;
            }
            last = p[n - 1];
            bytes += n;
        }
        if (carried) buffer[0] = '\r';
        if (atEnd) break;
    }
    if (whole && bytes > 0 && last != '\n') {
        // The file's last line had no line end: the text gets one, and writes it back without.
        if (builder.append("\n", 1)) {
            blocks.textFlags |= NoLastLineEnd;
            bytes++;
        } else {
            whole = false;
        }
    }
    text = builder.finish();
    if (!whole && text.bytes() > 0) {
        // A text cut short ends with its last whole line.
        textstore::Store& s = textstore::store();
        int64_t end = s.lineStart(text, text.feeds() + 1);
        s.erase(text, end, text.bytes() - end);
        bytes = static_cast<long>(text.bytes());
    }
    return whole;
}

// Reads the file into the text and sets `textmode` from its line ends. Returns false when the
// file did not fit.
bool readIntoText(int handle, const char* name, long size, long& bytes) {
    Reading r{handle, name, size, 0, LineEnds::Undecided, files.startupTextmode != 0, false, false};
    textstore::Version text;
    bytes = 0;
    bool whole = readPass(r, text, bytes);
    if (r.restart) {
        // Mixed line ends: every byte is kept.
        blocks.textFlags &=
            static_cast<uint16_t>(~(ChangedOnLoading | HadBackspaces | NoLastLineEnd));
        text.clear();
        if (host::seekHandle(handle, 0, SEEK_SET) != 0) readFailure(handle, name);
        r = Reading{handle, name, size, 0, LineEnds::Lf, false, false, false};
        bytes = 0;
        whole = readPass(r, text, bytes);
    }
    blocks.text = std::move(text);
    textChanged();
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
    blocks.text.clear();
    if (!textstore::store().insert(blocks.text, 0, "\n", 1)) {
        showError("The temporary folder is full");
        blocks.damaged = true;
    }
    textChanged();
    blocks.textFlags |= EmptyText;
}

} // namespace

void checkModelines(LineNumber first, LineNumber last) {
    if (!options::state.modelines) return;
    for (LineNumber line = first; line <= last && line <= blocks.lineCount; line++) {
        std::string copy = fetchLine(line);
        char* text = copy.data();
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
        bool whole = readIntoText(handle, shown, status.size, bytes);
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
            showError("\"%s\" does not fit the temporary folder: only %ld lines loaded", shown,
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

// The output of a whole-text write, gathered into pieces of about WriteBatch bytes.
constexpr long WriteBatch = 1024 * 1024;

struct WriteOut {
    int handle;
    bool crLf;
    long bytes;
    std::vector<char> out;
};

bool writeGathered(WriteOut& w) {
    if (w.out.empty()) return true;
    bool ok = host::writeUserFile(w.handle, w.out.data(), static_cast<long>(w.out.size()), false);
    if (ok) w.bytes += static_cast<long>(w.out.size());
    w.out.clear();
    return ok;
}

bool writePiece(const char* data, int64_t n, void* context) {
    auto* w = static_cast<WriteOut*>(context);
    if (!w->crLf && n >= WriteBatch) {
        // A long run of whole blocks goes out as it is.
        if (!writeGathered(*w) || !host::writeUserFile(w->handle, data, static_cast<long>(n), false))
            return false;
        w->bytes += static_cast<long>(n);
        return true;
    }
    size_t at = w->out.size();
    if (w->crLf) {
        w->out.resize(at + static_cast<size_t>(2 * n));
        long size = host::putCarriageReturns(data, static_cast<long>(n), w->out.data() + at);
        w->out.resize(at + static_cast<size_t>(size));
    } else {
        w->out.insert(w->out.end(), data, data + n);
    }
    return static_cast<long>(w->out.size()) < WriteBatch || writeGathered(*w);
}

// Writes the whole text to the handle in the text's line ends; bytes receives the bytes put
// out.
bool writeBlocks(int handle, long& bytes) {
    bytes = 0;
    if (blocks.textFlags & EmptyText) return !blocks.damaged;
    if (!blocks.file) return false;
    textstore::Store& s = textstore::store();
    bool crLf = options::state.textmode != 0;
    int64_t total = blocks.text.bytes();
    // A Ctrl-Z as the last byte of a CR LF file would end the text when it is read: such a last
    // line keeps its line end.
    bool lastLineEndsInCtrlZ = false;
    if (total >= 2) {
        char tail[2];
        s.read(blocks.text, total - 2, 2, tail);
        lastLineEndsInCtrlZ = tail[0] == 0x1A;
    }
    bool keepLastLineEnd = crLf && lastLineEndsInCtrlZ;
    int64_t out = total;
    if ((blocks.textFlags & NoLastLineEnd) && !keepLastLineEnd && total > 0) out--;
    WriteOut w{handle, crLf, 0, {}};
    w.out.reserve(static_cast<size_t>(2 * WriteBatch + 2 * BlockSize));
    // A piece the file refused ends the walk; what was written is then not the text.
    struct Watch {
        WriteOut* w;
        bool failed = false;
    } watch{&w};
    bool read = s.forEachPiece(
        blocks.text, 0, out,
        [](const char* data, int64_t n, void* context) {
            auto* watch = static_cast<Watch*>(context);
            if (writePiece(data, n, watch->w)) return true;
            watch->failed = true;
            return false;
        },
        &watch);
    if (read && !watch.failed && !writeGathered(w)) watch.failed = true;
    bytes = w.bytes;
    // A block that could not be read back leaves a hole: the file would not hold the text.
    return read && !watch.failed && !blocks.damaged && !s.damaged();
}

enum class WriteOutcome { Written, CannotOpen, NoRoom, NoOldCopy, Trouble };

// The bytes the whole text takes on disk.
long textLengthOnDisk() {
    return bytesOnDisk(static_cast<long>(blocks.text.bytes()), blocks.lineCount);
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
