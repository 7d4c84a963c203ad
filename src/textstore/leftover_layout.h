// Reading a temporary file that an editor handed off or left behind, in either layout an editor
// of Tamzo has written:
//   - the tree of layout.h: block 0 a root block that begins with RootMagic;
//   - the layout before it: 2048-byte blocks, block 0 1024 little-endian 16-bit entries (entry 0
//     the HeaderMark bits, entries 1.. the text blocks in text order, 0 ending the list), block 1
//     the name, each text block whole lines up to its first NUL.
// A block 0 that does not begin with RootMagic is read as the layout before: its entry 0 never
// holds those bytes (the marks are small numbers). A block 0 of zeros lists no text in either.
// One whose marks hold bits no editor writes is neither (a root whose magic was damaged, say).
//
// Like layout.h this depends on nothing of the editor: the preserve helper, tmzrec and the
// editor's start-up each read leftovers through it, with their own way of reading a file.
// It never holds a text whole: walkText reads it block by block into the caller's space.
#pragma once

#include "textstore/layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace leftover {

constexpr int OldBlockSize = 2048;
constexpr int OldHeaderEntries = 1024;
// The HeaderMark bits an editor writes; a block 0 with any other is damaged.
constexpr uint32_t KnownMarks = layout::TextNotWhole | layout::LinesEndInLf | layout::TextUnchanged;
// The most bytes a name block holds in either layout.
constexpr int LongestNameBlock = layout::DiskBlockSize;

// Reads size bytes at offset into out: the bytes read, fewer only where the file ends; -1 (errno
// set) when the reading fails.
using ReadAt = long (*)(void* file, uint64_t offset, void* out, size_t size);

enum class Layout { Old, Tree };

// What block 0 and the name block of a leftover say.
struct Leftover {
    Layout layout;
    // Block 0 is no block 0 of either layout written whole (a root of a wrong checksum or
    // fields, marks of bits no editor writes): nothing it leads to can be trusted.
    bool damaged;
    // Block 0 leads to a text: the layout before lists at least one block (it lists none until
    // the first change group after loading finishes: the file itself holds that text); a tree
    // root that is not damaged leads to one, empty when its top is 0.
    bool listsText;
    uint32_t marks; // the HeaderMark bits
    layout::Root root;
    uint16_t oldHeader[OldHeaderEntries];
    // The edited file's full name, NUL-ended; empty while the text loads or when it was given up.
    char name[LongestNameBlock + 1];
};

// Reads block 0 and the name block; false when either is not there whole (or cannot be read).
inline bool readLeftover(ReadAt read, void* file, Leftover& out) {
    unsigned char block[layout::DiskBlockSize];
    std::memset(&out.root, 0, sizeof out.root);
    std::memset(out.oldHeader, 0, sizeof out.oldHeader);
    out.damaged = false;
    out.listsText = false;
    out.marks = 0;
    out.name[0] = '\0';
    long got = read(file, 0, block, sizeof block);
    if (got < OldBlockSize) return false;
    size_t blockSize = OldBlockSize;
    if (std::memcmp(block, layout::RootMagic, sizeof layout::RootMagic) == 0) {
        if (got < layout::DiskBlockSize) return false;
        out.layout = Layout::Tree;
        blockSize = layout::DiskBlockSize;
        out.damaged = !layout::decodeRoot(block, out.root) ||
                      (out.root.top == 0 && out.root.feeds != 0) ||
                      out.root.feeds > out.root.bytes || (out.root.top != 0 && out.root.top < 2);
        out.listsText = !out.damaged;
        out.marks = out.damaged ? 0 : out.root.marks;
    } else {
        out.layout = Layout::Old;
        for (int k = 0; k < OldHeaderEntries; ++k) out.oldHeader[k] = layout::getU16(block + 2 * k);
        out.marks = out.oldHeader[0];
        out.damaged = (out.marks & ~KnownMarks) != 0;
        out.listsText = !out.damaged && out.oldHeader[1] != 0;
    }
    if (read(file, blockSize, block, blockSize) != static_cast<long>(blockSize)) return false;
    size_t length = strnlen(reinterpret_cast<const char*>(block), blockSize);
    std::memcpy(out.name, block, length);
    out.name[length] = '\0';
    return true;
}

