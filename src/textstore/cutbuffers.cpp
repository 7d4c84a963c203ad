// Cut buffers: a cut records which blocks of the temporary file hold the text, never the text.
#include "textstore/cutbuffers.h"

#include "host/characters.h"
#include "host/files.h"
#include "host/report.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace textstore {

CutState cuts = {};

} // namespace textstore

using textstore::blocks;
using textstore::cuts;
using textstore::lines;

namespace {

bool repeating() {
    return textstore::callbacks.dotRepeating && textstore::callbacks.dotRepeating();
}

bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

// The byte offset of a position inside block k, which holds its line.
int offsetInBlock(char* data, int k, Position p) {
    const char* start = lineStartInBlock(data, k, lineOf(p));
    if (start == data + BlockSize - 1) return BlockSize - 1;
    return static_cast<int>(start - data) + columnOf(p);
}

// Makes room for n fresh cuts in front of the numbered buffers: the last n are let go, the rest
// move down n, and the first n are left empty.
void shiftNumberedBuffers(int n) {
    for (int i = NumberedBuffers - n; i < NumberedBuffers; i++) freeCutBuffer(cuts.numbered[i]);
    for (int i = NumberedBuffers - 1; i >= n; i--) cuts.numbered[i] = cuts.numbered[i - n];
    for (int i = 0; i < n; i++) cuts.numbered[i] = CutBuffer{};
}

} // namespace

bool beginLineCuts(LineCuts& line) {
    line = LineCuts{};
    if (cuts.selected != 0 || repeating()) return false;
    for (char*& text : line.ring) {
        text = new (std::nothrow) char[BlockSize];
        if (!text) {
            for (char* t : line.ring) delete[] t;
            line.ring = {};
            return false;
        }
    }
    return true;
}

void addLineCut(LineCuts& line, const char* text, int length) {
    if (length > BlockSize - 1) length = BlockSize - 1;
    char* to = line.ring[static_cast<size_t>(line.count % NumberedBuffers)];
    std::memcpy(to, text, static_cast<size_t>(length));
    to[length] = '\0';
    line.count++;
}

void finishLineCuts(LineCuts& line) {
    int fresh = static_cast<int>(std::min<long>(line.count, NumberedBuffers));
    if (fresh > 0) cuts.remembered = 0; // what cutText records for a cut into no named buffer
    shiftNumberedBuffers(fresh);
    for (int i = 0; i < fresh; i++) {
        // Buffer 1 holds the last cut, buffer 2 the one before it, and so on.
        long cut = line.count - 1 - i;
        char*& text = line.ring[static_cast<size_t>(cut % NumberedBuffers)];
        CutBuffer& buffer = cuts.numbered[i];
        buffer.text = text;
        buffer.blockCount = 1;
        buffer.lineMode = 1;
        text = nullptr;
    }
    for (char*& text : line.ring) {
        delete[] text;
        text = nullptr;
    }
    line.count = 0;
}

void selectCutBuffer(int name) {
    cuts.selected = name;
}

