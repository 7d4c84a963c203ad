// Line access: copying one line out of its block, and the current-line cache.
#include "textstore/lines.h"

#include "textstore/blocks.h"
#include "textstore/callbacks.h"

#include <cstring>

namespace textstore {

LineState lines = {};

} // namespace textstore

Position cursor = 0;

using textstore::blocks;
using textstore::lines;

const char* peekLine(LineNumber line, int& length) {
    const char* text;
    int k = 0;
    if (lines.nextLine == line && lines.nextCounter == blocks.changeCounter && line != 0) {
        text = lines.nextText;
        k = blockOfLine(line);
    } else {
        k = blockOfLine(line);
        text = lineStartInBlock(getBlock(static_cast<uint16_t>(k)), k, line);
    }
    // The line ends at its line feed, or at the NUL that ends the block's text (a block's
    // last byte is always NUL).
    length = static_cast<int>(strchrnul(text, '\n') - text);
    if (length > BlockSize - 1) length = BlockSize - 1;
    if (line < blocks.lastLine[k]) {
        lines.nextLine = line + 1;
        lines.nextText = text + length + 1;
        lines.nextCounter = blocks.changeCounter;
    } else {
        lines.nextLine = 0;
    }
    return text;
}

char* fetchLine(LineNumber line) {
    int length;
    const char* text = peekLine(line, length);
    char* out = lines.lineBuffer.data();
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    lines.fetchedLength = length;
    lines.currentCounter = 0;
    return out;
}

void fetchCurrentLine(LineNumber line) {
    if (lines.currentLine == line && lines.currentCounter == blocks.changeCounter &&
        lines.currentCounter != 0)
        return;
    char* text = fetchLine(line);
    lines.currentText = text;
    lines.currentLength = static_cast<uint16_t>(std::strlen(text));
    lines.currentLine = line;
    lines.currentCounter = blocks.changeCounter;
}

void redrawRange(LineNumber first, LineNumber oldLast, LineNumber newLast) {
    if (textstore::callbacks.changedLines) textstore::callbacks.changedLines(first, oldLast, newLast);
}
