// Cut buffers: references to blocks of the current and earlier temporary files.
#pragma once

#include "textstore/position.h"

#include <cstdint>

struct CutBuffer {
    BlockNumber* blocks;  // allocated per cut
    int16_t blockCount;   // 0 = empty
    uint16_t startOffset;
    uint16_t endOffset;  // 0 = to the end of the last block's text
    uint16_t tempNumber;
    uint8_t lineMode;
};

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