// A leftover that holds nothing its user lacks: a text given up, one that never finished
// loading, one never changed since it was loaded, or one loaded only in part and never changed
// (its file holds it all). A damaged one is not judged: it is kept.
inline bool holdsNothing(const Leftover& l) {
    if (l.damaged) return false;
    bool partOfItsFile = (l.marks & layout::TextNotWhole) && (l.marks & layout::TextUnchanged);
    return l.name[0] == '\0' || !l.listsText || partOfItsFile;
}

// How a walk of the text ended.
enum class Walk {
    Whole,      // every byte was given to the sink
    Damaged,    // the file does not hold the text its block 0 names (why says how)
    ReadFailed, // the file could not be read (errno)
    Refused,    // the sink refused the bytes (errno as the sink left it)
};

// Takes the next bytes of the text; false stops the walk.
using Sink = bool (*)(void* sink, const char* bytes, size_t n);

// The room a walk needs, made by the caller (static in the helpers): the entries of one index
// block per level, one block, and the text blocks of one bottom index block read in one go.
struct WalkSpace {
    layout::IndexEntry entries[layout::MaxDepth][layout::IndexEntries];
    unsigned char block[layout::DiskBlockSize];
    char run[layout::IndexEntries * layout::DiskBlockSize];
};

namespace detail {

struct Walker {
    ReadAt read;
    void* file;
    uint64_t fileSize;
    uint64_t blocksLeft; // a sound tree lists no block twice, so no more blocks than the file has
    WalkSpace* space;
    Sink sink;
    void* sinkState;
    char lastByte;
    const char* why;
};

inline Walk damaged(Walker& w, const char* why) {
    w.why = why;
    return Walk::Damaged;
}

// True when bytes bytes of block number lie within the file.
inline bool inFile(const Walker& w, uint64_t number, uint64_t bytes) {
    return bytes <= w.fileSize && number >= 2 &&
           number <= (w.fileSize - bytes) / layout::DiskBlockSize;
}

inline uint64_t feedsIn(const char* p, size_t n) {
    uint64_t feeds = 0;
    const char* end = p + n;
    while (const void* at = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
        ++feeds;
        p = static_cast<const char*>(at) + 1;
    }
    return feeds;
}

// The text blocks that the bottom index block's count entries list, read in runs of blocks
// that follow each other in the file.
inline Walk walkTextBlocks(Walker& w, const layout::IndexEntry* entries, int count) {
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && entries[last + 1].block == entries[last].block + 1) ++last;
        for (int k = first; k <= last; ++k) {
            if (w.blocksLeft == 0) return damaged(w, "its index lists more blocks than it holds");
            --w.blocksLeft;
            if (!inFile(w, entries[k].block, entries[k].bytes))
                return damaged(w, "its index lists a text block past the end of the file");
        }
        size_t span = static_cast<size_t>(last - first) * layout::DiskBlockSize +
                      static_cast<size_t>(entries[last].bytes);
        long got = w.read(w.file, entries[first].block * layout::DiskBlockSize, w.space->run, span);
        if (got < 0) return Walk::ReadFailed;
        if (static_cast<size_t>(got) != span)
            return damaged(w, "a text block is cut off by the end of the file");
        for (int k = first; k <= last; ++k) {
            const char* bytes =
                w.space->run + static_cast<size_t>(k - first) * layout::DiskBlockSize;
            size_t n = static_cast<size_t>(entries[k].bytes);
            if (feedsIn(bytes, n) != entries[k].feeds)
                return damaged(w, "a text block holds another number of lines than its index says");
            if (n == 0) continue;
            w.lastByte = bytes[n - 1];
            if (w.sink && !w.sink(w.sinkState, bytes, n)) return Walk::Refused;
        }
        first = last + 1;
    }
    return Walk::Whole;
}