void cutText(Position from, Position to) {
    bool lineMode = columnOf(from) == 0 && columnOf(to) == 0;
    int name = cuts.selected;
    if (repeating() && name == 0)
        name = cuts.remembered;
    else if (!repeating() && name != '.')
        cuts.remembered = name;

    CutBuffer* buffer;
    bool appended = false;
    Position pastedEnd = 0;
    if (name == 0) {
        shiftNumberedBuffers(1);
        buffer = &cuts.numbered[0];
    } else if (isLower(name) || name == '.') {
        buffer = &cuts.named[name == '.' ? DotBuffer : name - 'a'];
        freeCutBuffer(*buffer);
    } else if (isUpper(name)) {
        buffer = &cuts.named[name - 'A'];
        if (buffer->blockCount > 0) {
            if (!lineMode && buffer->lineMode) {
                Position original = from;
                from = lineStart(from);
                if (!(columnOf(to) == 0 && to != original)) to = lineStart(to) + BlockSize;
                lineMode = true;
            }
            lines.marks[CutWorkMarkEnd] = to;
            beginChange(false);
            cuts.selected = name - 'A' + 'a';
            Position end = pasteText(from, false, true);
            cuts.remembered = name;
            if (end == 0) {
                endChange();
                return;
            }
            appended = true;
            pastedEnd = end + 1;
            to = lines.marks[CutWorkMarkEnd];
        }
        freeCutBuffer(*buffer);
    } else {
        showError("Invalid cut buffer name: \"%c", name);
        cuts.selected = 0;
        cuts.remembered = 0;
        return;
    }
    cuts.selected = 0;
    buffer->tempNumber = blocks.tempNumber;
    buffer->lineMode = lineMode ? 1 : 0;
    if (columnOf(from) == 0 && columnOf(to) == 0) {
        lines.reportCount = lineOf(to) - lineOf(from);
        lines.reportLabel = "yanked";
    }
    int k1 = blockOfLine(lineOf(from));
    char* first = getBlock(static_cast<uint16_t>(k1));
    int startOffset = offsetInBlock(first, k1, from);
    int k2 = k1;
    while (k2 < HeaderEntries - 1 && blocks.lastLine[k2] < lineOf(to)) k2++;
    int endOffset = 0;
    if (lineOf(to) <= blocks.lineCount)
        endOffset = offsetInBlock(getBlock(static_cast<uint16_t>(k2)), k2, to);
    int count = k2 - k1 + (endOffset > 0 ? 1 : 0);
    if (count == 1 && name == 0) {
        // The text is copied out of the cached block, which need not be written for it.
        first = getBlock(static_cast<uint16_t>(k1));
        int end = endOffset > 0 ? endOffset : blockTextLength(first);
        int length = end > startOffset ? end - startOffset : 0;
        buffer->text = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (buffer->text) {
            std::memcpy(buffer->text, first + startOffset, static_cast<size_t>(length));
            buffer->text[length] = '\0';
            buffer->tempNumber = 0;
            buffer->startOffset = 0;
            buffer->endOffset = 0;
            buffer->blockCount = 1;
            return;
        }
    }
    // The cut refers to the blocks as they are in the temporary file.
    flushBlocks();
    buffer->startOffset = static_cast<uint16_t>(startOffset);
    buffer->endOffset = static_cast<uint16_t>(endOffset);
    if (count > 0) {
        buffer->blocks = new (std::nothrow) BlockNumber[static_cast<size_t>(count)];
        if (!buffer->blocks) {
            showError("Not enough memory to keep the cut text");
            count = 0;
        } else {
            for (int i = 0; i < count; i++) buffer->blocks[i] = blocks.header[k1 + i];
        }
    }
    buffer->blockCount = static_cast<int16_t>(count);
    if (appended) {
        long report = lines.reportCount;
        deleteText(from, pastedEnd);
        lines.reportCount = report;
        lines.reportLabel = "yanked";
        endChange();
    }
}

Position pasteText(Position at, bool after, bool returnEnd) {
    int name = cuts.selected;
    if (repeating() && name == 0) {
        if (cuts.remembered >= '1' && cuts.remembered <= '8') cuts.remembered++;
        name = cuts.remembered;
    } else if (!repeating() && name != '.') {
        cuts.remembered = name;
    }
    CutBuffer* buffer;
    if (isLower(name))
        buffer = &cuts.named[name - 'a'];
    else if (isUpper(name))
        buffer = &cuts.named[name - 'A'];
    else if (name >= '1' && name <= '9')
        buffer = &cuts.numbered[name - '1'];
    else if (name == '.')
        buffer = &cuts.named[DotBuffer];
    else if (name == 0)
        buffer = &cuts.numbered[0];
    else {
        showError("Invalid cut buffer name: \"%c", name);
        cuts.selected = 0;
        return 0;
    }
    if (buffer->blockCount <= 0) {
        if (name)
            showError("Cut buffer \"%c is empty", name);
        else
            showError("Cut buffer is empty");
        cuts.selected = 0;
        return 0;
    }
    cuts.selected = 0;
    if (buffer->lineMode) {
        at = lineStart(at);
        if (after) at += BlockSize;
    } else if (after) {
        bool emptyLine =
            lineOf(at) >= 1 && lineOf(at) <= blocks.lineCount && fetchLine(lineOf(at))[0] == '\0';
        // After the whole character at the cursor, its combining marks too.
        if (!(columnOf(at) == 0 && emptyLine))
            at = lineStart(at) +
                 characters::next(fetchLine(lineOf(at)), columnOf(at), options::utf8Text());
    }
    lines.marks[CutWorkMarkStart] = at;
    beginChange(false);
    int count = buffer->blockCount;
    bool refused = false;
    char* text = cuts.scratch.data();
    for (int i = count - 1; i >= 0 && !refused; i--) {
        readCutBlock(*buffer, i);
        if (i == count - 1 && buffer->endOffset > 0) text[buffer->endOffset] = '\0';
        insertText(at, i == 0 ? text + buffer->startOffset : text);
        refused = lines.refused;
    }
    if (refused && lines.marks[CutWorkMarkStart] > at) {
        // The text did not fit: what was pasted already is taken out again.
        deleteText(at, lines.marks[CutWorkMarkStart]);
        lines.refused = true;
    }
    endChange();
    if (refused) return 0;
    lines.reportCount = lineOf(lines.marks[CutWorkMarkStart]) - lineOf(at);
    lines.reportLabel = "pasted";
    return returnEnd ? lines.marks[CutWorkMarkStart] - 1 : at;
}

