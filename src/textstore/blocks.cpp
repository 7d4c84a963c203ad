// The temporary file: its creation, name and life, the root block, and keeping the file named
// when a cleaner of the temporary folder deletes it.
#include "textstore/blocks.h"

#include "host/console.h"
#include "host/files.h"
#include "host/report.h"
#include "host/system.h"
#include "options/options.h"
#include "textstore/callbacks.h"
#include "textstore/crash.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/levels.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <cstdio>
#include <cstring>

namespace textstore {

namespace {

BlockState startUpBlocks() {
    BlockState b{};
    b.tempHandle = -1;
    return b;
}

} // namespace

BlockState blocks = startUpBlocks();


TempFile::~TempFile() {
    store.detach();
    if (handle >= 0) host::closeHandle(handle);
    if (name[0]) host::removeFile(name.data());
}

} // namespace textstore

using textstore::blocks;

long countLineFeeds(const char* p, long n) {
    return static_cast<long>(textstore::countFeeds(p, n));
}

void tempFileName(uint16_t number, char* out, int size) {
    char name[40];
    std::snprintf(name, sizeof name, "tmz_%lx.%x", static_cast<unsigned long>(processId()),
                  static_cast<unsigned>(number));
    if (!joinPath(options::state.directory.data(), name, out, size) && size > 0) {
        // A folder too long for the buffer: the name is cut, never overflowed.
        std::snprintf(out, static_cast<size_t>(size), "%s/%s", options::state.directory.data(),
                      name);
    }
}

void flushBlocks() {
    if (blocks.file) textstore::store().flushCache(); // a failed write says so itself
}

void syncBlocks() {
    flushBlocks();
    if (options::state.sync) reopenTempFile();
}

void resetBlocks() {
    blocks.text.clear();
    blocks.groupStart.clear();
    blocks.lineCount = 0;
    blocks.changeCounter++;
}

void textChanged() {
    blocks.lineCount = blocks.text.feeds();
    blocks.changeCounter++;
}

uint32_t textMarks() {
    uint32_t marks = textstore::files.partialLoad || blocks.damaged ? uint32_t{TextNotWhole} : 0;
    // What recovers a killed editor's text writes its lines with the text's own line ends.
    if (!options::state.textmode) marks |= LinesEndInLf;
    if (textIsAsItsFileHoldsIt()) marks |= TextUnchanged;
    return marks;
}

namespace {

// The root block on disk: which version and marks it names (known while written by this run).
struct RootOnDisk {
    const textstore::TempFile* file = nullptr;
    uint32_t marks = 0;
} rootOnDisk;

} // namespace

bool writeRootBlockOf(const textstore::Version& text) {
    if (!blocks.file || blocks.tempHandle < 0) return false;
    textstore::Store& s = textstore::store();
    uint32_t marks = textMarks();
    // A change group begins by writing the root the one before it ended with, and undo's own
    // group writes it once more: a root block already on disk is not written again.
    if (rootOnDisk.file == blocks.file.get() && rootOnDisk.marks == marks &&
        s.onDisk().sameAs(text) && s.onDisk().bytes() == text.bytes())
        return true;
    rootOnDisk.file = nullptr;
    if (!s.commit(text, marks)) {
        blocks.damaged = blocks.damaged || s.damaged();
        return false;
    }
    rootOnDisk.file = blocks.file.get();
    rootOnDisk.marks = marks;
    return true;
}

bool writeRootBlock() {
    return writeRootBlockOf(blocks.text);
}

void finishChangeGroup() {
    if (blocks.tempHandle < 0) return;
    keepTempFileNamed();
    if (!writeRootBlock()) showError("Trouble writing header to tmp file ");
}

namespace {

// Copies the whole temporary file from one handle to another; false on any failure.
bool copyTempFile(int from, int to) {
    long length = host::handleLength(from);
    if (length < 0) return false;
    static char buffer[64 * 1024];
    for (long at = 0; at < length;) {
        long got = host::readAt(from, at, buffer, sizeof buffer);
        if (got <= 0 || host::writeAt(to, at, buffer, got) != got) return false;
        at += got;
    }
    return true;
}

void useHandle(int handle) {
    blocks.file->handle = handle;
    blocks.tempHandle = handle;
    textstore::store().replaceHandle(handle);
    rootOnDisk.file = nullptr; // the root block is written afresh to the new file
}

} // namespace

bool keepTempFileNamed() {
    if (!blocks.file) return false;
    flushBlocks();
    host::FileStatus byHandle{}, byName{};
    if (blocks.tempHandle < 0 || !host::handleStatus(blocks.tempHandle, byHandle)) return false;
    if (host::fileStatus(blocks.tempName.data(), byName) && byName.exists &&
        byName.device == byHandle.device && byName.inode == byHandle.inode)
        return true;
    // The name is gone (or names another file): only the open handle still holds the text.
    int handle = byName.exists ? -1 : host::createBinaryFileExclusive(blocks.tempName.data());
    if (handle >= 0 && !copyTempFile(blocks.tempHandle, handle)) {
        host::closeHandle(handle);
        host::removeFile(blocks.tempName.data());
        handle = -1;
    }
    if (handle < 0) {
        showError("Temp file was removed and can't be made again: write the text out (%s)",
                  blocks.tempName.data());
        return false;
    }
    host::closeHandle(blocks.tempHandle);
    useHandle(handle);
    showMessage("Temp file was removed; made it again: %s", blocks.tempName.data());
    prepareCrashHandoff();
    return true;
}

