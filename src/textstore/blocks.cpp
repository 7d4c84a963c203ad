// The temporary file of 2048-byte blocks, its five-slot cache, block allocation and the
// free-block collection.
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

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textstore {

namespace {

BlockState startUpBlocks() {
    BlockState b{};
    b.lastLine.fill(BeyondLastLine);
    b.lastLine[0] = 0;
    b.mostRecent = -1;
    b.usedBefore = -1;
    b.tempHandle = -1;
    b.headerOnDiskHandle = -1;
    return b;
}

} // namespace

BlockState blocks = startUpBlocks();


} // namespace textstore

using textstore::blocks;

namespace {

// The header as it goes to disk: 16-bit little-endian entries. It is written at the start of
// every change group: on a little-endian host it is the header's own bytes.
void encodeHeader(const HeaderBlock& header, unsigned char* out) {
    static_assert(sizeof header == BlockSize);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, header.data(), BlockSize);
        return;
    }
    for (int i = 0; i < HeaderEntries; i++) {
        out[2 * i] = static_cast<unsigned char>(header[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(header[i] >> 8);
    }
}

CacheSlot* slotOf(const char* data) {
    for (CacheSlot& s : blocks.slots)
        if (s.data.data() == data) return &s;
    return nullptr;
}

void makeMostRecent(int slot) {
    if (blocks.mostRecent == slot) return;
    blocks.usedBefore = blocks.mostRecent;
    blocks.mostRecent = slot;
}

void emptySlot(CacheSlot& slot) {
    slot.index = 0;
    slot.dirty = 0;
}

// Blocks move to and from the temporary file in runs of consecutive block numbers, one system
// call a run. A flushed block waits in the write-behind run while the blocks flushed after it
// follow it in the file; a block read is read with the ones the header lists after it, into the
// read-ahead run. Neither is a cache slot: a block is used only from a slot, and copied there.
// The header on disk never lists a block still waiting, as writeHeaderBlock writes the run first.
constexpr int RunBlocks = 32;
// A write-behind run never crosses a multiple of WriteRunBlocks blocks (256 KB): the system
// then keeps the file's new pages in pieces of that size, each set up in one go, where writes
// that straddle its boundaries make it take the pages one by one, at a much higher cost in
// writing, reading back and freeing them.
constexpr int WriteRunBlocks = 128;

template <int Blocks> struct BlockRun {
    std::array<char, Blocks * BlockSize> data;
    int handle = -1;
    BlockNumber first = 0;
    int count = 0;

    bool holds(int h, BlockNumber number) const {
        return count > 0 && handle == h && number >= first && number < first + count;
    }
    const char* block(BlockNumber number) const {
        return data.data() + static_cast<long>(number - first) * BlockSize;
    }
};

// Two blocks more than a run holds: the room a writer of the whole text needs (LentBytes).
BlockRun<WriteRunBlocks + 2> writeBehind;
static_assert(sizeof writeBehind.data == LentBytes);
// While a writer of the whole text uses the write-behind run's memory, flushed blocks go
// straight to the file.
bool writeBehindLent = false;
// Four read-ahead runs: a changed text has its new blocks far from its old ones in the file, and
// a walk down it goes back and forth between them (and, after a second change, between more
// stretches). The run used longest ago is the one filled next, so that a walk that steps from
// one stretch to the next in one of them keeps the runs of the others.
constexpr int ReadAheadRuns = 4;
std::array<BlockRun<RunBlocks>, ReadAheadRuns> readAhead;
std::array<uint32_t, ReadAheadRuns> readAheadUsed{}; // when each run was last used
uint32_t readAheadClock = 0;

// Writes count blocks, the first numbered first, to the file (a short write damages the store;
// blocks of a file given up since are not written) and forgets what the read-ahead runs hold of
// those numbers, older now than the file.
void writeBlocksOut(int handle, BlockNumber first, int count, const char* data) {
    long size = static_cast<long>(count) * BlockSize;
    if (handle == blocks.tempHandle && host::writeAt(handle, 2048L * first, data, size) < size) {
        blocks.damaged = true;
        showError("Trouble writing to tmp file");
    }
    for (auto& ahead : readAhead)
        if (ahead.handle == handle && ahead.first < first + count && first < ahead.first + ahead.count)
            ahead.count = 0;
}

void writeWaitingBlocks() {
    auto& run = writeBehind;
    if (run.count == 0) return;
    writeBlocksOut(run.handle, run.first, run.count, run.data.data());
    run.count = 0;
}

// Puts a flushed block in the write-behind run, writing the run first when the block does not
// follow it or begins a new stretch of WriteRunBlocks. While the run waits, its blocks are read
// from it, not from the read-ahead runs.
void writeBlockLater(BlockNumber number, const char* data) {
    auto& run = writeBehind;
    if (writeBehindLent) {
        writeBlocksOut(blocks.tempHandle, number, 1, data);
        return;
    }
    if (run.count > 0 && (run.handle != blocks.tempHandle || number != run.first + run.count ||
                          number % WriteRunBlocks == 0))
        writeWaitingBlocks();
    if (run.count == 0) {
        run.handle = blocks.tempHandle;
        run.first = number;
    }
    std::memcpy(run.data.data() + static_cast<long>(run.count) * BlockSize, data, BlockSize);
    run.count++;
}

// Reads the block numbered header[k] into out. The blocks around it in the file come along into
// the read-ahead run: the blocks of a text lie mostly in order, if not quite (a block stays in
// the cache while its neighbours are flushed), so the run lies in the aligned stretch of
// RunBlocks numbers that holds the block, cut to the numbers from the lowest to the highest of
// those the header lists in the next entries (a block kept from before a change, among blocks
// the change has replaced, is read alone). The header and name blocks are never in it, and
// what is read of a number not in use is never taken, as only the header leads to a number.
// Returns the bytes of the block that arrived.
long readBlock(int k, char* out) {
    int handle = blocks.tempHandle;
    BlockNumber number = blocks.header[k];
    if (writeBehind.holds(handle, number)) {
        std::memcpy(out, writeBehind.block(number), BlockSize);
        return BlockSize;
    }
    int oldest = 0;
    for (int i = 0; i < ReadAheadRuns; i++) {
        if (readAhead[i].holds(handle, number)) {
            readAheadUsed[i] = ++readAheadClock;
            std::memcpy(out, readAhead[i].block(number), BlockSize);
            return BlockSize;
        }
        // An empty run is taken before any that holds blocks.
        if (readAhead[oldest].count > 0 &&
            (readAhead[i].count == 0 || readAheadUsed[i] < readAheadUsed[oldest]))
            oldest = i;
    }
    // A text block is never numbered 0 or 1; a header that says so is read as it says.
    if (number < 2) return host::readAt(handle, 2048L * number, out, BlockSize);
    BlockNumber stretch = std::max<BlockNumber>(2, number / RunBlocks * RunBlocks);
    int stretchEnd = number / RunBlocks * RunBlocks + RunBlocks;
    BlockNumber first = number;
    int last = number;
    for (int i = k + 1; i < std::min(k + 2 * RunBlocks, HeaderEntries) && blocks.header[i] != 0;
         i++) {
        BlockNumber listed = blocks.header[i];
        if (listed < stretch || listed >= stretchEnd) continue;
        first = std::min(first, listed);
        last = std::max(last, static_cast<int>(listed));
    }
    auto& ahead = readAhead[oldest];
    readAheadUsed[oldest] = ++readAheadClock;
    ahead.count = 0;
    long got = host::readAt(handle, 2048L * first, ahead.data.data(), 2048L * (last - first + 1));
    if (got < 2048L * (number - first + 1))
        return host::readAt(handle, 2048L * number, out, BlockSize);
    ahead.handle = handle;
    ahead.first = first;
    ahead.count = static_cast<int>(got / BlockSize);
    std::memcpy(out, ahead.block(number), BlockSize);
    return BlockSize;
}

// The end the temporary file open as knownHandle had when it was last looked at.
int knownHandle = -1;
long knownEnd = 0;

// Forgets the runs without writing: the text they belong to is given up (and the end of the
// file, which may be another one under the same handle now).
void forgetRuns() {
    knownHandle = -1;
    writeBehind.count = 0;
    for (auto& ahead : readAhead) ahead.count = 0;
}

} // namespace

