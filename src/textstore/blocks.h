// The temporary file of 2048-byte blocks and its five-slot cache.
//
// Layout of the file, block k at byte 2048 * k:
//   0  the header: entries 1..1023 (16-bit little-endian) list the text's blocks in text order,
//      as the last finished outermost change group left the text (while a group runs, as the
//      text stood before it), 0 ending the list; entry 0 holds the HeaderMark bits. The crash
//      hand-off's helper and tmzrec read the text from here. The headers undo and redo go to
//      are kept in memory (the undo levels, levels.h).
//   1  the NameBlock: the edited file's full name, NUL padded (NUL, 0x7F: given up).
//   2+ text blocks: whole lines up to the first NUL.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

enum TextFlagBits : uint16_t {
    ReadOnly = 0x0002,
    HadNuls = 0x0004,
    Modified = 0x0008,
    NoFile = 0x0010,
    AddedNewlines = 0x0020,
    HadBackspaces = 0x0040,
    Undoable = 0x0080,
    NotEdited = 0x0100,
    // The file's last line had no line end: the text is written back without one.
    NoLastLineEnd = 0x0200,
    // The text came from an empty or missing file and nobody has changed it: its one empty
    // line stands for no text at all and is written as nothing.
    EmptyText = 0x0400,
};
// The flags of a load that had to change the file's bytes.
constexpr uint16_t ChangedOnLoading = HadNuls | AddedNewlines;

constexpr int HeaderEntries = 1024;

// Entry 0 of block 0 on disk (always 0 in memory): bits about the text it lists.
enum HeaderMark : uint16_t {
    // The text is not whole (loaded in part, or a block was lost): it must never be written
    // back over its file.
    TextNotWhole = 0x0001,
    // The text's lines end in LF alone on disk (not CR LF): tmzrec writes them back so.
    LinesEndInLf = 0x0002,
    // The text is what its file held when it was loaded or last written (as far as the editor
    // knows): a leftover that is not whole holds nothing its file lacks, and is removed.
    TextUnchanged = 0x0004,
};
constexpr int CacheSlots = 5;
// One bit for every number a block can have: a block anywhere in the file is found again.
constexpr int FreeMapBlocks = 65536;
// The free map has a bit for every block number there is, so no number falls outside it.
static_assert(FreeMapBlocks == 1 << (8 * sizeof(BlockNumber)));

using HeaderBlock = std::array<BlockNumber, HeaderEntries>;

struct CacheSlot {
    std::array<char, BlockSize> data;
    uint16_t index; // logical index of the block held; 0 = empty
    uint16_t dirty;
};

namespace textstore {

struct BlockState {
    HeaderBlock header;
    // The header as the last outermost change group began (the undo levels keep the texts
    // undo and redo bring back).
    HeaderBlock undoHeader;
    std::array<LineNumber, HeaderEntries> lastLine; // LastLineTable
    LineNumber lineCount;
    std::array<CacheSlot, CacheSlots> slots;
    int replaceNext; // slot to consider next for replacement
    int mostRecent;  // -1 = none
    int usedBefore;  // -1 = none
    std::array<uint8_t, FreeMapBlocks / 8> freeMap;
    uint32_t changeCounter;
    int tempHandle; // -1 when no temporary file is open
    std::array<char, 2048> tempName;
    uint16_t tempNumber;
    // Block 0 as last written to the file open as headerOnDiskHandle (-1: not known): a header
    // that encodes the same is not written again, and the free-block collection takes the
    // blocks block 0 lists from here instead of reading it back.
    std::array<unsigned char, BlockSize> headerOnDisk;
    int headerOnDiskHandle;
    uint16_t textFlags;
    // A block could not be written to the temporary file or read back from it: the store no
    // longer holds the whole text, so it is written nowhere and not handed off.
    bool damaged;
    // Where the line looked up last starts in its block: line foundLine at foundOffset in
    // block foundBlock (0: nothing remembered), while changeCounter is still foundCounter.
    // Lines further down the same block are looked for from there. Every rewrite of a block
    // forgets it.
    int blockFound; // the block blockOfLine found last (a hint, checked before it is used)
    uint32_t foundCounter;
    int foundBlock;
    LineNumber foundLine;
    int foundOffset;
};

extern BlockState blocks;

} // namespace textstore

char* getBlock(uint16_t k);
void markBlockDirty(char* data);
// markBlockDirty for a block whose line count changed by a known difference: its lines are not
// counted again.
void markBlockChanged(char* data, LineNumber difference);
// For a block whose text changed with no line feed added or removed: marks it dirty without
// counting its lines again.
void markBlockRewritten(char* data);
void flushBlock(CacheSlot& slot);
// The memory of the write-behind run (LentBytes), lent to a writer of the whole text as its
// output buffer: the blocks waiting in it are written first, and until it is given back each
// block flushed goes to the file at once.
constexpr long LentBytes = 256 * 1024 + 2 * BlockSize;
char* lendWriteBehind();
void giveBackWriteBehind();
// The first byte of line in data, the text of block k, which holds it (the end of the block's
// room when the block holds fewer lines).
char* lineStartInBlock(char* data, int k, LineNumber line);
// After a rewrite of block k that moved no line start up to line's: the line still starts
// at offset.
void rememberLineStart(int k, LineNumber line, int offset);
char* insertBlock(uint16_t k);
// Writes every dirty cached block to the temporary file.
void flushBlocks();
// flushBlocks, then with the `sync` option the temporary file is closed and opened again: once
// per command (the undo point), never once per line of a command.
void syncBlocks();
void resetBlocks();
int32_t allocateBlock();
void collectFreeBlocks();
void createTempFile();
void storeFileName(const char* name);
void reopenTempFile();
// Builds the name of the temporary file with the given number into out (size bytes).
void tempFileName(uint16_t number, char* out, int size);

constexpr int MaxTextBlocks = HeaderEntries - 1; // header entries 1..1023
constexpr int MaxLineLength = BlockSize - 2;     // a line and its newline fill one block's text

// The number of text blocks in use (header entries before the first empty one).
int textBlockCount();
// Writes the in-memory header as block 0 (little-endian entries, entry 0 holding the
// HeaderMark bits), unless block 0 is known to hold those bytes already; false on a short
// write.
bool writeHeaderBlock();
// The same for another header (a text that differs from the store's only in blocks written
// for block 0 alone).
bool writeHeaderBlockOf(const HeaderBlock& header);
// The end of an outermost change group: writes the dirty blocks out and then the header as
// block 0, so that block 0 always lists the text as the last finished change group left it
// (what the crash hand-off and tmzrec get back). The `sync` option's reopen is not done here.
void finishChangeGroup();
// A cleaner of the temporary folder may delete the temporary file while it is open: the
// handle still holds every block, so a new file is made under the name from it. Says so;
// true when the name then leads to the open file.
bool keepTempFileNamed();
// Reads block 0 into header; false on a short read (header then holds what arrived).
bool readHeaderBlock(HeaderBlock& header);
// The logical block holding the line: the first whose LastLineTable entry reaches it.
int blockOfLine(LineNumber line);
// Bytes of text in a block's data (up to the first NUL, at most 2047).
int blockTextLength(const char* data);
// The line feeds among the n bytes from p.
long countLineFeeds(const char* p, int n);

namespace textstore {

// Puts the whole text store (blocks, lines, files, cut buffers) back to its start-up state;
// closes the temporary file and deletes every temporary file of the run. For tests.
void resetForTests();

} // namespace textstore
