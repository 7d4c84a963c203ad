// The temporary file that holds the text: its blocks (a copy-on-write tree, tree.h; the layout on
// disk in layout.h), the text as it stands, and the file's name and life.
//
//   0   the root block: the text as the last finished outermost change group left it (while a
//       group runs, as the text stood before it). The crash hand-off's helper and tmzrec read
//       the text from here. The texts undo and redo go to are kept as versions in memory (the
//       undo levels, levels.h), sharing their blocks with the text.
//   1   the name block: the edited file's full name, NUL padded (NUL, 0x7F: given up).
//   2+  index and text blocks.
#pragma once

#include "textstore/layout.h"
#include "textstore/position.h"
#include "textstore/tree.h"

#include <array>
#include <cstdint>
#include <memory>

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

using layout::LinesEndInLf;
using layout::TextNotWhole;
using layout::TextUnchanged;

constexpr int BlockSize = layout::DiskBlockSize;

namespace textstore {

// One temporary file and the blocks in it. It is deleted when the last holder lets it go: the
// text loaded into it, or a cut buffer that keeps a cut of that text.
struct TempFile {
    Store store;
    std::array<char, 4200> name{};
    uint16_t number = 0;
    int handle = -1;
    ~TempFile();
};

struct BlockState {
    std::shared_ptr<TempFile> file; // null when no temporary file is open
    Version text;                   // the text as it stands
    Version groupStart;             // the text as the outermost change group began
    LineNumber lineCount;           // text's lines
    uint32_t changeCounter;         // grows with every change of the text or its cache
    int tempHandle;                 // file's handle; -1 when no temporary file is open
    std::array<char, 4200> tempName;
    uint16_t tempNumber;
    uint16_t textFlags;
    // A block could not be written to the temporary file or read back from it: the store no
    // longer holds the whole text, so it is written nowhere and not handed off.
    bool damaged;
};

extern BlockState blocks;

// The store of the temporary file the text is in (valid while one is open).
inline Store& store() { return blocks.file->store; }

} // namespace textstore

// Writes every changed cached block to the temporary file.
void flushBlocks();
// flushBlocks, then with the `sync` option the temporary file is closed and opened again: once
// per command (the undo point), never once per line of a command.
void syncBlocks();
// Forgets the text (no lines), keeping the temporary file.
void resetBlocks();
void createTempFile();
void storeFileName(const char* name);
void reopenTempFile();
// Builds the name of the temporary file with the given number into out (size bytes).
void tempFileName(uint16_t number, char* out, int size);
// The HeaderMark bits of the root block for the text as it stands.
uint32_t textMarks();
// Writes the root block for the text (or another version of it), unless the one on disk names
// it with the same marks already; false when the write failed.
bool writeRootBlock();
bool writeRootBlockOf(const textstore::Version& text);
// The end of an outermost change group: writes the changed blocks and then the root block, so
// that block 0 always names the text as the last finished change group left it (what the crash
// hand-off and tmzrec get back). The `sync` option's reopen is not done here.
void finishChangeGroup();
// A cleaner of the temporary folder may delete the temporary file while it is open: the
// handle still holds every block, so a new file is made under the name from it. Says so;
// true when the name then leads to the open file.
bool keepTempFileNamed();
// After a change of blocks.text: the line count and the change counter follow it.
void textChanged();
// Gives up undo levels to make room in the temporary folder (the store calls it when full).
bool giveUpLevelsForRoom();
// The line feeds among the n bytes from p.
long countLineFeeds(const char* p, long n);

namespace textstore {

// Puts the whole text store (blocks, lines, files, cut buffers) back to its start-up state;
// closes the temporary file and deletes every temporary file of the run. For tests.
void resetForTests();

} // namespace textstore
