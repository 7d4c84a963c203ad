// readCommandLine: one line read on the bottom row, through the key maps.
#include "screen/cmdline.h"

#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/callbacks.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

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
    int prompt;             // shown in column 0, 0 for none
    const uint8_t* widths;  // the columns each byte of the line takes (0 after a first byte)
    const bool* quoted;     // the byte was typed after ^V (a quoted tab shows as "^I")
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

// The stretch of the line, one row wide, that the row shows while the cursor is at column:
// the one holding the cell before the cursor, so that a full row stays in sight until the
// next character goes on.
int passOf(int column) {
    int width = screenColumns() - 1;
    return width > 0 && column > 0 ? (column - 1) / width : 0;
}

// Draws again the cells of the line that fall in the stretch the cursor is in, from the row's
// start, and clears the rest of the row.
void showPass(const Reader& r) {
    const int width = screenColumns() - 1;
    if (!r.echo || width <= 0) return;
    const int first = passOf(r.column) * width;
    r.buffer[r.count] = '\0';
    terminal::moveTo(r.row, 0);
    auto cell = [&](int column, int c) {
        if (column >= first && column < first + width) putChar(c);
    };
    const bool utf8 = options::utf8Text();
    int column = 0;
    if (r.prompt) cell(column++, r.prompt);
    bool baseShown = false; // a combining mark shows with the character before it
    for (int i = 0; i < r.count;) {
        const unsigned char b = static_cast<unsigned char>(r.buffer[i]);
        const int taken = r.widths[i];
        const int n = utf8 ? characters::sequenceLength(r.buffer, i, true) : 1;
        if (n > 1) {
            int length;
            int w = characters::width(characters::decode(r.buffer, i, true, &length));
            if (w < 0) w = 1;
            const int at = column + taken - w; // after the blank a wide character may leave
            if (w == 0 ? baseShown : at >= first && at < first + width) {
                for (int k = 0; k < n; k++) putChar(static_cast<unsigned char>(r.buffer[i + k]));
                baseShown = true;
            } else {
                baseShown = false;
            }
        } else if (b == '\t' && !r.quoted[i]) {
            for (int k = 0; k < taken; k++) cell(column + k, ' ');
        } else if (b < 32 || b == Delete) {
            cell(column, '^');
            cell(column + 1, b == Delete ? '?' : b + 64);
        } else {
            cell(column, b);
            baseShown = column >= first && column < first + width;
        }
        column += taken;
        i += n;
    }
    terminal::clearToEndOfLine();
    terminal::moveTo(r.row, r.column - first);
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

// Where the word that ends at `end` of the line begins (end itself when none does): with utf8
// on its characters are letters and digits of any script. The line is NUL-terminated at end.
int wordBefore(const char* line, int end, bool utf8) {
    int at = end;
    while (at > 0) {
        int before = characters::previous(line, at, utf8);
        if (!charclass::isWordAt(line, before, utf8)) break;
        at = before;
    }
    return at;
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

// The choices of a completion, in columns above the line being read, which then stands on the
// bottom row again. In visual mode the list scrolls the text away: it is painted anew once the
// line is read.
void listChoices(Reader& r, const std::vector<std::string>& choices) {
    if (!r.echo || choices.empty()) return;
    if (EditorMode != Ex) redraw(NoPosition);
    int width = screenColumns() - 1;
    int widest = 1;
    for (const std::string& name : choices)
        widest = std::max(widest, std::min(static_cast<int>(name.size()), width - 2));
    int perRow = std::max(1, width / (widest + 2));
    int n = static_cast<int>(choices.size());
    int rows = (n + perRow - 1) / perRow;
    terminal::moveTo(r.row, 0);
    terminal::clearToEndOfLine();
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < perRow; column++) {
            int i = column * rows + row;
            if (i >= n) break;
            const std::string& name = choices[static_cast<size_t>(i)];
            int shown = std::min(static_cast<int>(name.size()), widest);
            for (int k = 0; k < shown; k++) {
                unsigned char c = static_cast<unsigned char>(name[static_cast<size_t>(k)]);
                putChar(c < 0x20 || c == Delete ? '?' : c);
            }
            if ((column + 1) * rows + row < n)
                for (int k = shown; k < widest + 2; k++) putChar(' ');
        }
        putChar('\n');
    }
    showLineAgain();
}