int16_t cutBufferText(int name, char* destination, int size) {
    if (!isLower(name)) return -1;
    CutBuffer& buffer = cuts.named[name - 'a'];
    if (buffer.blockCount <= 0) return 0;
    if (buffer.blockCount > 1) return static_cast<int16_t>(size);
    readCutBlock(buffer, 0);
    char* text = cuts.scratch.data();
    int length = buffer.endOffset > 0 ? buffer.endOffset - buffer.startOffset
                                      : blockTextLength(text) - buffer.startOffset;
    if (length < 0) length = 0;
    if (length >= size) return static_cast<int16_t>(length);
    std::memmove(text, text + buffer.startOffset, static_cast<size_t>(length));
    text[length] = '\0';
    if (destination != text) std::memcpy(destination, text, static_cast<size_t>(length) + 1);
    return static_cast<int16_t>(length);
}

void readCutBlock(CutBuffer& buffer, int index) {
    char* scratch = cuts.scratch.data();
    if (buffer.text) {
        std::memset(scratch, 0, BlockSize);
        std::memcpy(scratch, buffer.text, std::strlen(buffer.text));
        return;
    }
    int handle = blocks.tempHandle;
    bool own = buffer.tempNumber != blocks.tempNumber || handle < 0;
    if (own) {
        char name[BlockSize];
        tempFileName(buffer.tempNumber, name, sizeof name);
        handle = host::openBinaryFile(name, false);
    }
    long got =
        handle >= 0 ? host::readAt(handle, 2048L * buffer.blocks[index], scratch, BlockSize) : -1;
    if (own && handle >= 0) host::closeHandle(handle);
    if (got < BlockSize) {
        if (got < 0) got = 0;
        std::memset(scratch + got, 0, static_cast<size_t>(BlockSize - got));
        showError("Error reading back from tmp file for pasting!");
    }
    scratch[BlockSize - 1] = '\0';
}

void freeCutBuffer(CutBuffer& buffer) {
    if (buffer.blockCount <= 0) return;
    uint16_t number = buffer.tempNumber;
    bool inFile = buffer.text == nullptr; // a cut kept as its text holds no temporary file
    buffer.blockCount = 0;
    delete[] buffer.blocks;
    buffer.blocks = nullptr;
    delete[] buffer.text;
    buffer.text = nullptr;
    if (inFile) deleteTempFileIfUnused(number);
}

void deleteTempFileIfUnused(uint16_t tempNumber) {
    if (blocks.tempHandle >= 0 && tempNumber == blocks.tempNumber) return;
    for (int i = NamedBuffers - 1; i >= 0; i--)
        if (cuts.named[i].blockCount > 0 && cuts.named[i].tempNumber == tempNumber) return;
    for (const CutBuffer& b : cuts.numbered)
        if (b.blockCount > 0 && b.tempNumber == tempNumber) return;
    char name[BlockSize];
    tempFileName(tempNumber, name, sizeof name);
    host::removeFile(name);
}

void releaseNumberedCutBuffers() {
    storeFileName(nullptr);
    host::closeHandle(blocks.tempHandle);
    blocks.tempHandle = -1;
    blocks.headerOnDiskHandle = -1;
    for (CutBuffer& b : cuts.numbered) freeCutBuffer(b);
    deleteTempFileIfUnused(blocks.tempNumber);
}

void releaseAllCutBuffers() {
    releaseNumberedCutBuffers();
    for (CutBuffer& b : cuts.named) freeCutBuffer(b);
    deleteTempFileIfUnused(blocks.tempNumber);
}

void markCutBufferBlocksUsed(uint16_t tempNumber, uint8_t* freeMap) {
    auto mark = [&](const CutBuffer& b) {
        if (b.blockCount <= 0 || b.text || b.tempNumber != tempNumber) return;
        for (int i = 0; i < b.blockCount; i++) {
            BlockNumber n = b.blocks[i];
            freeMap[n / 8] = static_cast<uint8_t>(freeMap[n / 8] & ~(1u << (n % 8)));
        }
    };
    for (const CutBuffer& b : cuts.numbered) mark(b);
    for (const CutBuffer& b : cuts.named) mark(b);
}