char* lendWriteBehind() {
    writeWaitingBlocks();
    writeBehindLent = true;
    return writeBehind.data.data();
}

void giveBackWriteBehind() {
    writeBehindLent = false;
}

int blockTextLength(const char* data) {
    const void* nul = std::memchr(data, '\0', BlockSize - 1);
    return nul ? static_cast<int>(static_cast<const char*>(nul) - data) : BlockSize - 1;
}

long countLineFeeds(const char* p, int n) {
    long count = 0;
    int i = 0;
#if defined(__SSE2__)
    // Each compare gives -1 per line feed; the byte sums are gathered at most 255 rounds at a
    // time, before they can overflow.
    const __m128i feed = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        __m128i sums = _mm_setzero_si128();
        for (int rounds = 0; rounds < 255 && i + 16 <= n; rounds++, i += 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(chunk, feed));
        }
        __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4);
    }
#endif
    for (; i < n; i++) count += p[i] == '\n';
    return count;
}

int textBlockCount() {
    // The entries in use come first and rise; the first BeyondLastLine ends them.
    int low = 1, high = HeaderEntries;
    while (low < high) {
        int middle = (low + high) / 2;
        if (blocks.lastLine[middle] == BeyondLastLine)
            high = middle;
        else
            low = middle + 1;
    }
    return low - 1;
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

char* getBlock(uint16_t k) {
    if (k == 0) return reinterpret_cast<char*>(blocks.header.data());
    for (int i = 0; i < CacheSlots; i++) {
        if (blocks.slots[i].index == k) {
            makeMostRecent(i);
            return blocks.slots[i].data.data();
        }
    }
    int victim;
    do {
        victim = blocks.replaceNext;
        blocks.replaceNext = (blocks.replaceNext + 1) % CacheSlots;
    } while (victim == blocks.mostRecent || victim == blocks.usedBefore);
    CacheSlot& slot = blocks.slots[victim];
    flushBlock(slot);
    slot.index = k;
    if (k < HeaderEntries && blocks.header[k] != 0) {
        long got = readBlock(k, slot.data.data());
        if (got < BlockSize) {
            if (got < 0) got = 0;
            std::memset(slot.data.data() + got, 0, static_cast<size_t>(BlockSize - got));
            blocks.damaged = true;
            showError("Error reading back from tmp file!");
        }
    } else {
        slot.data.fill(0);
    }
    blocks.changeCounter++;
    slot.dirty = 0;
    makeMostRecent(victim);
    return slot.data.data();
}

void flushBlock(CacheSlot& slot) {
    if (slot.index != 0 && slot.data[0] == '\0') markBlockDirty(slot.data.data());
    if (slot.index == 0) return;
    if (blocks.header[slot.index] != 0 && !slot.dirty) return;
    int32_t offset = allocateBlock();
    writeBlockLater(static_cast<BlockNumber>(offset / BlockSize), slot.data.data());
    slot.dirty = 0;
    blocks.header[slot.index] = static_cast<BlockNumber>(offset / BlockSize);
}

char* lineStartInBlock(char* data, int k, LineNumber line) {
    char* p = data;
    LineNumber at = blocks.lastLine[k - 1] + 1;
    bool remembered = blocks.foundCounter == blocks.changeCounter && blocks.foundBlock == k &&
                      blocks.foundLine >= at;
    if (remembered && blocks.foundLine <= line) {
        p = data + blocks.foundOffset;
        at = blocks.foundLine;
    } else if (remembered && blocks.foundLine - line <= 4 && line >= at) {
        // A line just before the remembered one (a change looks at its last line, then its
        // first): its start is found back from there.
        char* q = data + blocks.foundOffset;
        for (LineNumber back = blocks.foundLine; back > line; back--) {
            // q is a line start after at, so a line feed comes just before it.
            void* feed =
                q - 1 > data ? memrchr(data, '\n', static_cast<size_t>(q - 1 - data)) : nullptr;
            q = feed ? static_cast<char*>(feed) + 1 : data;
        }
        rememberLineStart(k, line, static_cast<int>(q - data));
        return q;
    }
    char* end = data + BlockSize - 1;
    for (; at < line; at++) {
        char* feed = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!feed) return end;
        p = feed + 1;
    }
    rememberLineStart(k, line, static_cast<int>(p - data));
    return p;
}