// Tab on a ":" line: the word before the cursor becomes what the completion gives, keeping the
// typed characters it begins with; with list (a second Tab in a row) the choices are shown too.
// False when nothing completes there.
template <class Store>
bool completeWord(Reader& r, std::array<uint8_t, 2048>& widths, bool list, Store& store) {
    if (!screen::callbacks.completeLine || !r.echo) return false;
    cmdline::Completion c;
    std::string line(r.buffer, static_cast<size_t>(r.count));
    if (!screen::callbacks.completeLine(line.c_str(), r.count, c)) return false;
    if (c.wordStart < 0 || c.wordStart > r.count) return false;
    const bool utf8 = options::utf8Text();
    int keep = c.wordStart;
    while (keep < r.count && keep - c.wordStart < static_cast<int>(c.replacement.size()) &&
           r.buffer[keep] == c.replacement[static_cast<size_t>(keep - c.wordStart)])
        keep++;
    while (utf8 && keep > c.wordStart && keep < r.count && (r.buffer[keep] & 0xC0) == 0x80) keep--;
    if (r.count > keep) {
        while (r.count > keep) {
            r.count--;
            r.column -= widths[static_cast<size_t>(r.count)];
        }
        moveBack(r);
        terminal::clearToEndOfLine();
    }
    const std::string& text = c.replacement;
    for (size_t i = static_cast<size_t>(keep - c.wordStart); i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (!utf8 || b < 0x80) {
            store(b, false);
            i++;
            continue;
        }
        int length;
        char32_t code = characters::decode(text.c_str(), static_cast<int>(i), true, &length);
        if (code == characters::Invalid) break; // no key stands for it: the rest is typed
        store(static_cast<int>(code), false);
        i += static_cast<size_t>(length);
    }
    if (list) listChoices(r, c.choices);
    return true;
}

} // namespace

int readCommandLine(int prompt, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    // Screen width of each character entered, for the backspace.
    std::array<uint8_t, 2048> widths{};
    std::array<bool, 2048> quotedBytes{};
    Reader r{buffer,        size, 0, 0, cmdline::echoKeys(), screenRows() - 1, prompt,
             widths.data(), quotedBytes.data()};
    ReadingLine registered(r, prompt);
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
        char bytes[4];
        const int n = keyText(key, bytes);
        if (r.count + n > capacity) {
            refuseLongLine(capacity);
            return;
        }
        const int before = r.column;
        if (!utf8 || key < 0x80) {
            buffer[r.count] = bytes[0];
            quotedBytes[static_cast<size_t>(r.count)] = quotedKey;
            widths[static_cast<size_t>(r.count)] = static_cast<uint8_t>(showKey(r, key, quotedKey));
            r.column += widths[static_cast<size_t>(r.count++)];
        } else {
            // A character of the text (or a byte that starts none, shown as a placeholder).
            int w = key >= ByteKey ? 1 : characters::width(static_cast<char32_t>(key));
            if (w < 0) w = 1;
            // A wide character never takes the row's last column: it begins the next stretch
            // of the line, after a blank.
            const int pad = w == 2 && screenColumns() > 3 &&
                                    echoColumn(r.column) == screenColumns() - 2
                                ? 1
                                : 0;
            for (int i = 0; i < n; i++) {
                buffer[r.count + i] = bytes[i];
                quotedBytes[static_cast<size_t>(r.count + i)] = quotedKey;
                widths[static_cast<size_t>(r.count + i)] = static_cast<uint8_t>(i == 0 ? w + pad : 0);
            }
            r.count += n;
            if (r.echo && !pad) {
                if (r.column > 0 && echoColumn(r.column) == 0) terminal::moveTo(r.row, 0);
                for (int i = 0; i < n; i++) putChar(static_cast<unsigned char>(bytes[i]));
            }
            r.column += w + pad;
        }
        if (passOf(r.column) != passOf(before)) showPass(r);
    };
    bool quoted = false;
    int erased = -1;       // the character the last backspace removed, for digraphs
    bool afterTab = false; // the last key was a Tab that completed: the next one lists
    for (;;) {
        bool tabBefore = afterTab;
        afterTab = false;
        int key;
        if (exMode || quoted) {
            key = getKey(0);
        } else {
            buffer[r.count] = '\0'; // the word for abbreviations is read up to here
            int wordStart = wordBefore(buffer, r.count, utf8);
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
            key = digraphCharacter(erased, key);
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
            {
                // A whole character goes, with utf8 on its combining marks too: the bytes
                // after its first take no column.
                const int before = r.column;
                buffer[r.count] = '\0';
                const int from = characters::previous(buffer, r.count, utf8);
                while (r.count > from) r.column -= widths[static_cast<size_t>(--r.count)];
                erased = static_cast<unsigned char>(buffer[r.count]);
                if (passOf(r.column) != passOf(before)) {
                    showPass(r);
                } else {
                    moveBack(r);
                    if (r.echo) terminal::clearToEndOfLine();
                }
            }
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
        case '\t':
            // On a ":" line Tab completes; where nothing does, it is a tab.
            if (prompt == ':' && completeWord(r, widths, tabBefore, store)) {
                afterTab = true;
                break;
            }
            store(key, false);
            break;
        default:
            store(key, false);
            break;
        }
    }
}
