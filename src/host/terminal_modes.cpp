// The terminal's modes: the raw keyboard, bracketed paste, and the data that puts the terminal
// back as it was (cooked mode, normal screen, cursor shape, scroll region), also from a signal
// handler.
#include "host/terminal_modes.h"

#include "host/console.h"
#include "host/console_internal.h"

#include <termios.h>
#include <unistd.h>

namespace console {

// Switches the terminal's input modes and records each change in the shared restoreData, so that
// restoreTerminal undoes just what is on. enterRawKeyboard saves the settings before it changes
// them, and restoreTerminal clears each flag after writing the matching reversal, so a second call
// finds nothing to do.
RestoreData restoreData;

void exitConsole() {
    restoreTerminal();
}

void enterRawKeyboard() {
    if (inputIsTerminal() && !restoreData.rawOn) {
        struct termios t;
        if (tcgetattr(STDIN_FILENO, &t) == 0) {
            // Saved only the first time: entering raw mode again after a restore must not replace
            // the settings found at the first entry.
            if (!restoreData.savedValid) {
                restoreData.saved = t;
                restoreData.savedValid = 1;
            }
            t.c_iflag &=
                ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
            t.c_oflag &= ~OPOST;
            t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
            // Ctrl-C still raises a signal; the quit and suspend keys are disabled separately
            // below.
            t.c_lflag |= ISIG;
            t.c_cflag |= CS8;
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            t.c_cc[VQUIT] = _POSIX_VDISABLE;
            t.c_cc[VSUSP] = _POSIX_VDISABLE;
            if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) restoreData.rawOn = 1;
        }
    }
}

void noteScrollRegion(bool set) {
    restoreData.scrollRegionOn = set ? 1 : 0;
}

void setBracketedPaste(bool on) {
    if (!outputIsTerminal() || !inputIsTerminal() || (restoreData.pasteOn != 0) == on) return;
    writeDirect(on ? "\033[?2004h" : "\033[?2004l", 8);
    restoreData.pasteOn = on ? 1 : 0;
}

bool bracketedPaste() {
    return restoreData.pasteOn != 0;
}

void restoreTerminal() {
    static const char leaveAlternate[] = "\033[0 q\033[0m\033[?1049l";
    // Resetting the scroll region moves the cursor home, so ESC 7 saves its position first and ESC
    // 8 brings it back.
    static const char wholeRegion[] = "\0337\033[r\0338";
    static const char noPaste[] = "\033[?2004l";
    if (restoreData.pasteOn) {
        writeAll(STDOUT_FILENO, noPaste, sizeof noPaste - 1);
        restoreData.pasteOn = 0;
    }
    if (restoreData.scrollRegionOn) {
        writeAll(STDOUT_FILENO, wholeRegion, sizeof wholeRegion - 1);
        restoreData.scrollRegionOn = 0;
    }
    if (restoreData.alternateOn) {
        // The cursor-shape reset is the first 5 of the 17 bytes; when the shape was not changed,
        // writing starts after it and sends the other 12.
        if (restoreData.shapeChanged)
            writeAll(STDOUT_FILENO, leaveAlternate, sizeof leaveAlternate - 1);
        else
            writeAll(STDOUT_FILENO, leaveAlternate + 5, sizeof leaveAlternate - 6);
        restoreData.alternateOn = 0;
        restoreData.shapeChanged = 0;
    }
    if (restoreData.rawOn && restoreData.savedValid) {
        tcsetattr(STDIN_FILENO, TCSANOW, &restoreData.saved);
        restoreData.rawOn = 0;
    }
}

} // namespace console
