// Lines, the three change primitives, change groups and undo.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

constexpr int MarkCount = 29;
constexpr int PreviousContextMark = 26;
constexpr int CutWorkMarkStart = 27; // the paste position
constexpr int CutWorkMarkEnd = 28;   // the end of an appended cut

namespace textstore {

struct LineState {
    std::array<char, 2048> lineBuffer;
    // Sequential-read memory of fetchLine.
    LineNumber nextLine;
    const char* nextText;
    uint32_t nextCounter;
    // Current-line cache of fetchCurrentLine.
    LineNumber currentLine;
    uint32_t currentCounter;
    const char* currentText;
    uint16_t currentLength;
    std::array<Position, MarkCount> marks;
    uint16_t textChanged;
    long reportCount;
    const char* reportLabel;
    int16_t changeDepth;
    std::array<LineNumber, 1024> savedLastLine;
    LineNumber savedLineCount;
    Position savedCursor;
    // Set when the last primitive refused its change (the text would not fit the store).
    bool refused;
};

extern LineState lines;

} // namespace textstore

extern Position cursor;

char* fetchLine(LineNumber line);

void fetchCurrentLine(LineNumber line);
void beginChange(bool forUndo);
void endChange();
void abortChange();
bool undoChange();
void deleteText(Position from, Position to);
void insertText(Position at, const char* text);
void changeText(Position from, Position to, const char* text);
