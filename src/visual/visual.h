// Visual mode: the key table's vocabulary and the state the handlers share.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>

enum ArgKind : uint8_t {
    ArgNone = 0,
    ArgCursor = 1,
    ArgNextChar = 2,
    ArgOperator = 3,
    ArgToEndOfLine = 4,
    ArgZero = 5,
    ArgDigit = 6,
    ArgTextLine = 7,
    ArgKeyword = 8,
};

enum KeyFlags : uint16_t {
    Motion = 0x0001,
    AfterOperator = 0x0002,
    FrontOfLine = 0x0004,
    Inclusive = 0x0008,
    LineMode = 0x0010,
    KeepColumn = 0x0020,
    SetContextMark = 0x0040,
    ChangesText = 0x0080,
    InSelection = 0x0100,
};

// Handler calling conventions, one per argument kind. Every handler returns a Position,
// 0 meaning failure or no movement.
using NoArgHandler = Position (*)();
using CursorHandler = Position (*)(Position cursor, long count, int key, int pendingOperator);
using NextCharHandler = Position (*)(Position cursor, long count, int character);
using TextLineHandler = Position (*)(Position cursor, char* text);
using KeywordHandler = Position (*)(const char* word, Position at, long count);
using OperatorHandler = Position (*)(Position from, Position to);

union VisualHandler {
    NoArgHandler none;
    CursorHandler cursor;
    NextCharHandler nextChar;
    TextLineHandler textLine;
    KeywordHandler keyword;
    OperatorHandler op;
};

struct VisualKeyEntry {
    VisualHandler handler;
    uint8_t argument;  // low 4 bits ArgKind, high 4 bits the key-map context of a following char
    uint8_t zero;
#ifndef TAMZO_REDUCED
    uint16_t flags;
#else
    uint8_t flags;  // no InSelection bit
#endif
};

constexpr int DesiredColumnEnd = 16384;

namespace visual {

struct DotMemory {
    int key;
    int pendingOperator;
    int character;
    uint16_t count;
};

struct State {
    int dotRepeat;        // 1 while "." replays a command
    uint16_t extraFlags;  // KeyFlags a handler adds to its own row's
    LineNumber uLine;     // 0 = none
    std::array<char, 2048> uLineText;
    int desiredColumn;
    Position selectionMark;  // 0 = no selection
    int selectionKind;       // 0 characters, 1 lines
};

extern State state;

}  // namespace visual

void visualLoop();
Position moveCursor(Position cursor, Position destination, uint16_t flags);