void rememberLineStart(int k, LineNumber line, int offset) {
    blocks.foundCounter = blocks.changeCounter;
    blocks.foundBlock = k;
    blocks.foundLine = line;
    blocks.foundOffset = offset;
}

void markBlockRewritten(char* data) {
    blocks.foundBlock = 0;
    CacheSlot* slot = slotOf(data);
    if (slot && slot->index != 0) slot->dirty = 1;
}

void markBlockDirty(char* data) {
    CacheSlot* slot = slotOf(data);
    if (!slot || slot->index == 0 || blocks.lastLine[slot->index] == BeyondLastLine) {
        markBlockChanged(data, 0);
        return;
    }
    int k = slot->index;
    auto count = static_cast<LineNumber>(countLineFeeds(data, blockTextLength(data)));
    markBlockChanged(data, count - (blocks.lastLine[k] - blocks.lastLine[k - 1]));
}

void markBlockChanged(char* data, LineNumber difference) {
    blocks.foundBlock = 0;
    CacheSlot* slot = slotOf(data);
    if (!slot || slot->index == 0) return;
    int k = slot->index;
    if (blocks.lastLine[k] == BeyondLastLine) {
        emptySlot(*slot);
        return;
    }
    if (difference != 0) {
        blocks.lineCount += difference;
        int end = textBlockCount() + 1;
        for (int i = k; i < end; i++) blocks.lastLine[i] += difference;
    }
    if (data[0] != '\0') {
        slot->dirty = 1;
        return;
    }
    for (CacheSlot& s : blocks.slots)
        if (s.index >= k) s.index--;
    emptySlot(*slot);
    for (int i = k; i < HeaderEntries - 1; i++) {
        blocks.header[i] = blocks.header[i + 1];
        blocks.lastLine[i] = blocks.lastLine[i + 1];
    }
    blocks.header[HeaderEntries - 1] = 0;
    blocks.lastLine[HeaderEntries - 1] = BeyondLastLine;
}

