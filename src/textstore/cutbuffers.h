// Cut buffers: references to blocks of the current and earlier temporary files.
#pragma once

#include "textstore/blocks.h"
#include "textstore/position.h"

#include <array>
#include <memory>
#include <string>
#include <cstdint>

struct CutBuffer {
    // The cut: a version of the text it was cut from, in that text's temporary file, which the
    // buffer keeps while it holds the cut.
    std::shared_ptr<textstore::TempFile> file;
    textstore::Version cut;
    // A numbered cut of one line made by a deletion line after line is kept as its text: a
    // global command that deletes line after line then keeps no version for the cuts that the
    // later ones push out of the numbered buffers.
    std::string text;
    bool held = false; // false: empty
    uint8_t lineMode = 0;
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
};

extern CutState cuts;

} // namespace textstore

// Whole-line cuts made one line at a time into the numbered buffers, as deleting line after
// line with no buffer named makes them, kept without a cutText call each: the texts go into a
// ring allocated before anything changes, and only the last of them stay in the buffers.
struct LineCuts {
    std::array<std::string, NumberedBuffers> ring; // cut i is in ring[i % NumberedBuffers]
    long count;                                    // the cuts made
};
// False (nothing held) when a buffer is named for the next cut, a repeat of the last command
// runs, or the ring's memory is not there: such cuts go through cutText.
bool beginLineCuts(LineCuts& cuts);
// One more cut: the line's text with its line feed (length bytes).
void addLineCut(LineCuts& cuts, const char* text, long length);
// The numbered buffers now hold what count cuts made one after another leave in them.
void finishLineCuts(LineCuts& cuts);

void selectCutBuffer(int name);
void cutText(Position from, Position to);
Position pasteText(Position at, bool after, bool returnEnd);
// The text of the named buffer a..z into destination (size bytes, NUL ended) when it fits;
// returns its length (size or more when it does not fit, 0 when empty, -1 for another name).
long cutBufferText(int name, char* destination, long size);
// The whole text a buffer holds.
std::string cutBufferContents(const CutBuffer& buffer);
void freeCutBuffer(CutBuffer& buffer);
void releaseNumberedCutBuffers();
void releaseAllCutBuffers();
