// Pasted text: read from the terminal piece by piece and put into the text as it comes, so that
// a paste costs what reading a file of the same text costs and never has to be held whole.
#include "visual/paste.h"

#include "screen/keys.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Where the next pasted byte goes, and what has been done to the bytes so far.
struct PasteState {
    LineNumber line;
    Column column;
    bool hadNuls;
};

} // namespace

Position putPaste(Position at) {
    static std::array<char, 65535> raw;
    // The piece ends with a NUL.
    static std::array<char, 65536> piece;
    const LineNumber line = lineOf(at);
    const Column column = std::min<Column>(columnOf(at), lineLength(line));
    const Position start = makePosition(line, column);
    // Lines of any length go in whole.
    PasteState state{line, column, false};
    bool refused = false;
    beginChange(false);
    for (;;) {
        int count = readPastedText(raw.data(), static_cast<int>(raw.size()));
        if (count <= 0) break;
        if (refused) continue; // the rest is read and dropped
        PasteState before = state;
        std::memcpy(piece.data(), raw.data(), static_cast<size_t>(count));
        char* text = piece.data();
        // A line holds no NUL.
        for (char* nul = text; (nul = static_cast<char*>(
                                    std::memchr(nul, '\0', static_cast<size_t>(text + count - nul))));) {
            *nul = static_cast<char>(0x80);
            state.hadNuls = true;
        }
        // Where the piece ends: after its last line feed, or further on the same line.
        for (const char* p = text; (p = static_cast<const char*>(
                                        std::memchr(p, '\n', static_cast<size_t>(text + count - p))));
             p++) {
            state.line++;
            state.column = -(p + 1 - text);
        }
        state.column += count;
        piece[static_cast<size_t>(count)] = '\0';
        insertText(makePosition(before.line, before.column), piece.data());
        if (textstore::lines.refused) {
            state = before;
            refused = true;
        }
    }
    const Position end = makePosition(state.line, state.column);
    // Text the store cannot hold: none of the paste stays, not a part cut anywhere.
    if (refused && end > start) deleteText(start, end);
    endChange();
    if (refused || end == start) return NoPosition;
    textstore::lines.reportCount = state.line - line;
    textstore::lines.reportLabel = "added";
    if (state.hadNuls) showMessage("NULs were converted to 0x80");
    return end;
}

void dropPaste() {
    std::array<char, 256> raw;
    while (readPastedText(raw.data(), static_cast<int>(raw.size())) > 0) {
    }
}
