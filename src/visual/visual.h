// Visual mode: the key table's vocabulary and the state the handlers share.
#pragma once

#include "textstore/position.h"

#include <array>
#include <cstdint>
#include <string>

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
    uint8_t argument; // low 4 bits ArgKind, high 4 bits the key-map context of a following char
    uint8_t zero;
#ifndef TAMZO_REDUCED
    uint16_t flags;
#else
    uint8_t flags; // no InSelection bit
#endif
    const char* description; // one line for the manual page; null on a row that rings the bell
};

// The desired column of "$": past any screen column of a line.
constexpr int DesiredColumnEnd = 2147483647;

namespace visual {

struct DotMemory {
    int key;
    int pendingOperator;
    int character;
    uint16_t count;
};

struct State {
    int dotRepeat;       // 1 while "." replays a command
    uint16_t extraFlags; // KeyFlags a handler adds to its own row's
    LineNumber uLine;    // 0 = none
    std::string uLineText; // the line as it was, whole
    int desiredColumn;
    Position selectionMark; // 0 = no selection
    int selectionKind;      // 0 characters, 1 lines
    int numberKey;          // the second key of "#", replayed by "."
};

extern State state;

// The loop's own memory: empty each time the loop is entered, so leaving visual mode forgets
// the "." command.
struct LoopState {
    long count;          // 0 = none typed
    int pendingOperator; // the operator key waiting for its movement; 0 = none
    Position start;      // where the pending operator was typed
    DotMemory dot;       // the last text-changing command, for "."
};

extern LoopState loop;

// The key table: one row per key code, indexed by the code.
constexpr int KeyTableSize = 128;
extern const std::array<VisualKeyEntry, KeyTableSize> keyTable;

// The key-map context a NextChar row reads its character in (0 = no maps).
int rowContext(const VisualKeyEntry& row);

// True while the "." command replays a command.
bool dotRepeating();
// Forgets the line remembered for the line-undo command (U).
void forgetULine();

// A change of the line from the column on, made after the change counter was counterBefore: the
// screen columns known before the column stay known.
void lineChangedFrom(LineNumber line, Column column, uint32_t counterBefore);

// Back to the start-up state (tests): no ULine, no dot memory, no selection.
void resetForTests();

} // namespace visual

void visualLoop();
Position moveCursor(Position cursor, Position destination, uint16_t flags);
// The screen column of the character at the position (a tab counts to its last column).
int visualColumn(Position position);
