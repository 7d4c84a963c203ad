// Keeping an open change group's text: text entry leaves its group open from the first key to
// Escape (undo takes the whole entry back as one step), yet what has been typed must survive a
// crash. keepOpenChange writes it to the temporary file as a finished group would, and leaves the
// group, the undo point and the store's blocks as they were.
#include "host/files.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <cstring>

using textstore::blocks;
using textstore::lines;

namespace {

// Writes a copy of block k without the bytes from..to of its text to a fresh block, which only
// block 0 lists, and names it in header; false (header unchanged) when it cannot be written.
bool writeBlockWithout(HeaderBlock& header, int k, int from, int to) {
    const char* data = getBlock(static_cast<uint16_t>(k));
    int used = blockTextLength(data);
    if (from < 0 || from >= to || to > used || used - (to - from) == 0) return false;
    char copy[BlockSize] = {};
    std::memcpy(copy, data, static_cast<size_t>(from));
    std::memcpy(copy + from, data + to, static_cast<size_t>(used - to));
    int32_t offset = allocateBlock();
    if (host::writeAt(blocks.tempHandle, offset, copy, BlockSize) != BlockSize) return false;
    header[k] = static_cast<BlockNumber>(offset / BlockSize);
    return true;
}

} // namespace

void keepOpenChange(Position from, Position to) {
    if (blocks.tempHandle < 0 || lines.changeDepth == 0) return;
    // The blocks go first: block 0 never lists a block that is not written yet.
    flushBlocks();
    keepTempFileNamed();
    HeaderBlock kept = blocks.header;
    if (from < to) {
        int k = blockOfLine(lineOf(from));
        if (k == blockOfLine(lineOf(to))) {
            char* data = getBlock(static_cast<uint16_t>(k));
            auto offsetOf = [&](Position p) {
                return static_cast<int>(lineStartInBlock(data, k, lineOf(p)) - data) +
                       storeColumn(p);
            };
            int a = offsetOf(from);
            int b = offsetOf(to);
            writeBlockWithout(kept, k, a, b);
        }
    }
    if (!writeHeaderBlockOf(kept)) return;
    // Blocks written since the group began that neither block 0 nor the store lists any longer
    // (earlier keeps of this entry) are free again: a long entry does not grow the file.
    collectFreeBlocks();
}
