// Messages, the bell and the cursor shape: how the editor reports to the user.
#include "screen/messages.h"

#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/tones.h"
#include "host/report.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/script_stop.h"
#include "screen/terminal.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace messages {

struct State {
    std::array<char, 81> text{}; // the pending message: 80 characters and the NUL
    bool pending = false;
    int lastShapeContext = -1;
    uint32_t newlinesSeen = 0; // newlines counted at the last finishOutput
};

State state;

void resetForTests() {
    state = State{};
    scriptStop::resetForTests();
}

} // namespace messages

using messages::state;

namespace {

// Formats the message into the buffer. A longer one is cut at 80 bytes, with utf8 on before
// a character that would not fit whole.
void format(const char* format, va_list args) {
    char* text = state.text.data();
    int wanted = std::vsnprintf(text, state.text.size(), format, args);
    if (wanted < static_cast<int>(state.text.size()) || !options::utf8Text()) return;
    int end = static_cast<int>(std::strlen(text));
    int lead = end;
    while (lead > 0 && end - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        lead--;
    if (lead == 0) return;
    unsigned char b = static_cast<unsigned char>(text[lead - 1]);
    int need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
    if (end - (lead - 1) < need) text[lead - 1] = '\0';
}

} // namespace

namespace messages {

void showNow(const char* text, va_list args) {
    if (EditorMode == Visual) {
        if (state.pending) getKey(KeyMore);
        format(text, args);
        state.pending = state.text[0] != '\0';
        return;
    }
    format(text, args);
    putString(state.text.data());
    putChar('\n');
    finishOutput();
}

// A failure a command reports stops a script as the bell does; typed keys go on.
void commandFailed(const char* reason) {
    if (keys::state.keysAreTyped()) return;
    scriptStop::stop(reason);
    discardTypeAhead();
}

} // namespace messages

namespace {

// The pending message on the bottom row in at most room columns, as " text " in standout.
void showMessageRow(int room) {
    terminal::moveTo(screenRows() - 1, 0);
    if (state.text[0] != '\0') {
        terminal::standoutOn();
        putChar(' ');
        // Cut between characters, counting the columns they take (utf8 on).
        const char* text = state.text.data();
        for (int i = 0, column = 0; text[i] != '\0';) {
            characters::Shape shape = characters::shapeAt(text, i, options::utf8Text());
            if (column + shape.width > room) break;
            for (int k = 0; k < shape.bytes; k++) putChar(static_cast<unsigned char>(text[i + k]));
            column += shape.width;
            i += shape.bytes;
        }
        putChar(' ');
        terminal::standoutOff();
    }
    terminal::clearToEndOfLine();
    state.pending = false;
}

} // namespace

int showPending() {
    if (!state.pending) return 0;
    // " text " stops short of the last column: a character there would wrap the bottom row and
    // scroll the whole screen. A longer message is cut.
    showMessageRow(screenColumns() - 3);
    return 1;
}

void showWithMore() {
    state.pending = true;
    // Room for "[More...]" after it, short of the last column.
    showMessageRow(screenColumns() - 12);
    putString("[More...]");
}

void endMessageLine() {
    if (showPending()) putChar('\n');
}

void finishOutput() {
    if (console::newlinesWritten != state.newlinesSeen) {
        state.newlinesSeen = console::newlinesWritten;
        console::lineWritten = true;
    }
    if (options::state.exrefresh)
        flushOutput();
    else
        flushIfLarge();
    if (EditorMode != Visual) state.pending = false;
}

PaintingRows::PaintingRows()
    : written_(console::lineWritten), newlines_(console::newlinesWritten) {}

PaintingRows::~PaintingRows() {
    console::lineWritten = written_;
    state.newlinesSeen += console::newlinesWritten - newlines_;
}

void bell() {
    if (options::state.flash) {
        if (!options::state.pcbios && terminal::state.caps.vb) {
            terminal::sendCapability(terminal::state.caps.vb);
            flushOutput();
        }
    } else if (options::state.errorbells) {
#ifndef TAMZO_REDUCED
        console::writeDirect("\a", 1);
#else
        console::beep(800, 32);
#endif
    }
    discardTypeAhead();
}

void setCursorShape(int keyContext) {
    if (keyContext == state.lastShapeContext) return;
    state.lastShapeContext = keyContext;
    if (!options::state.pcbios && !terminal::state.caps.hasQuitShape) return;
    switch (keyContext) {
    case KeyVisualCommand:
        terminal::setShape(2);
        break;
    case KeyInsert:
        terminal::setShape(3);
        break;
    case KeyReplace:
        terminal::setShape(4);
        break;
    case KeyExLine:
        terminal::setShape(1);
        break;
    default:
        break;
    }
}
