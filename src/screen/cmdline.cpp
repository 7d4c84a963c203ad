// readCommandLine: one line read on the bottom row, through the key maps.
#include "screen/cmdline.h"

#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/console_glyphs.h"
#include "host/editor_mode.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"

#include <array>
#include <cstdio>

namespace cmdline {

bool (*echoKeys)() = inputIsTerminal;

} // namespace cmdline

namespace {

constexpr int Escape = 0x1B;
constexpr int Backspace = 0x08;
constexpr int CtrlD = 0x04;
constexpr int CtrlO = 0x0F;
constexpr int CtrlV = 0x16;
constexpr int Delete = 0x7F;

// The reader's state for one call.
struct Reader {
    char* buffer;
    int size;
    int count;
    int column;
    bool echo;
    int row;
};

// Where a column of the line shows on the bottom row. A line longer than the row goes on
// from the row's start; the last column is never written, since a character there would
// wrap the bottom row and scroll the whole screen.
int echoColumn(int column) {
    int width = screenColumns() - 1;
    return width > 0 ? column % width : 0;
}

void moveBack(const Reader& r) {
    if (r.echo) terminal::moveTo(r.row, echoColumn(r.column));
}

// Echoes one character of the line that stands at column.
void putEchoed(const Reader& r, int column, int c) {
    if (column > 0 && echoColumn(column) == 0) terminal::moveTo(r.row, 0);
    putChar(c);
}

// Shows a stored key and returns the width it took.
int showKey(Reader& r, int key, bool quoted) {
    int width;
    if (key == '\t' && !quoted) {
        int tabstop = options::state.tabstop.value > 0 ? options::state.tabstop.value : 8;
        width = tabstop - r.column % tabstop;
        if (r.echo)
            for (int i = 0; i < width; i++) putEchoed(r, r.column + i, ' ');
    } else if (key < 32 || key == Delete) {
        width = 2;
        if (r.echo) {
            putEchoed(r, r.column, '^');
            putEchoed(r, r.column + 1, key == Delete ? '?' : key + 64);
        }
    } else {
        width = 1;
        if (r.echo) putEchoed(r, r.column, key);
    }
    return width;
}

// A key that would make the line longer than the buffer: refused with the bell. A script stops
// there, and says why.
void refuseLongLine(int capacity) {
    std::array<char, 64> reason;
    std::snprintf(reason.data(), reason.size(), "Line too long to read (more than %d characters)",
                  capacity);
    reportFailure(reason.data());
    bell();
}

// The line being read, while it is read: a resize repaints the screen under it.
Reader* reading = nullptr;
int readingPrompt = 0;

// Shows the prompt and the line read so far again, on the bottom row of the screen's size now.
void showLineAgain() {
    Reader& r = *reading;
    if (!r.echo) return;
    r.row = screenRows() - 1;
    terminal::moveTo(r.row, 0);
    Reader shown = r;
    shown.column = 0;
    if (readingPrompt) {
        putChar(readingPrompt);
        shown.column = 1;
    }
    for (int i = 0; i < r.count; i++) {
        char piece[5] = {};
        for (int k = 0; k < 4 && i + k < r.count; k++) piece[k] = r.buffer[i + k];
        int n = options::utf8Text() ? characters::sequenceLength(piece, 0, true) : 1;
        if (n > 1) {
            // A whole character: its bytes, in the columns it takes.
            int length;
            int w = characters::width(characters::decode(piece, 0, true, &length));
            for (int k = 0; k < n; k++) putChar(static_cast<unsigned char>(r.buffer[i + k]));
            shown.column += w < 1 ? 1 : w;
            i += n - 1;
            continue;
        }
        shown.column += showKey(shown, static_cast<unsigned char>(r.buffer[i]), false);
    }
    terminal::clearToEndOfLine();
    moveBack(r);
}

// Makes the line known to the key reader for as long as it is read.
struct ReadingLine {
    ReadingLine(Reader& r, int prompt) {
        reading = &r;
        readingPrompt = prompt;
        keys::state.afterWake = showLineAgain;
    }
    ~ReadingLine() {
        reading = nullptr;
        keys::state.afterWake = nullptr;
    }
};

} // namespace

