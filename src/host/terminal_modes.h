// The terminal's modes, which the console sets and restoreTerminal puts back: the raw keyboard,
// bracketed paste, the alternate screen, the cursor shape and the scroll region.
#pragma once

#include <csignal>
#include <termios.h>

namespace console {

// What restoreTerminal needs, kept apart so a signal handler reads only plain data.
struct RestoreData {
    struct termios saved;
    volatile sig_atomic_t savedValid = 0;
    volatile sig_atomic_t rawOn = 0;
    volatile sig_atomic_t alternateOn = 0;
    volatile sig_atomic_t shapeChanged = 0;
    volatile sig_atomic_t scrollRegionOn = 0;
    volatile sig_atomic_t pasteOn = 0; // bracketed paste asked of the terminal
};
// Written by the console as it switches a mode on or off; read by restoreTerminal.
extern RestoreData restoreData;

// Only the raw keyboard, with the shell's screen still shown (a key read after a program's
// output); leaveFullScreen or restoreTerminal puts it back.
void enterRawKeyboard();

// Asks the terminal to mark pasted text (bracketed paste) or not. Sent only to a terminal,
// and only when it changes; restoreTerminal switches it off.
void setBracketedPaste(bool on);
bool bracketedPaste();

// The capability path set the terminal's scroll region (true) or put it back (false): a crash
// puts it back in restoreTerminal.
void noteScrollRegion(bool set);

// Puts the terminal back as it was at start-up: cooked mode, normal screen, cursor shape,
// colours. Idempotent; uses only write(2) and tcsetattr on prepared data, so the crash
// handler may call it.
void restoreTerminal();
// The console exit step: nothing to switch back on this host beyond restoreTerminal.
void exitConsole();

} // namespace console
