// Loading a file into the text store and writing it back.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

namespace textstore {

struct FileState {
    std::array<char, 2048> currentName;   // empty when the text has no file
    std::array<char, 2048> alternateName; // the text given up before
    LineNumber alternateLine;
    // The text holds only the first part of a file too large for the store: it may never be
    // written over that file (known by its device and inode), not even with "!".
    bool partialLoad;
    uint64_t partialDevice;
    uint64_t partialInode;
};

extern FileState files;

} // namespace textstore

int loadText(const char* name);
bool writeText(const char* name, bool bang);
// True, with the message shown, when the text lost a block in the temporary file: such a
// text is written nowhere.
bool refuseDamagedText();
bool abandonText(bool bang);
bool endText(bool bang);
// Runs the modelines among the lines first..last when the `modelines` option is on.
void checkModelines(LineNumber first, LineNumber last);