char* insertBlock(uint16_t k) {
    // The change primitives check for room before they change anything, so k stays within the
    // header; should it not, the last entry is given up rather than memory past the header.
    if (k >= HeaderEntries) k = HeaderEntries - 1;
    blocks.foundBlock = 0; // the blocks from k on move up one
    for (int i = HeaderEntries - 1; i > k; i--) {
        blocks.header[i] = blocks.header[i - 1];
        blocks.lastLine[i] = blocks.lastLine[i - 1];
    }
    blocks.header[k] = 0;
    blocks.lastLine[k] = blocks.lastLine[k - 1];
    for (CacheSlot& s : blocks.slots)
        if (s.index >= k && s.index != 0) s.index++;
    return getBlock(k);
}

void flushBlocks() {
    for (CacheSlot& s : blocks.slots) flushBlock(s);
    writeWaitingBlocks();
}

void syncBlocks() {
    flushBlocks();
    if (options::state.sync) reopenTempFile();
}

void resetBlocks() {
    forgetRuns();
    for (CacheSlot& s : blocks.slots) emptySlot(s);
    blocks.header.fill(0);
    blocks.foundBlock = 0;
}

namespace {

// The blocks waiting in the write-behind run lie beyond the file's end: the end the file will
// have, in bytes, a whole number of blocks.
long tempFileEnd() {
    long length = host::handleLength(blocks.tempHandle);
    // The file always holds whole blocks; round up should a write have been cut short.
    if (length < 0) length = 0;
    if (writeBehind.count > 0 && writeBehind.handle == blocks.tempHandle)
        length = std::max(length, 2048L * (writeBehind.first + writeBehind.count));
    return (length + BlockSize - 1) / BlockSize * BlockSize;
}

// The lowest block number free in the map, its bit cleared; -1 when none is.
int takeFreeBlock() {
    for (int byte = 0; byte < FreeMapBlocks / 8; byte++) {
        if (byte % 8 == 0) {
            // Eight bytes of used blocks are passed over at once.
            uint64_t word;
            std::memcpy(&word, blocks.freeMap.data() + byte, sizeof word);
            if (word == 0) {
                byte += 7;
                continue;
            }
        }
        if (blocks.freeMap[byte] == 0) continue;
        for (int bit = 0; bit < 8; bit++) {
            if (blocks.freeMap[byte] & (1u << bit)) {
                blocks.freeMap[byte] = static_cast<uint8_t>(blocks.freeMap[byte] & ~(1u << bit));
                return byte * 8 + bit;
            }
        }
    }
    return -1;
}

// A block written at offset, past the file's end, fits the block numbers and the temporary
// folder (with room for the write-behind run still waiting).
bool roomToGrow(long offset) {
    if (offset / BlockSize >= FreeMapBlocks) return false;
    long long free = host::freeBytesOnHandle(blocks.tempHandle);
    return free < 0 || free >= 2 * LentBytes;
}

// The temporary file cannot grow: kept undo levels are given up, oldest first, until a block
// inside the file (before end) is free. False when none could be found that way.
bool giveUpLevelsForRoom(long end) {
    bool gaveUp = false;
    bool found = false;
    while (!found && dropOldestLevel()) {
        gaveUp = true;
        collectFreeBlocks();
        for (long n = 2; n < end / BlockSize && n < FreeMapBlocks && !found; n++)
            found = (blocks.freeMap[n / 8] >> (n % 8)) & 1;
    }
    if (gaveUp) showMessage("The temporary file is full: the oldest undo levels were given up");
    return found;
}

} // namespace