int readCommandLine(int prompt, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    Reader r{buffer, size, 0, 0, cmdline::echoKeys(), screenRows() - 1};
    ReadingLine registered(r, prompt);
    // Screen width of each character entered, for the backspace.
    std::array<uint8_t, 2048> widths{};
    const int capacity =
        size - 1 < static_cast<int>(widths.size()) ? size - 1 : static_cast<int>(widths.size());
    if (r.echo) {
        terminal::moveTo(r.row, 0);
        if (prompt) putChar(prompt);
        terminal::clearToEndOfLine();
    }
    if (prompt) r.column = 1;
    const bool exMode = EditorMode == Ex;
    const bool utf8 = options::utf8Text();
    // Puts one typed character (with utf8 on a code point) into the line and shows it.
    auto store = [&](int key, bool quotedKey) {
        if (!utf8 || key < 0x80) {
            if (r.count >= capacity) {
                refuseLongLine(capacity);
                return;
            }
            buffer[r.count] = static_cast<char>(key);
            widths[r.count] = static_cast<uint8_t>(showKey(r, key, quotedKey));
            r.column += widths[r.count++];
            return;
        }
        char bytes[4];
        int n = characters::encode(static_cast<char32_t>(key), bytes);
        if (r.count + n > capacity) {
            refuseLongLine(capacity);
            return;
        }
        int w = characters::width(static_cast<char32_t>(key));
        if (w < 1) w = 1;
        for (int i = 0; i < n; i++) {
            buffer[r.count + i] = bytes[i];
            widths[r.count + i] = static_cast<uint8_t>(i == 0 ? w : 0);
        }
        r.count += n;
        if (r.echo) {
            if (r.column > 0 && echoColumn(r.column) == 0) terminal::moveTo(r.row, 0);
            for (int i = 0; i < n; i++) putChar(static_cast<unsigned char>(bytes[i]));
        }
        r.column += w;
    };
    bool quoted = false;
    int erased = -1; // the character the last backspace removed, for digraphs
    for (;;) {
        int key;
        if (exMode || quoted) {
            key = getKey(0);
        } else {
            int wordStart = r.count;
            while (wordStart > 0 &&
                   charclass::isWordChar(static_cast<unsigned char>(buffer[wordStart - 1])))
                wordStart--;
            key = getKey(KeyExLine, buffer + wordStart, r.count - wordStart);
        }
        if (key == CtrlO && !quoted) key = getKey(exMode ? 0 : KeyExLine);
        if (quoted) {
            // The caret shown for ^V gives way to the key.
            if (r.echo) {
                putEchoed(r, r.column, ' ');
                moveBack(r);
            }
            if (key != '\n') { // a quoted carriage return is kept: it splits a replacement
                quoted = false;
                erased = -1;
                if (r.count >= capacity) {
                    refuseLongLine(capacity);
                    continue;
                }
                store(wholeCharacter(key), true);
                continue;
            }
            quoted = false;
        }
        if (key == CtrlD && r.count == 0) key = Escape;
        if (erased >= 0 && key != Backspace && (!utf8 || key < 0x80)) {
            key = digraph_lookup(erased, key);
            // With utf8 on the digraph's code page 437 byte stands for its character.
            if (key >= 0x80 && utf8)
                key = static_cast<int>(console::glyphOf(static_cast<uint8_t>(key)));
        } else if (key >= 0x80) {
            key = wholeCharacter(key);
        }
        erased = -1;
        switch (key) {
        case Escape:
            buffer[r.count] = '\0';
            return -1;
        case Backspace:
            if (r.count == 0) {
                buffer[0] = '\0';
                return -1;
            }
            // A whole character goes: with utf8 on, the bytes after its first take no column.
            do {
                r.count--;
                r.column -= widths[r.count];
            } while (utf8 && r.count > 0 && (buffer[r.count] & 0xC0) == 0x80);
            erased = static_cast<unsigned char>(buffer[r.count]);
            moveBack(r);
            if (r.echo) terminal::clearToEndOfLine();
            break;
        case '\n':
        case '\r':
            if (r.echo) terminal::clearToEndOfLine();
            buffer[r.count] = '\0';
            return r.count;
        case CtrlV:
            if (r.echo) {
                putEchoed(r, r.column, '^');
                moveBack(r);
            }
            quoted = true;
            break;
        default:
            store(key, false);
            break;
        }
    }
}
