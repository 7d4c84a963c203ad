// Loading a file into the text store and writing it back.
#pragma once

#include "textstore/position.h"

#include <array>

namespace textstore {

struct FileState {
    std::array<char, 2048> currentName;    // empty when the text has no file
    std::array<char, 2048> alternateName;  // the text given up before
    LineNumber alternateLine;
};

extern FileState files;

}  // namespace textstore

int loadText(const char* name);
bool writeText(const char* name, bool bang);
bool abandonText(bool bang);
bool endText(bool bang);
