// The terminal: the chosen description, its capabilities and the screen primitives. Every
// primitive has two forms, chosen at each call by the `pcbios` option: direct video through
// the console, or the terminal's capability strings through the output buffer.
#pragma once

#include <array>
#include <cstdint>

// Start-up (once): chooses the terminal from TERM / TERMCAP / the built-in entries / the
// host's terminal database, reads the capabilities, sizes the screen and enters the
// full-screen state quietly. Exits with status 3 (unknown terminal), 1 (a required
// capability missing) or 2 (screen too small) after writing the reason to standard error.
void initTerminal();

void enterScreenState(bool quiet);
void leaveScreenState();
// Visual mode wants pasted text marked (bracketed paste) while it runs. The terminal is asked
// for it only in the full-screen state and only when it speaks ANSI; leaving the full-screen
// state (a program run, a suspension, the exit) switches it off, entering it again back on.
void wantBracketedPaste(bool wanted);
// Stops the editor as the shell's suspend key would (SIGTSTP), with the terminal as it was at
// start-up meanwhile; on continuing, the full-screen state is entered again and, in visual
// mode, painted whole. False, with nothing done, when no shell with job control started the
// editor: nothing would take it up again.
bool suspendEditor();
// "[Press <RETURN> to continue]" on the bottom row, then one key: ":" gives VisualColon,
// anything else Visual with a complete repaint.
void pressReturnPrompt();

int screenRows();
int screenColumns();
// The `lines` and `columns` options (and LINES / COLUMNS) change the size the editor uses.
void setScreenSize(int rows, int columns);
const char* terminalName(); // TERM, or "pcbios" when TERM is not set
// False when no source describes TERM and neither standard input nor standard output is a
// terminal: ex mode runs on plain lines, visual mode cannot run.
bool terminalDescribed();
bool hasVisualBell(); // the entry has "vb"

namespace terminal {

// Capabilities of the chosen entry; nullptr where absent (and without a fallback).
struct Capabilities {
    const char* up;
    const char* vb;
    const char* cm;
    const char* so;
    const char* se;
    const char* ti;
    const char* te;
    int ug;
    const char* us;
    const char* ue;
    const char* md;
    const char* me;
    const char* as;
    const char* ae;
    const char* mv; // full configuration only
    const char* al;
    const char* dl;
    const char* ce;
    const char* cd;
    const char* sr;
    const char* im;
    const char* ei;
    const char* ic;
    const char* dc;
    bool autoMargin;  // "am" without "xn"
    bool hardwareTab; // "pt"
    int li;
    int co;
    const char* ks;
    const char* ke;
    const char* ku;
    const char* kd;
    const char* kl;
    const char* kr;
    const char* kP;
    const char* kN;
    const char* kh;
    const char* kH;
    const char* kI;
    std::array<const char*, 40> functionKeys; // k0-k9, s0-s9, c0-c9, a0-a9; "" = empty slot
    // Cursor shapes: quit, ex, visual command, input, replace; "" sends nothing.
    const char* cQ;
    const char* cX;
    const char* cV;
    const char* cI;
    const char* cR;
    bool hasQuitShape; // "cQ" was in the entry
};

constexpr int RoleStringSize = 128;
using RoleString = std::array<char, RoleStringSize>;

// The terminal subsystem's state.
struct State {
    bool initialised;
    std::array<char, 64> name;
    const char* entry;             // the chosen entry string (TERMCAP or a built-in one)
    std::array<char, 4096> buffer; // decoded capability strings
    int bufferFill;
    Capabilities caps;
    // Role strings of the capability path: start and end of each role (only standout,
    // bold, underlined and italics have an end), and the normal string.
    std::array<RoleString, 7> roleStart;
    std::array<RoleString, 5> roleEnd;
    RoleString normal;
    int currentEnd; // role whose end string leaves the attribute in force; -1 none
    int rows;
    int columns;
    bool inScreenState;
    bool scrollRegion; // the terminal's scroll region is set to the editor's rows
    bool undescribed;  // TERM is known to no source; only ex mode on plain lines runs
    int lastShapeContext;
};

extern State state;

// The entry text of a built-in terminal name, or nullptr (exact comparison).
const char* builtinEntry(const char* name);
// Reads the capabilities of the entry into state (no checks, no exits).
void readCapabilities(const char* entry);
// One capability of an entry, as the search rule finds it: the value of a string (decoded
// into out, at most size bytes with the NUL; false when absent or too long), a number
// (-1 when absent) or a boolean.
bool findString(const char* entry, const char* name, char* out, int size);
int findNumber(const char* entry, const char* name);
bool findBoolean(const char* entry, const char* name);

// ESC Y row col form when the second character of "cm" is "Y" or "="; ANSI otherwise.
// The result lives in a static buffer that the next call overwrites.
const char* cursorMotion(int column, int row);
// Sends each character of the capability string through the output buffer; no padding.
void sendCapability(const char* s);
// The same for a string that leaves the cursor where it is (attributes, clearing to the end of
// the line, inserting or deleting a character): the cursor's known place is kept, so that the
// next cursor move can be left out or shortened.
void sendInPlace(const char* s);

// The screen primitives.
void moveTo(int row, int column);
void clearToEndOfLine();
void clearScreen();
// Blanks the terminal's rows below the editor's (when it uses fewer than there are).
void clearBelowScreen();
void insertLine(); // check canInsertLine first on the capability path
void deleteLine();
void reverseScroll();
void cursorUp();
void insertCharacter(int c);
void deleteCharacter();
void attributeStart(int role); // bold, underlined or italics; any other ends the attribute
void attributeEnd();
void standoutOn();
void standoutOff();

// The prompts that wait for one key: after a program's output, and after what a ":" command
// printed below the screen.
constexpr const char* PressReturnText = "[Press <RETURN> to continue]";
constexpr const char* HitReturnText = "[Hit <RETURN> to continue]";
// Writes the prompt in standout at the cursor, clears the rest of the row when asked, and
// sends it all.
void writeReturnPrompt(const char* text, bool clearRest);
// The `color` command: setRoleColour on the capability path, the attribute table on the
// direct-video path.
void setRoleColour(int role, uint8_t attribute);
void setColour(int role, uint8_t attribute);
// The cursor shape of a state: 0 quit, 1 ex, 2 visual command, 3 input, 4 replace.
void setShape(int which);

bool canInsertLine();
bool canDeleteLine();
bool canReverseScroll();
bool canInsertCharacter();
bool canDeleteCharacter();
bool autoMargin();

// The function-key slot (0-39) or "" when empty.
const char* functionKey(int slot);

// The terminal changed size: the screen takes the new size (once the terminal has started) and
// is repainted where visual mode has it.
void onResize(int rows, int columns);

// Back to the state before initTerminal (tests).
void resetForTests();

} // namespace terminal
