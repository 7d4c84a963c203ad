// Cut buffers: references to blocks of the current and earlier temporary files.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

struct CutBuffer {
    BlockNumber* blocks; // allocated per cut
    // A numbered cut that lies in one block is kept as its text (allocated per cut, ended by
    // a NUL; blocks is then null): a global command that deletes line after line then writes
    // no block for the cuts that the later ones push out of the numbered buffers.
    char* text;
    int16_t blockCount; // 0 = empty
    uint16_t startOffset;
    uint16_t endOffset; // 0 = to the end of the last block's text
    uint16_t tempNumber;
    uint8_t lineMode;
};

constexpr int NumberedBuffers = 9; // "1".."9"
constexpr int NamedBuffers = 27;   // a..z, then "."
constexpr int DotBuffer = 26;      // the index of "." among the named buffers

namespace textstore {

struct CutState {
    std::array<CutBuffer, NumberedBuffers> numbered;
    std::array<CutBuffer, NamedBuffers> named;
    int selected;                        // the name for the next cut or paste; 0 = none
    int remembered;                      // the name of the last cut or paste, for the "." repeat
    std::array<char, BlockSize> scratch; // the scratch block: valid until its next use
};

extern CutState cuts;

} // namespace textstore

// Whole-line cuts made one line at a time into the numbered buffers, as deleting line after
// line with no buffer named makes them, kept without a cutText call each: the texts go into a
// ring allocated before anything changes, and only the last of them stay in the buffers.
struct LineCuts {
    std::array<char*, NumberedBuffers> ring; // cut i is in ring[i % NumberedBuffers]
    long count;                              // the cuts made
};
// False (nothing held) when a buffer is named for the next cut, a repeat of the last command
// runs, or the ring's memory is not there: such cuts go through cutText.
bool beginLineCuts(LineCuts& cuts);
// One more cut: the line's text with its line feed (length bytes, less than a block).
void addLineCut(LineCuts& cuts, const char* text, int length);
// The numbered buffers now hold what count cuts made one after another leave in them.
void finishLineCuts(LineCuts& cuts);

void selectCutBuffer(int name);
void cutText(Position from, Position to);
Position pasteText(Position at, bool after, bool returnEnd);
int16_t cutBufferText(int name, char* destination, int size);
void readCutBlock(CutBuffer& buffer, int index);
void freeCutBuffer(CutBuffer& buffer);
void deleteTempFileIfUnused(uint16_t tempNumber);
void releaseNumberedCutBuffers();
void releaseAllCutBuffers();
// The blocks of every buffer held in the given temporary file, for the free-block collection.
void markCutBufferBlocksUsed(uint16_t tempNumber, uint8_t* freeMap);
