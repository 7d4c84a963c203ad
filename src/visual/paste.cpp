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
    int column;
    int limit; // the longest a pasted line may grow: the rest of the line follows its last one
    bool brokeLines;
    bool hadNuls;
};

} // namespace

Position putPaste(Position at) {
    static std::array<char, 65535> raw;
    // The piece ends with a NUL.
    static std::array<char, 65536> piece;
    const LineNumber line = lineOf(at);
    const int length = static_cast<int>(std::strlen(fetchLine(line)));
    const int column = static_cast<int>(std::min<Column>(columnOf(at), length));
    const Position start = makePosition(line, column);
    // Lines of any length go in whole.
    int limit = INT32_MAX;
    PasteState state{line, column, limit, false, false};
    bool refused = false;
    beginChange(false);
    for (;;) {
        int count = readPastedText(raw.data(), static_cast<int>(raw.size()));
        if (count <= 0) break;
        if (refused) continue; // the rest is read and dropped
        PasteState before = state;
        int n = 0;
        const char* text = raw.data();
        for (int i = 0; i < count;) {
            const void* feed = std::memchr(text + i, '\n', static_cast<size_t>(count - i));
            const int end = feed ? static_cast<int>(static_cast<const char*>(feed) - text) : count;
            // The bytes up to the line feed, in pieces that fit the line.
            while (i < end) {
                if (state.column >= state.limit) {
                    piece[static_cast<size_t>(n++)] = '\n';
                    state.line++;
                    state.column = 0;
                    state.brokeLines = true;
                }
                int take = std::min(end - i, state.limit - state.column);
                char* out = piece.data() + n;
                std::memcpy(out, text + i, static_cast<size_t>(take));
                // A line holds no NUL.
                for (char* nul = out; (nul = static_cast<char*>(std::memchr(
                                           nul, '\0', static_cast<size_t>(out + take - nul))));) {
                    *nul = static_cast<char>(0x80);
                    state.hadNuls = true;
                }
                n += take;
                state.column += take;
                i += take;
            }
            if (feed) {
                piece[static_cast<size_t>(n++)] = '\n';
                state.line++;
                state.column = 0;
                i++;
            }
        }
        piece[static_cast<size_t>(n)] = '\0';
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
    if (state.brokeLines) showMessage("Newlines were added to break up long lines");
    if (state.hadNuls) showMessage("NULs were converted to 0x80");
    return end;
}

void dropPaste() {
    std::array<char, 256> raw;
    while (readPastedText(raw.data(), static_cast<int>(raw.size())) > 0) {
    }
}
