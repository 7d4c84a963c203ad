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
    // The file the text was loaded from, by its device and inode (sourceKnown: the file
    // existed), so that another name for it is known too.
    bool sourceKnown;
    uint64_t sourceDevice;
    uint64_t sourceInode;
    // The text holds only the first part of a file too large for the store: it may never be
    // written over that file, not even with "!".
    bool partialLoad;
    // `textmode` as the start-up files left it (startupKnown: taken): the line ends of a new
    // file and of one without any line end.
    bool startupKnown;
    uint8_t startupTextmode;
};

extern FileState files;

// Runs the command text of a modeline (set by the ex command language).
extern void (*modelineHook)(char* text, int length);

} // namespace textstore

int loadText(const char* name);
bool writeText(const char* name, bool bang);
// True, with the message shown, when the text lost a block in the temporary file: such a
// text is written nowhere.
bool refuseDamagedText();
// Whether the open file reads as one of CR LF line ends, by the rule loading applies: every
// line end is CR LF; a file without a line end reads as the text does. Leaves the file at its
// start.
bool fileReadsAsCrLf(int handle);
// True, with the message shown, when writing the text under this name would put a text that
// loading changed, or cut short, over the file it came from.
bool refuseOverSource(const char* name, bool bang);
bool abandonText(bool bang);
bool endText(bool bang);
// Runs the modelines among the lines first..last when the `modelines` option is on.
void checkModelines(LineNumber first, LineNumber last);
