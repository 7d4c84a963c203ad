// The temporary file of 2048-byte blocks and its five-slot cache.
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
};

constexpr int HeaderEntries = 1024;
constexpr int CacheSlots = 5;
constexpr int FreeMapBlocks = 4096;

using HeaderBlock = std::array<BlockNumber, HeaderEntries>;

struct CacheSlot {
    std::array<char, BlockSize> data;
    uint16_t index;  // logical index of the block held; 0 = empty
    uint16_t dirty;
};

namespace textstore {

struct BlockState {
    HeaderBlock header;
    std::array<LineNumber, HeaderEntries> lastLine;  // LastLineTable
    LineNumber lineCount;
    std::array<CacheSlot, CacheSlots> slots;
    int replaceNext;  // slot to consider next for replacement
    int mostRecent;   // -1 = none
    int usedBefore;   // -1 = none
    std::array<uint8_t, FreeMapBlocks / 8> freeMap;
    uint32_t changeCounter;
    int tempHandle;  // -1 when no temporary file is open
    std::array<char, 2048> tempName;
    uint16_t tempNumber;
    uint16_t textFlags;
};

extern BlockState blocks;

}  // namespace textstore

char* getBlock(uint16_t k);
void markBlockDirty(char* data);
void flushBlock(CacheSlot& slot);
char* insertBlock(uint16_t k);
void syncBlocks();
void resetBlocks();
int32_t allocateBlock();
void collectFreeBlocks();
void createTempFile();
void storeFileName(const char* name);
void reopenTempFile();
// Builds the name of the temporary file with the given number into out (size bytes).
void tempFileName(uint16_t number, char* out, int size);
