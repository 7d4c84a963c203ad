// The temporary file's layout: what the editor writes and what the crash hand-off's helper
// (tmzprsv) and tmzrec read back. This header depends on nothing of the editor, so that those
// two small programs can include it alone.
//
// The file is a row of DiskBlockSize-byte blocks, block k at byte DiskBlockSize * k. Every
// number in it is little-endian.
//
//   0   the root block: which text the file holds, as the last finished change group left it.
//         0  8 bytes  RootMagic "TMZTEXT2"
//         8  u32      DiskBlockSize
//        12  u32      the HeaderMark bits (below)
//        16  u64      the block of the top index block (0: the text is empty)
//        24  u32      the depth: the levels of index blocks from the top one down to the text
//                     blocks (1: the top index block lists text blocks)
//        28  u32      0
//        32  u64      the text's bytes (every line with its line feed)
//        40  u64      the text's line feeds (its number of lines)
//        48  u64      a count that grows with every root block written
//        56  u64      Fnv1a64 of bytes 0..55
//   1   the name block: the edited file's full name, NUL padded (first two bytes NUL, 0x7F: the
//       name was given up).
//   2+  index blocks, text blocks, cut-buffer blocks and free blocks, in any order.
//
// An index block:
//         0  4 bytes  IndexMagic "TMZI"
//         4  u16      its level: 1 lists text blocks, n > 1 lists index blocks of level n - 1
//         6  u16      the number of entries, 1..IndexEntries
//         8  u64      Fnv1a64 of the entries' bytes
//        16  entries of 24 bytes each: u64 block, u64 bytes, u64 line feeds beneath the entry
//
// A text block holds the bytes its entry counts, from its start; what follows is undefined. The
// text is the text blocks' bytes in the order the index lists them: a line may begin in one
// block and end in a later one. Every line, the last one too, ends in a line feed.
//
// The editor never writes over a block that the root block on disk leads to: a change writes its
// blocks to free ones, then the root block, so that a crash at any moment leaves on disk the text
// as the last finished change group left it.
#pragma once

#include <cstdint>
#include <cstring>

namespace layout {

constexpr int DiskBlockSize = 4096;
constexpr char RootMagic[8] = {'T', 'M', 'Z', 'T', 'E', 'X', 'T', '2'};
constexpr char IndexMagic[4] = {'T', 'M', 'Z', 'I'};
constexpr int IndexHeaderBytes = 16;
constexpr int IndexEntryBytes = 24;
// The most entries an index block holds (the editor keeps at most this many per node).
constexpr int IndexEntries = 128;
static_assert(IndexHeaderBytes + IndexEntries * IndexEntryBytes <= DiskBlockSize);
// The deepest index a root block may name: a reader refuses more (a damaged file).
constexpr int MaxDepth = 16;

// Bits of the root block's HeaderMark field.
enum HeaderMark : uint32_t {
    // The text is not whole (loaded in part, or a block was lost): it must never be written
    // back over its file.
    TextNotWhole = 0x0001,
    // The text's lines end in LF alone on disk (not CR LF): tmzrec writes them back so.
    LinesEndInLf = 0x0002,
    // The text is what its file held when it was loaded or last written (as far as the editor
    // knows): a leftover that is not whole holds nothing its file lacks, and is removed.
    TextUnchanged = 0x0004,
};

inline uint64_t fnv1a64(const unsigned char* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

inline uint64_t getU64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | p[i];
    return v;
}
inline uint32_t getU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t getU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void putU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

struct Root {
    uint32_t marks;
    uint64_t top; // 0: empty text
    uint32_t depth;
    uint64_t bytes;
    uint64_t feeds;
    uint64_t serial;
};

inline void encodeRoot(const Root& r, unsigned char* out /* DiskBlockSize bytes */) {
    std::memset(out, 0, DiskBlockSize);
    std::memcpy(out, RootMagic, 8);
    putU32(out + 8, DiskBlockSize);
    putU32(out + 12, r.marks);
    putU64(out + 16, r.top);
    putU32(out + 24, r.depth);
    putU64(out + 32, r.bytes);
    putU64(out + 40, r.feeds);
    putU64(out + 48, r.serial);
    putU64(out + 56, fnv1a64(out, 56));
}

// False when the bytes are not a root block this layout wrote whole.
inline bool decodeRoot(const unsigned char* in, Root& r) {
    if (std::memcmp(in, RootMagic, 8) != 0 || getU32(in + 8) != DiskBlockSize) return false;
    if (getU64(in + 56) != fnv1a64(in, 56)) return false;
    r.marks = getU32(in + 12);
    r.top = getU64(in + 16);
    r.depth = getU32(in + 24);
    r.bytes = getU64(in + 32);
    r.feeds = getU64(in + 40);
    r.serial = getU64(in + 48);
    if (r.depth > MaxDepth || (r.top != 0 && r.depth == 0) || (r.top == 0 && r.bytes != 0))
        return false;
    return true;
}

struct IndexEntry {
    uint64_t block;
    uint64_t bytes;
    uint64_t feeds;
};

// Writes an index block of the given level from count entries.
inline void encodeIndex(int level, const IndexEntry* entries, int count,
                        unsigned char* out /* DiskBlockSize bytes */) {
    std::memset(out, 0, DiskBlockSize);
    std::memcpy(out, IndexMagic, 4);
    putU16(out + 4, static_cast<uint16_t>(level));
    putU16(out + 6, static_cast<uint16_t>(count));
    unsigned char* e = out + IndexHeaderBytes;
    for (int i = 0; i < count; i++, e += IndexEntryBytes) {
        putU64(e, entries[i].block);
        putU64(e + 8, entries[i].bytes);
        putU64(e + 16, entries[i].feeds);
    }
    putU64(out + 8, fnv1a64(out + IndexHeaderBytes, static_cast<size_t>(count) * IndexEntryBytes));
}

// Reads an index block that should be of the given level; its entry count (0: not one).
inline int decodeIndex(const unsigned char* in, int level, IndexEntry* entries /* IndexEntries */) {
    if (std::memcmp(in, IndexMagic, 4) != 0 || getU16(in + 4) != level) return 0;
    int count = getU16(in + 6);
    if (count < 1 || count > IndexEntries) return 0;
    if (getU64(in + 8) !=
        fnv1a64(in + IndexHeaderBytes, static_cast<size_t>(count) * IndexEntryBytes))
        return 0;
    const unsigned char* e = in + IndexHeaderBytes;
    for (int i = 0; i < count; i++, e += IndexEntryBytes) {
        entries[i].block = getU64(e);
        entries[i].bytes = getU64(e + 8);
        entries[i].feeds = getU64(e + 16);
        if (level == 1 && entries[i].bytes > static_cast<uint64_t>(DiskBlockSize)) return 0;
    }
    return count;
}

} // namespace layout
