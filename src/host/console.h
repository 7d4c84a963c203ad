// The console as the editor sees it: characters out, keys in.
#pragma once

#include "host/terminal_modes.h" // every user of the console also sets or restores its modes

#include <array>
#include <cstdint>

void putChar(int c);
void putString(const char* s);
// Direct video: a "?" in reverse video where the text holds a byte that starts no character.
void putPlaceholder();
void flushOutput();
int flushIfLarge();
// Leaves the screen state, restores the console and exits with the status.
[[noreturn]] void exitWithTerminalRestored(int status);
// Reads up to room bytes of keys; timeout in tenths of a second (0 = wait). 0 on timeout,
// -1 at the end of keyboard input. A signal other than SIGWINCH (the keyboard interrupt) ends
// the wait with 0 as well; the caller looks at the interrupt flag. Pending output is flushed
// first.
int readKeys(char* buffer, int room, int timeoutTenths);
uint32_t clockHundredths();
void sleepMilliseconds(int ms);

// The end-of-input result of readKeys: the caller ends the editor with exit status 1.
constexpr int EndOfKeyboardInput = -1;

// Screen roles: indices into the attribute table (the reduced configuration has no visible
// role). 7 is the leaving attribute, the colours the screen had before the editor started.
enum ScreenRole : int {
    RoleNormal = 0,
    RoleStandout = 1,
    RoleBold = 2,
    RoleUnderlined = 3,
    RoleItalics = 4,
    RolePopup = 5,
#ifndef TAMZO_REDUCED
    RoleVisible = 6,
#endif
    RoleLeaving = 7,
};

// The direct-video services and the console's own facts. Everything here writes to the
// emulated cell grid; the real terminal is brought up to date (only the changed cells) by
// flushOutput, readKeys and leaving the full-screen state.
namespace console {

struct DisplayMode {
    int rows;
    int columns;
    int colours; // 16 on this host
};

// Console start-up: reads the display mode (TIOCGWINSZ; 25 x 80 when unknown), the cursor
// and the bottom-left cell. Safe to call more than once.
DisplayMode startConsole();
// True when the size came from the terminal, false when it is the 25 x 80 of an unknown one.
bool sizeKnown();

// Raw keyboard and the alternate screen, used by enterScreenState / leaveScreenState.
// Once the full-screen state has been left, direct-video output goes to the shell's screen as
// a teletype writes it, and the grid keeps the editor's picture until the state is entered
// again.
void enterFullScreen();
void leaveFullScreen();
bool inFullScreen();

// Output owes a fresh line: the next character put out that is not itself a newline gets one in
// front of it, unless the cursor is moved first (moveTo, here or on the capability path). Set
// while a command typed on the bottom row runs, so that what it prints starts below that line.
void oweFreshLine(bool owed);

// True when standard output is a terminal; otherwise output is plain lines (no cursor moves,
// no carriage returns), which is what a script reading the editor's output expects.
bool outputIsTerminal();

// Direct-video operations; each fills with the current role's attribute.
void moveTo(int row, int column);
int cursorRow();
int cursorColumn();
void clearScreen(); // and home the cursor
// Something outside the editor may have written on the terminal: the next output repaints
// every cell instead of only those the editor changed.
void forgetTerminal();
void clearToEndOfLine();
void clearToEndOfScreen();
void insertLine(); // at the cursor row: rows below move down
void deleteLine(); // the cursor row: rows below move up
void reverseScroll();
// The part of the terminal the editor uses, from the top left. Only its rows scroll when they
// are fewer than the terminal has: a newline on the last of them, line insertion and deletion
// and the reverse scroll move those rows alone; the teletype wraps after its last column.
// 0 or the terminal's size: all of it.
void setScreenArea(int rows, int columns);
void cursorUp();
void thinCursor();
void thickCursor();
void setLeavingAttribute(); // role 7, then clear to end of line
void setCurrentRole(int role);
int currentRole();
void setRoleAttribute(int role, uint8_t attribute);
uint8_t roleAttribute(int role);

// Writes directly to standard output, unbuffered (for "ti"/"te" and the bell).
void writeDirect(const char* bytes, int length);
// Appends bytes to the capability path's output buffer as they are (capability strings).
// What they do to the terminal's cursor is not known: it is forgotten.
void appendRaw(const char* bytes, int length);

// Where the bytes sent on the capability path have left the terminal's cursor, as far as they
// tell: a cursor motion sets it (setCapabilityCursor), each printable character moves it one
// column on, a newline takes it to the start of the next row (not from the bottom row), and
// anything else makes it unknown (row and column -1). Direct-video output, raw capability
// strings, direct writes and the full-screen switches forget it too.
struct CursorSpot {
    int row;
    int column;
};
CursorSpot capabilityCursor();
void setCapabilityCursor(int row, int column); // -1, -1 forgets

// Line-written flag: a newline went out on the direct-video path (text scrolled).
extern bool lineWritten;
// Newlines output through putChar on either path since start-up.
extern uint32_t newlinesWritten;

// Asks the terminal for its size, as after a SIGWINCH (one may have gone to another process
// while the editor was stopped): a new size is taken as a resize is.
void checkSize();

// A cell of the emulated grid. With `utf8` off (character 0) the cell is a byte shown as its
// code page 437 glyph; with it on, a cell written from a UTF-8 sequence holds the number of
// its character (characterOf), and the right half of a wide character holds WideRight.
struct Cell {
    uint8_t byte;
    uint8_t attribute;
    uint16_t character = 0;
};
constexpr uint16_t WideRight = 0xFFFF;
// A character the grid shows: its code point and up to two combining marks drawn on it.
struct CellCharacter {
    char32_t code;
    std::array<char32_t, 2> marks;
    int width; // 1 or 2 columns
};
// The character of a cell (code 0 for a byte cell and for the right half of a wide one).
CellCharacter characterOf(const Cell& cell);
// Reading a cell of the emulated grid (tests and the bench).
Cell cellAt(int row, int column);
// Back to the state before start-up, without touching the terminal (tests).
void resetForTests();
// Treats standard input as a terminal or not, and the locale as UTF-8 or not, whatever they
// are (tests and fuzzing feed the key reader through a pipe).
void assumeKeyboardForTests(bool terminal, bool utf8);

} // namespace console