bool giveUpLevelsForRoom() {
    if (!levelsToDrop()) return false;
    while (dropOldestLevel()) {
        if (textstore::store().freeBlocks() >= 16) break;
    }
    showMessage("The temporary file is full: the oldest undo levels were given up");
    return true;
}

namespace {

bool makeRoomInStore() {
    return giveUpLevelsForRoom();
}

// A block could not be read back or written: the text is no longer whole in the store.
void storeDamaged(bool reading) {
    blocks.damaged = true;
    showError(reading ? "Error reading back from tmp file!" : "Trouble writing to tmp file");
}

} // namespace

void createTempFile() {
    blocks.tempNumber++;
    auto file = std::make_shared<textstore::TempFile>();
    tempFileName(blocks.tempNumber, file->name.data(), static_cast<int>(file->name.size()));
    if (host::fileExists(file->name.data())) {
        std::string name = file->name.data();
        file->name[0] = '\0'; // not ours: never removed
        exitOnFatalError("Temp file \"%s\" already exists?", name.c_str());
    }
    int handle = host::createBinaryFileExclusive(file->name.data());
    if (handle < 0) {
        file->name[0] = '\0';
        exitOnFatalError("Can't create temp file... Does directory \"%s\" exist?",
                         options::state.directory.data());
    }
    file->handle = handle;
    file->number = blocks.tempNumber;
    file->store.attach(handle);
    file->store.makeRoom = makeRoomInStore;
    file->store.onDamage = storeDamaged;
    // The text of the file before is let go; cut buffers may still hold its file.
    blocks.text.clear();
    blocks.groupStart.clear();
    blocks.lineCount = 0;
    startLevels();
    blocks.file = std::move(file);
    blocks.tempHandle = handle;
    std::snprintf(blocks.tempName.data(), blocks.tempName.size(), "%s", blocks.file->name.data());
    blocks.lineCount = 0;
    blocks.changeCounter++;
    rootOnDisk.file = nullptr;
    // No root block yet: the file holds no text until the first change group begins (a text
    // loaded and never changed is its file's, and nothing to recover).
    char none[BlockSize] = {};
    host::writeAt(blocks.tempHandle, 0, none, BlockSize);
    char placeholder[BlockSize] = {};
    placeholder[1] = 0x7F;
    host::writeAt(blocks.tempHandle, BlockSize, placeholder, BlockSize);
    blocks.damaged = false;
    prepareCrashHandoff(); // the hand-off names this file from now on
}

void storeFileName(const char* name) {
    // A new name for the text: the line the line-undo command remembers is another file's.
    if (textstore::callbacks.forgetULine) textstore::callbacks.forgetULine();
    char block[BlockSize] = {};
    // The path is cut where it would fill the block, so that a NUL always ends it.
    int used = 0;
    auto add = [&](const char* text) {
        while (*text && used < BlockSize - 1) block[used++] = *text++;
    };
    if (!name) {
        block[1] = 0x7F;
    } else if (name[0] == '/') {
        add(name);
    } else {
        char folder[BlockSize];
        if (!host::currentFolder(folder, sizeof folder)) folder[0] = '\0';
        add(folder);
        if (used == 0 || block[used - 1] != '/') add("/");
        add(name[0] ? name : "foo");
    }
    if (blocks.tempHandle >= 0) host::writeAt(blocks.tempHandle, BlockSize, block, BlockSize);
}

void reopenTempFile() {
    if (!blocks.file) return;
    // The open handle is never given up for a failed open: it may be all that holds the text.
    bool named = keepTempFileNamed();
    int handle = host::openBinaryFile(blocks.tempName.data(), true);
    if (handle < 0) return;
    // Block 0 of the same file holds what was written to it; a name leading elsewhere does not.
    const textstore::TempFile* known = rootOnDisk.file;
    host::closeHandle(blocks.tempHandle);
    useHandle(handle);
    if (named) rootOnDisk.file = known;
}

namespace textstore {

void resetForTests() {
    releaseAllCutBuffers();
    uint16_t number = blocks.tempNumber;
    undoLevels = LevelState{};
    blocks.text.clear();
    blocks.groupStart.clear();
    blocks.file.reset();
    blocks = startUpBlocks();
    blocks.tempNumber = number; // names of this run stay unique
    lines = LineState{};
    files = FileState{};
    cuts = CutState{};
    walk = WalkState{};
    cursor = NoPosition;
    rootOnDisk = {};
}

} // namespace textstore