// The index block number of the level, whose entry above it counts bytes and feeds.
inline Walk walkIndex(Walker& w, uint64_t number, int level, uint64_t bytes, uint64_t feeds) {
    if (w.blocksLeft == 0) return damaged(w, "its index lists more blocks than it holds");
    --w.blocksLeft;
    if (!inFile(w, number, layout::DiskBlockSize))
        return damaged(w, "its index lists an index block past the end of the file");
    long got =
        w.read(w.file, number * layout::DiskBlockSize, w.space->block, layout::DiskBlockSize);
    if (got < 0) return Walk::ReadFailed;
    if (got != layout::DiskBlockSize)
        return damaged(w, "an index block is cut off by the end of the file");
    layout::IndexEntry* entries = w.space->entries[level - 1];
    int count = layout::decodeIndex(w.space->block, level, entries);
    if (count == 0) return damaged(w, "an index block has a wrong checksum or level");
    uint64_t sumBytes = 0, sumFeeds = 0;
    for (int k = 0; k < count; ++k) {
        if (entries[k].feeds > entries[k].bytes || entries[k].bytes > UINT64_MAX - sumBytes)
            return damaged(w, "the counts of its index do not add up");
        sumBytes += entries[k].bytes;
        sumFeeds += entries[k].feeds;
    }
    if (sumBytes != bytes || sumFeeds != feeds)
        return damaged(w, "the counts of its index do not add up");
    if (level == 1) return walkTextBlocks(w, entries, count);
    for (int k = 0; k < count; ++k) {
        Walk result = walkIndex(w, entries[k].block, level - 1, entries[k].bytes, entries[k].feeds);
        if (result != Walk::Whole) return result;
    }
    return Walk::Whole;
}

} // namespace detail

// Gives the text that the leftover's block 0 names to sink (null: only checks it), in text
// order, a block's bytes at a time, checking every index block and count on the way. fileSize
// is the size of the file read. On Walk::Damaged, *why (when why is not null) says what is wrong.
inline Walk walkText(const Leftover& l, ReadAt read, void* file, uint64_t fileSize,
                     WalkSpace& space, Sink sink, void* sinkState, const char** why) {
    detail::Walker w{read,      file, fileSize, fileSize / layout::DiskBlockSize, &space, sink,
                     sinkState, '\n', nullptr};
    Walk result = Walk::Whole;
    if (l.damaged) {
        result = detail::damaged(w, "its block 0 is damaged");
    } else if (l.layout == Layout::Old) {
        char* block = space.run;
        for (int k = 1; k < OldHeaderEntries && l.oldHeader[k] != 0; ++k) {
            long got = read(file, static_cast<uint64_t>(l.oldHeader[k]) * OldBlockSize, block,
                            OldBlockSize);
            if (got < 0) return Walk::ReadFailed;
            if (got != OldBlockSize) {
                result = detail::damaged(w, "its header lists a block past the end of the file");
                break;
            }
            size_t n = strnlen(block, OldBlockSize - 1);
            if (sink && n > 0 && !sink(sinkState, block, n)) return Walk::Refused;
        }
    } else if (l.root.bytes > fileSize) {
        result = detail::damaged(w, "its root block counts more bytes than the file holds");
    } else if (l.root.top != 0) {
        result = detail::walkIndex(w, l.root.top, static_cast<int>(l.root.depth), l.root.bytes,
                                   l.root.feeds);
        if (result == Walk::Whole && w.lastByte != '\n')
            result = detail::damaged(w, "its text does not end in a line feed");
    }
    if (why) *why = w.why;
    return result;
}

} // namespace leftover

// For the editor (leftover_layout.cpp, through the host layer): reads the block 0 and name
// block of the temporary file at path; false when it cannot be opened or they are not whole.
bool readLeftoverFile(const char* path, leftover::Leftover& out);
