// Loading a file into the text store and writing it back.
#pragma once

#include "host/files.h"
#include "textstore/position.h"

#include <array>
#include <cstdint>

namespace textstore {

struct FileState {
    std::array<char, 4096> currentName;   // empty when the text has no file
    std::array<char, 4096> alternateName; // the text given up before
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
    // The text's own file as the text last read or wrote it (known: since the text took its
    // current name; exists: the file was there then), so that a write over a file another
    // program changed since is refused. `file` with a new name forgets it.
    struct DiskState {
        bool known;
        bool exists;
        uint64_t device;
        uint64_t inode;
        long size;
        int64_t seconds;
        long nanoseconds;
    } disk;
};

extern FileState files;

} // namespace textstore

int loadText(const char* name);
// overChangedFile: write even over a file changed on disk since it was read (the "!" of wq!
// and x!, which ends the text whatever the other refusals say).
bool writeText(const char* name, bool bang, bool overChangedFile = false);
// True, with the message shown, when the name leads to the text's own file and that file was
// changed on disk (its modification time, size or inode) since the text read or wrote it, and
// bang is clear. A file that is gone is not refused: writing it loses nothing.
bool refuseChangedOnDisk(const char* name, bool bang);
// Whether the name leads to the text's own file, as refuseChangedOnDisk sees it.
bool isTextsOwnFile(const char* name);
// After a write of the text's own file: remembers it as the write left it.
void rememberOwnFile(const host::FileStatus& status);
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