int32_t allocateBlock() {
    int number = takeFreeBlock();
    // Only kept undo levels can make room; without them the file grows as it must.
    if (!levelsToDrop())
        return number >= 0 ? number * BlockSize : static_cast<int32_t>(tempFileEnd());
    // The file never shrinks while it is open: a block below the end it had is inside it.
    long offset = static_cast<long>(number) * BlockSize;
    if (number >= 0 && knownHandle == blocks.tempHandle && offset < knownEnd)
        return static_cast<int32_t>(offset);
    long end = tempFileEnd();
    knownHandle = blocks.tempHandle;
    knownEnd = end;
    if (number < 0) offset = end;
    if (offset < end || roomToGrow(offset)) return static_cast<int32_t>(offset);
    if (number >= 0)
        blocks.freeMap[number / 8] =
            static_cast<uint8_t>(blocks.freeMap[number / 8] | (1u << (number % 8)));
    if (giveUpLevelsForRoom(end)) return allocateBlock();
    return static_cast<int32_t>(offset); // nothing left to give up: the write says what failed
}

namespace {

void markUsed(BlockNumber number) {
    blocks.freeMap[number / 8] =
        static_cast<uint8_t>(blocks.freeMap[number / 8] & ~(1u << (number % 8)));
}

bool headerOnDiskKnown() {
    return blocks.tempHandle >= 0 && blocks.headerOnDiskHandle == blocks.tempHandle;
}

// Marks the blocks that header entries 1.. list, read as 16-bit little-endian numbers from the
// bytes. A header lists far fewer blocks than it has entries: a run of 16 empty entries (32
// zero bytes) is passed over at once.
void markListedUsed(const unsigned char* bytes) {
    constexpr int Run = 16;
    static_assert(HeaderEntries % Run == 0);
    for (int first = 0; first < HeaderEntries; first += Run) {
        uint64_t words[Run / 4];
        std::memcpy(words, bytes + 2 * first, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
        for (int i = first == 0 ? 1 : first; i < first + Run; i++)
            markUsed(static_cast<BlockNumber>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
}

void markListedUsed(const HeaderBlock& header) {
    unsigned char bytes[BlockSize];
    encodeHeader(header, bytes);
    markListedUsed(bytes);
}

} // namespace

void collectFreeBlocks() {
    blocks.freeMap.fill(0xFF);
    markUsed(0);
    markUsed(1);
    markListedUsed(blocks.header);
    unsigned char fromDisk[BlockSize];
    const unsigned char* old = blocks.headerOnDisk.data();
    if (!headerOnDiskKnown()) {
        if (host::readAt(blocks.tempHandle, 0, fromDisk, BlockSize) < BlockSize) {
            showError("garbage() failed to read oldhdr??");
            blocks.freeMap.fill(0);
            return;
        }
        old = fromDisk;
    }
    markListedUsed(old);
    // Block 0 lists the text as it stands between change groups; the texts undo and redo go
    // to are kept apart.
    markListedUsed(blocks.undoHeader);
    markLevelBlocksUsed(blocks.freeMap.data());
    markCutBufferBlocksUsed(blocks.tempNumber, blocks.freeMap.data());
}

// Writes the in-memory header as block 0 unless it holds those bytes; false on a short write.
bool writeHeaderBlock() {
    return writeHeaderBlockOf(blocks.header);
}

bool writeHeaderBlockOf(const HeaderBlock& header) {
    writeWaitingBlocks();
    unsigned char out[BlockSize];
    encodeHeader(header, out);
    uint16_t marks = textstore::files.partialLoad || blocks.damaged ? TextNotWhole : 0;
    // What recovers a killed editor's text writes its lines with the text's own line ends.
    if (!options::state.textmode) marks |= LinesEndInLf;
    if (textIsAsItsFileHoldsIt()) marks |= TextUnchanged;
    out[0] = static_cast<unsigned char>(marks & 0xFF);
    out[1] = static_cast<unsigned char>(marks >> 8);
    // A change group begins by writing the header the one before it ended with, and undo's
    // own group writes it once more: a header block 0 already holds is not written again.
    if (headerOnDiskKnown() && std::memcmp(out, blocks.headerOnDisk.data(), BlockSize) == 0)
        return true;
    blocks.headerOnDiskHandle = -1; // a short write leaves block 0 unknown
    if (host::writeAt(blocks.tempHandle, 0, out, BlockSize) != BlockSize) return false;
    std::memcpy(blocks.headerOnDisk.data(), out, BlockSize);
    blocks.headerOnDiskHandle = blocks.tempHandle;
    return true;
}

void finishChangeGroup() {
    if (blocks.tempHandle < 0) return;
    // The blocks go first: a header on disk never lists a block that is not written yet.
    flushBlocks();
    keepTempFileNamed();
    if (!writeHeaderBlock()) showError("Trouble writing header to tmp file ");
}

namespace {

// Copies the whole temporary file from one handle to another; false on any failure.
bool copyTempFile(int from, int to) {
    long length = host::handleLength(from);
    if (length < 0) return false;
    static char buffer[32 * BlockSize];
    for (long at = 0; at < length;) {
        long got = host::readAt(from, at, buffer, sizeof buffer);
        if (got <= 0 || host::writeAt(to, at, buffer, got) != got) return false;
        at += got;
    }
    return true;
}

} // namespace

bool keepTempFileNamed() {
    // Blocks still waiting go to the file under the handle they were meant for, which may be
    // given up below.
    writeWaitingBlocks();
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
    blocks.tempHandle = handle;
    blocks.headerOnDiskHandle = -1; // the header is written afresh to the new file
    forgetRuns();
    showMessage("Temp file was removed; made it again: %s", blocks.tempName.data());
    prepareCrashHandoff();
    return true;
}

void createTempFile() {
    blocks.tempNumber++;
    tempFileName(blocks.tempNumber, blocks.tempName.data(),
                 static_cast<int>(blocks.tempName.size()));
    if (host::fileExists(blocks.tempName.data())) {
        exitOnFatalError("Temp file \"%s\" already exists?", blocks.tempName.data());
    }
    int handle = host::createBinaryFileExclusive(blocks.tempName.data());
    if (handle < 0) {
        exitOnFatalError("Can't create temp file... Does directory \"%s\" exist?",
                         options::state.directory.data());
    }
    forgetRuns(); // a run of another file could have the same handle
    blocks.tempHandle = handle;
    blocks.headerOnDiskHandle = -1; // likewise a header written to another file
    blocks.undoHeader.fill(0); // block numbers of the file before are nothing here
    writeHeaderBlock();
    char placeholder[BlockSize] = {};
    placeholder[1] = 0x7F;
    host::writeAt(blocks.tempHandle, BlockSize, placeholder, BlockSize);
    collectFreeBlocks();
    blocks.damaged = false;
    prepareCrashHandoff(); // the hand-off names this file from now on
}

void storeFileName(const char* name) {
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
    // The open handle is never given up for a failed open: it may be all that holds the text.
    bool named = keepTempFileNamed();
    int handle = host::openBinaryFile(blocks.tempName.data(), true);
    if (handle < 0) return;
    // keepTempFileNamed wrote the blocks waiting; the file comes back under another handle.
    forgetRuns();
    // Block 0 of the same file holds what was written to it; a name leading elsewhere does not.
    blocks.headerOnDiskHandle =
        named && blocks.headerOnDiskHandle == blocks.tempHandle ? handle : -1;
    host::closeHandle(blocks.tempHandle);
    blocks.tempHandle = handle;
}

bool readHeaderBlock(HeaderBlock& header) {
    unsigned char in[BlockSize] = {};
    long got = host::readAt(blocks.tempHandle, 0, in, BlockSize);
    for (int i = 0; i < HeaderEntries; i++)
        header[i] = static_cast<BlockNumber>(in[2 * i] | (in[2 * i + 1] << 8));
    return got == BlockSize;
}

int blockOfLine(LineNumber line) {
    // Look-ups mostly come line after line: the block found last is tried first.
    int hint = blocks.blockFound;
    if (hint >= 1 && hint < HeaderEntries - 1 && blocks.lastLine[hint - 1] < line &&
        line <= blocks.lastLine[hint])
        return hint;
    int low = 1, high = HeaderEntries - 1;
    while (low < high) {
        int middle = (low + high) / 2;
        if (blocks.lastLine[middle] >= line)
            high = middle;
        else
            low = middle + 1;
    }
    blocks.blockFound = low;
    return low;
}

namespace textstore {

void resetForTests() {
    releaseAllCutBuffers();
    forgetRuns();
    uint16_t number = blocks.tempNumber;
    blocks = startUpBlocks();
    blocks.tempNumber = number; // names of this run stay unique
    lines = LineState{};
    files = FileState{};
    cuts = CutState{};
    undoLevels = LevelState{};
    cursor = 0;
}

} // namespace textstore
