// The operators and editing commands of visual mode: the handlers that change text or act on
// the editor as a whole without being movements. Each has the handler form of its row's
// argument kind (visual/visual.h) and returns the new cursor, or 0 when it failed.
#pragma once

#include "visual/visual.h"

// Operators, called with the ordered range (from <= to).
Position deleteOperator(Position from, Position to);          // d, D
Position yankOperator(Position from, Position to);            // y, Y
Position shiftLeftOperator(Position from, Position to);       // <
Position shiftRightOperator(Position from, Position to);      // >
Position filterOperator(Position from, Position to);          // !
Position reformatOperator(Position from, Position to);        // =
Position substituteAgainOperator(Position from, Position to); // &
Position operatorMenu(Position from, Position to);            // backslash

// Single-key editing commands.
Position deleteCharacters(Position cursor, long count, int key, int pendingOperator);       // x
Position deleteCharactersBefore(Position cursor, long count, int key, int pendingOperator); // X
Position replaceCharacters(Position cursor, long count, int character);                     // r
Position switchCase(Position cursor, long count, int key, int pendingOperator);             // ~
Position joinLines(Position cursor, long count, int key, int pendingOperator);              // J
Position putCutBuffer(Position cursor, long count, int key, int pendingOperator);           // p, P
Position undoCommand(Position cursor, long count, int key, int pendingOperator);            // u, ^R
Position restoreLine(Position cursor, long count, int key, int pendingOperator);            // U
Position changeNumber(const char* word, Position at, long count);                           // #

// Commands that hand work to other subsystems.
Position runExLine(Position cursor, char* text);                                   // :
Position enterExMode();                                                            // Q
Position showFileStatus();                                                         // ^G
Position redrawScreen();                                                           // ^L
Position suspendCommand();                                                         // ^Z
Position editAlternate(Position cursor, long count, int key, int pendingOperator); // ^^
Position lookUpTag(const char* word, Position at, long count);                     // ^]
Position popTagPlace(Position at, long count, int key, int pendingOperator);       // ^T
Position nextError(Position cursor, long count, int key, int pendingOperator);     // *
Position executeCutBuffer(Position cursor, long count, int name);                  // @
Position chooseCutBuffer(Position cursor, long count, int name);                   // "
Position setMark(Position cursor, long count, int name);                           // m
Position writeAndQuit(Position cursor, long count, int character);                 // Z
Position runKeywordProgram(const char* word, Position at, long count);             // K

// The selection keys of the full configuration (visual/selections.cpp).
Position selectionKey(Position cursor, long count, int key, int pendingOperator); // v, V

// The 130-byte command line of "K": keywordprg, a blank and the word quoted for the shell.
// False when it does not fit (the command is then refused).
bool buildKeywordCommand(const char* program, const char* word, char* out, int size);
constexpr int KeywordCommandSize = 130;
