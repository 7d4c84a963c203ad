// Choosing the terminal, reading its capabilities, and the screen primitives on both paths.
#include "screen/terminal.h"

#include "host/console.h"
#include "host/editor_mode.h"
#include "host/interrupt_hold.h"
#include "host/signals.h"
#include "host/system.h"
#include "host/terminal_db.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace terminal {

// Picks a terminal description, decodes its capability strings into one shared state object, and
// drives the screen either through the console or by sending those strings. initTerminal runs
// first: it settles the pcbios option, has readCapabilities fill the state, sizes the screen and
// enters the full-screen state. The primitives then test the pcbios option at each call and send
// strings through sendCapability or sendInPlace, while moveTo uses the cursor place the console
// tracks to shorten moves. Entering and leaving the screen must go through inScreenState, because
// the scroll region and the prompts depend on it.
State state;

namespace {

// Entry A; entry B is entry A without its first two fields.
constexpr char EntryA[] =
    ":al=\033[L:dl=\033[M:am:bs:ce=\033[K:cl=\033[2J::cm=\033[%i%d;%dH:co#80:do=\033[B::"
    "k1=#;:k2=#<:k3=#=:k4=#>:k5=#?:k6=#@:k7=#A:k8=#B:k9=#C:k0=#D::"
    "s1=#T:s2=#U:s3=#V:s4=#W:s5=#X:s6=#Y:s7=#Z:s8=#[:s9=#\\:s0=#]::"
    "c1=#^:c2=#_:c3=#`:c4=#a:c5=#b:c6=#c:c7=#d:c8=#e:c9=#f:c0=#g::"
    "a1=#h:a2=#i:a3=#j:a4=#k:a5=#l:a6=#m:a7=#n:a8=#o:a9=#p:a0=#q::"
    "kd=#P:kh=#G:kH=#O:kI=#R:kl=#K:kN=#Q:kP=#I:kr=#M:ku=#H::"
    "li#25:md=\033[1m:me=\033[m:nd=\033[C:se=\033[m:so=\033[7m::ue=\033[m:up=\033[A:us=\033[4m:";
// The offset skips ":al=\033[L" and ":dl=\033[M", 7 characters each, and lands on the colon before
// "am". Changing either field moves that colon, which the assertion below catches.
constexpr const char* EntryB = EntryA + 14;
static_assert(EntryA[14] == ':' && EntryA[15] == 'a' && EntryA[16] == 'm');

// Names, each group followed by the entry they share.
constexpr const char* BuiltinTerminals[] = {
    "fansi", "nnansi", "nansi", "pcbios", EntryA, "ansi", "dosansi", EntryB,
};

// Stands for a capability that is absent but may be dereferenced or sent without a null check.
constexpr char Empty[] = "";
// The most rows and columns the editor uses (`lines` and `columns` are bytes); a larger
// terminal shows the rest blank.
constexpr int MaximumSize = 255;
// Maps the PC attribute colour order, where blue is 1 and red is 4, to the ANSI order, where red
// is 1 and blue is 4.
constexpr char ColourDigits[] = "04261537";

// The first field with the two-letter name wins. The result points just past the name, so the
// caller tells the kind by the next character: "co" in ":co#80:" gives "#80:", and a boolean gives
// ":".
const char* search(const char* entry, const char* name) {
    for (const char* p = std::strchr(entry, ':'); p; p = std::strchr(p + 1, ':')) {
        if (p[1] == name[0] && p[1] != '\0' && p[2] == name[1]) return p + 3;
    }
    return nullptr;
}

// Decodes a string capability into the shared buffer; nullptr when absent or no room.
const char* take(const char* name) {
    // The room shrinks with each string taken; at zero findString refuses, so a full buffer looks
    // like an absent capability.
    int room = static_cast<int>(state.buffer.size()) - state.bufferFill;
    char* out = state.buffer.data() + state.bufferFill;
    if (!findString(state.entry, name, out, room)) return nullptr;
    // The fill advances only on success and counts the NUL, so the strings lie one after another
    // and the pointers in the capabilities stay valid until the next readCapabilities.
    state.bufferFill += static_cast<int>(std::strlen(out)) + 1;
    return out;
}

// A start string without its end, or the reverse, would leave the terminal stuck in a mode, so
// both become "" unless both are present. They are never null afterwards, which lets callers test
// the first character directly.
void takePair(const char* first, const char* second, const char*& a, const char*& b) {
    a = take(first);
    b = take(second);
    if (!a || !b) a = b = Empty;
}

void copyRole(RoleString& role, const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    // Dropped whole rather than cut, since a truncated escape sequence would garble the screen.
    // The longest text kept is 127 characters.
    if (n >= role.size()) n = 0; // too long for a role string: left empty
    if (n) std::memcpy(role.data(), text, n);
    role[n] = '\0';
}

bool directVideo() {
    return options::state.pcbios != 0;
}

// Judged by the cursor-up string alone: the two ANSI forms of it are taken to mean that ANSI
// colour and scroll-region sequences work too.
bool colourCapable() {
    const char* up = state.caps.up;
    return up && (std::strcmp(up, "\033[A") == 0 || std::strcmp(up, "\033OA") == 0);
}

// Restores the terminal before writing, so that the reason appears on the ordinary screen. It
// never returns, and initTerminal relies on that when it uses the entry and capabilities after its
// checks.
[[noreturn]] void fail(const char* text, int status) {
    console::restoreTerminal();
    std::fputs(text, stderr);
    std::fflush(stderr);
    std::exit(status);
}

// When the editor uses fewer rows than the terminal has, only its rows may scroll: the console
// is told so, and an ANSI terminal on the capability path gets a scroll region of that height
// for as long as the editor has the screen.
void applyScrollRegion() {
    console::DisplayMode terminal = console::startConsole();
    int terminalRows = terminal.rows;
    int rows = std::min(state.rows, terminalRows);
    console::setScreenArea(rows, std::min(state.columns, terminal.columns));
    bool wanted = state.inScreenState && !directVideo() && colourCapable() && rows < terminalRows;
    // A region that is still set must be undone even when none is wanted now, so only "not wanted
    // and not set" leaves early. A wanted region is sent again each time, because its height may
    // have changed.
    if (!wanted && !state.scrollRegion) return;
    // Setting the region homes the cursor: it is saved and put back around it.
    char region[32];
    // With 20 rows on a 25-row terminal this sends ESC 7, ESC [1;20r, ESC 8. An octal escape takes
    // at most three digits, so "\0337" is ESC followed by the character 7.
    if (wanted)
        std::snprintf(region, sizeof region, "\0337\033[1;%dr\0338", rows);
    else
        std::snprintf(region, sizeof region, "\0337\033[r\0338");
    sendInPlace(region);
    state.scrollRegion = wanted;
    console::noteScrollRegion(wanted);
}

} // namespace

void onResize(int rows, int columns) {
    if (!state.initialised) return; // the size is taken when the terminal starts
    if (rows > 1 && columns > 29) {
        // A window that showed the whole screen keeps doing so at the new height.
        auto& window = options::state.window;
        bool wholeScreen = window.value >= state.rows - 1;
        state.rows = std::min(rows, MaximumSize);
        state.columns = std::min(columns, MaximumSize);
        options::state.lines.value = static_cast<uint8_t>(state.rows);
        options::state.columns.value = static_cast<uint8_t>(state.columns);
        if (wholeScreen) {
            int height = state.rows;
            if (window.maximum < height) window.maximum = static_cast<uint8_t>(height);
            window.value = static_cast<uint8_t>(height - 1);
        }
    }
    applyScrollRegion();
    // Away from the full screen (a program's prompt) the repaint waits for the return to it, and
    // ex output below the screen stays for its prompt to be answered.
    if (EditorMode == Visual && state.inScreenState && !console::lineWritten) redraw(NoPosition);
}

// Copies the value up to the next colon or the end of the entry, turning "\E" into the escape
// character and leaving other backslashes as they are. A value therefore cannot contain a colon.
bool findString(const char* entry, const char* name, char* out, int size) {
    const char* p = search(entry, name);
    if (!p || *p != '=' || size <= 0) return false;
    ++p;
    int n = 0;
    for (; *p && *p != ':'; ++p) {
        char c = *p;
        if (c == '\\' && p[1] == 'E') {
            c = '\033';
            ++p;
        }
        // Keeps one byte for the NUL: a 3-character value needs a size of 4. On failure the output
        // may hold a partial value without a NUL, so callers must not use it.
        if (n + 1 >= size) return false;
        out[n++] = c;
    }
    out[n] = '\0';
    return true;
}

int findNumber(const char* entry, const char* name) {
    const char* p = search(entry, name);
    if (!p || *p != '#') return -1;
    // The conversion stops at the colon that ends the field, so "#80:" gives 80.
    return std::atoi(p + 1);
}

bool findBoolean(const char* entry, const char* name) {
    const char* p = search(entry, name);
    // The colon must follow the name directly, so a field with a value does not count as a
    // boolean, nor does a last field without a closing colon.
    return p && *p == ':';
}

const char* builtinEntry(const char* name) {
    constexpr int n = sizeof BuiltinTerminals / sizeof BuiltinTerminals[0];
    for (int i = 0; i < n; ++i) {
        // Elements that start with a colon are entries, not names. For "nansi" the inner scan goes
        // on from the next name and stops at EntryA; for "ansi" it stops at EntryB.
        if (BuiltinTerminals[i][0] == ':' || std::strcmp(BuiltinTerminals[i], name) != 0) continue;
        for (int j = i + 1; j < n; ++j)
            if (BuiltinTerminals[j][0] == ':') return BuiltinTerminals[j];
    }
    return nullptr;
}

// Starts from an empty buffer and cleared capabilities, so strings from an earlier entry are gone.
// The pcbios option must already be settled, because the cursor shapes chosen here depend on it.
void readCapabilities(const char* entry) {
    state.entry = entry;
    state.bufferFill = 0;
    Capabilities& c = state.caps;
    c = Capabilities{};
    c.up = take("up");
    c.vb = take("vb");
    c.cm = take("cm");
    takePair("so", "se", c.so, c.se);
    c.ti = take("ti");
    c.te = take("te");
    c.ug = findNumber(entry, "ug");
    // Termcap's "ug" counts the blank cells that underlining leaves on the screen. With one or
    // more, the text would shift, so underlined, bold and italics get no strings at all. An absent
    // "ug" reads as -1 and takes the other branch.
    if (c.ug >= 1) {
        c.us = c.ue = c.md = c.me = c.as = c.ae = Empty;
    } else {
        takePair("us", "ue", c.us, c.ue);
        takePair("md", "me", c.md, c.me);
        takePair("as", "ae", c.as, c.ae);
    }
    // Without strings of its own, the italics role is shown as underlined.
    if (*c.as == '\0') {
        c.as = c.us;
        c.ae = c.ue;
    }
#ifndef TAMZO_REDUCED
    c.mv = take("mv");
    if (!c.mv) c.mv = c.so;
#endif
    c.al = take("al");
    c.dl = take("dl");
    c.ce = take("ce");
    c.cd = take("cd");
    c.sr = take("sr");
    takePair("im", "ei", c.im, c.ei);
    c.ic = take("ic");
    if (!c.ic) c.ic = Empty;
    c.dc = take("dc");
    c.autoMargin = findBoolean(entry, "am") && !findBoolean(entry, "xn");
    c.hardwareTab = findBoolean(entry, "pt");
    c.li = findNumber(entry, "li");
    c.co = findNumber(entry, "co");
    takePair("ks", "ke", c.ks, c.ke);
    c.ku = take("ku");
    c.kd = take("kd");
    c.kl = take("kl");
    c.kr = take("kr");
    c.kP = take("kP");
    // The second name is tried only when the first is absent, whereas PU, PD, HM and EN below
    // replace whatever was found before them.
    if (!c.kP) c.kP = take("K2");
    c.kN = take("kN");
    if (!c.kN) c.kN = take("K5");
    c.kh = take("kh");
    if (!c.kh) c.kh = take("K1");
    c.kH = take("kH");
    if (!c.kH) c.kH = take("K4");
    c.kI = take("kI");
    if (const char* s = take("PU")) c.kP = s;
    if (const char* s = take("PD")) c.kN = s;
    if (const char* s = take("HM")) c.kh = s;
    if (const char* s = take("EN")) c.kH = s;
    constexpr char Groups[] = "ksca";
    for (int g = 0; g < 4; ++g) {
        for (int d = 0; d < 10; ++d) {
            char name[3] = {Groups[g], static_cast<char>('0' + d), '\0'};
            const char* s = take(name);
            // The slot is the group times ten plus the digit, so "s3" lands in slot 13. Slots
            // without a string hold "".
            c.functionKeys[g * 10 + d] = s ? s : Empty;
        }
    }
    c.cQ = take("cQ");
    // Recorded before the fallback to "", after which the pointer no longer tells whether the
    // entry had the string.
    c.hasQuitShape = c.cQ != nullptr;
    if (directVideo() || c.hasQuitShape) {
        if (!c.cQ) c.cQ = Empty;
        c.cX = take("cX");
        c.cV = take("cV");
        c.cI = take("cI");
        c.cR = take("cR");
        if (!c.cX) c.cX = c.cQ;
        // A state without its own shape string uses the quit shape.
        if (!c.cV) c.cV = c.cQ;
        if (!c.cI) c.cI = c.cQ;
        if (!c.cR) c.cR = c.cQ;
    } else {
        // Without "cQ", the older pair serves: "vs" for visual command and "ve" for the other four
        // states. If either is missing, no shape is sent.
        const char *ve, *vs;
        takePair("ve", "vs", ve, vs);
        c.cV = vs;
        c.cQ = c.cX = c.cI = c.cR = ve;
    }

    // The roles get their own copies because setRoleColour rewrites them, while the capability
    // strings stay as decoded.
    copyRole(state.roleStart[RoleStandout], c.so);
    copyRole(state.roleEnd[RoleStandout], c.se);
    copyRole(state.roleStart[RoleBold], c.md);
    copyRole(state.roleEnd[RoleBold], c.me);
    copyRole(state.roleStart[RoleUnderlined], c.us);
    copyRole(state.roleEnd[RoleUnderlined], c.ue);
    copyRole(state.roleStart[RoleItalics], c.as);
    copyRole(state.roleEnd[RoleItalics], c.ae);
    copyRole(state.roleStart[RolePopup], c.so);
#ifndef TAMZO_REDUCED
    copyRole(state.roleStart[RoleVisible], c.mv);
#endif
    copyRole(state.normal, Empty);
    state.currentEnd = -1;
}

// The column comes first here, unlike in moveTo. Both count from 0: row 4, column 9 gives ESC
// [5;10H in the ANSI form, and in the other form the characters with codes 36 and 41.
const char* cursorMotion(int column, int row) {
    static char result[32];
    const char* cm = state.caps.cm;
    if (cm && cm[0] && (cm[1] == 'Y' || cm[1] == '=')) {
        std::snprintf(result, sizeof result, "\033%c%c%c", cm[1], row + 32, column + 32);
    } else {
        std::snprintf(result, sizeof result, "\033[%d;%dH", row + 1, column + 1);
    }
    return result;
}

void sendCapability(const char* s) {
    if (s) console::appendRaw(s, static_cast<int>(std::strlen(s)));
}

// Reads the known cursor place before sending and puts it back after; a place that was unknown
// stays unknown.
void sendInPlace(const char* s) {
    console::CursorSpot at = console::capabilityCursor();
    sendCapability(s);
    console::setCapabilityCursor(at.row, at.column);
}

void moveTo(int row, int column) {
    if (directVideo()) {
        console::moveTo(row, column);
        return;
    }
    console::oweFreshLine(false); // output placed by a cursor motion owes no fresh line
    // Where the cursor is known, the shortest way there: nothing, a carriage return, or a
    // carriage return and a newline (never from the bottom row, where it would scroll).
    console::CursorSpot at = console::capabilityCursor();
    if (at.row >= 0 && at.row == row && at.column == column) return;
    bool nextRow = row == at.row + 1 && row < console::startConsole().rows;
    if (at.row >= 0 && column == 0 && (row == at.row || nextRow)) {
        sendCapability(row == at.row ? "\r" : "\r\n");
    } else {
        sendCapability(cursorMotion(column, row));
    }
    console::setCapabilityCursor(row, column);
}

void clearToEndOfLine() {
    if (directVideo())
        console::clearToEndOfLine();
    else
        sendInPlace(state.caps.ce);
}

void clearScreen() {
    if (directVideo()) {
        console::clearScreen();
        return;
    }
    // Clears row by row, and only the editor's rows; clearBelowScreen handles the rest of a taller
    // terminal. The cursor ends in the top left corner.
    for (int r = 0; r < state.rows; ++r) {
        moveTo(r, 0);
        sendCapability(state.caps.ce);
    }
    moveTo(0, 0);
}

void clearBelowScreen() {
    int terminalRows = console::startConsole().rows;
    for (int r = state.rows; r < terminalRows; ++r) {
        moveTo(r, 0);
        clearToEndOfLine();
    }
}

// On the capability path a missing string sends nothing and reports nothing. The same holds for
// deleteLine and reverseScroll, hence the can... queries.
void insertLine() {
    if (directVideo())
        console::insertLine();
    else
        sendCapability(state.caps.al);
}

void deleteLine() {
    if (directVideo())
        console::deleteLine();
    else
        sendCapability(state.caps.dl);
}

void reverseScroll() {
    if (directVideo())
        console::reverseScroll();
    else
        sendCapability(state.caps.sr);
}

void cursorUp() {
    if (directVideo())
        console::cursorUp();
    else
        sendCapability(state.caps.up);
}

void insertCharacter(int c) {
    if (!directVideo()) {
        // Insert mode is switched on, or room made for one character, before the character is
        // written, and the mode is switched off after it. An entry may have both strings, and then
        // both are sent. Only the character itself moves the known cursor.
        if (*state.caps.im) sendInPlace(state.caps.im);
        if (*state.caps.ic) sendInPlace(state.caps.ic);
    }
    putChar(c);
    if (!directVideo() && *state.caps.ei) sendInPlace(state.caps.ei);
}

void deleteCharacter() {
    // Direct video does nothing here, and canDeleteCharacter answers false for it.
    if (!directVideo()) sendInPlace(state.caps.dc);
}

void attributeStart(int role) {
    bool known = role == RoleBold || role == RoleUnderlined || role == RoleItalics;
    if (directVideo()) {
        console::setCurrentRole(known ? role : RoleNormal);
        return;
    }
    // The attribute in force is ended before another starts, so bold, underlined and italics do
    // not add up. This also happens for an unknown role, which therefore just ends the attribute.
    if (state.currentEnd >= 0) sendInPlace(state.roleEnd[state.currentEnd].data());
    state.currentEnd = -1;
    if (!known) return;
    sendInPlace(state.roleStart[role].data());
    state.currentEnd = role;
}

void attributeEnd() {
    if (directVideo()) {
        console::setCurrentRole(RoleNormal);
        return;
    }
    // Only an attribute on record is ended, so a second call in a row sends nothing.
    if (state.currentEnd >= 0) sendInPlace(state.roleEnd[state.currentEnd].data());
    state.currentEnd = -1;
}

void standoutOn() {
    if (directVideo()) {
        console::setCurrentRole(RoleStandout);
        return;
    }
    sendInPlace(state.roleStart[RoleStandout].data());
    // Lets a following attributeStart or attributeEnd send the standout end string.
    state.currentEnd = RoleStandout;
}

void standoutOff() {
    if (directVideo()) {
        console::setCurrentRole(RoleNormal);
        return;
    }
    sendInPlace(state.roleEnd[RoleStandout].data());
    state.currentEnd = -1;
}

void writeReturnPrompt(const char* text, bool clearRest) {
    standoutOn();
    putString(text);
    standoutOff();
    if (clearRest) clearToEndOfLine();
    flushOutput();
}

void setRoleColour(int role, uint8_t attribute) {
#ifndef TAMZO_REDUCED
    constexpr int LastRole = RoleVisible;
#else
    constexpr int LastRole = RolePopup;
#endif
    if (role < 0 || role > LastRole) return;
    if (!colourCapable()) {
        showError("Don't know how to set colors for this terminal");
        return;
    }
    RoleString sequence{};
    std::snprintf(sequence.data(), sequence.size(), "\033[m\033[3%c;4%c%s%sm",
                  ColourDigits[attribute & 7], ColourDigits[(attribute >> 4) & 7],
                  (attribute & 0x08) ? ";1" : "", (attribute & 0x80) ? ";5" : "");
    if (role == RoleNormal) {
        for (int r = RoleStandout; r <= RoleItalics; ++r)
            if (std::strcmp(state.roleEnd[r].data(), state.normal.data()) == 0)
                state.roleEnd[r] = sequence;
        state.normal = sequence;
        sendCapability(state.normal.data());
        return;
    }
    state.roleStart[role] = sequence;
    if (role <= RoleItalics) state.roleEnd[role] = state.normal;
}

void setColour(int role, uint8_t attribute) {
    if (directVideo())
        console::setRoleAttribute(role, attribute);
    else
        setRoleColour(role, attribute);
}

void setShape(int which) {
    if (directVideo()) {
        // Thin for quitting, ex and visual command; thick for input and replace.
        if (which == 3 || which == 4)
            console::thickCursor();
        else
            console::thinCursor();
        return;
    }
    // The order matches the numbering of the states; a number outside 0 to 4 sends nothing on this
    // path.
    const char* shapes[] = {state.caps.cQ, state.caps.cX, state.caps.cV, state.caps.cI,
                            state.caps.cR};
    if (which >= 0 && which < 5 && shapes[which]) sendCapability(shapes[which]);
}

bool canInsertLine() {
    return directVideo() || state.caps.al;
}
bool canDeleteLine() {
    return directVideo() || state.caps.dl;
}
bool canReverseScroll() {
    return directVideo() || state.caps.sr;
}
bool canInsertCharacter() {
    // Both strings are "" rather than null once the capabilities have been read, so they can be
    // dereferenced.
    return directVideo() || *state.caps.ic || *state.caps.im;
}
bool canDeleteCharacter() {
    return !directVideo() && state.caps.dc;
}
bool autoMargin() {
    // A screen narrower than the terminal never reaches the margin where it would wrap.
    return directVideo() ||
           (state.caps.autoMargin && state.columns >= console::startConsole().columns);
}

const char* functionKey(int slot) {
    // An unset slot also yields "", so the result can be used without a null check.
    if (slot < 0 || slot >= 40 || !state.caps.functionKeys[slot]) return Empty;
    return state.caps.functionKeys[slot];
}

void resetForTests() {
    state = State{};
    // Zero would name a role whose end string is pending, so a cleared state still needs -1 here.
    state.currentEnd = -1;
    state.lastShapeContext = -1;
}

} // namespace terminal

using terminal::state;

void initTerminal() {
    const char* term = std::getenv("TERM");
    const char* name = term ? term : "pcbios";
    std::snprintf(state.name.data(), state.name.size(), "%s", name);
    state.currentEnd = -1;
    state.lastShapeContext = -1;
    options::state.pcbios = std::strcmp(name, "pcbios") == 0;

    const char* entry = nullptr;
    const char* termcap = std::getenv("TERMCAP");
    if (termcap) {
        const char* end = std::strchr(termcap, ':');
        size_t field = end ? static_cast<size_t>(end - termcap) : std::strlen(termcap);
        size_t n = std::strlen(name);
        for (size_t i = 0; n > 0 && i + n <= field && !entry; ++i)
            if (std::strncmp(termcap + i, name, n) == 0) entry = termcap;
    }
    if (!entry) entry = terminal::builtinEntry(name);
    if (!entry && terminaldb::describesAnsiScreen(name)) {
        // An ANSI screen the host knows: the console drives it, with the console's keys.
        options::state.pcbios = 1;
        entry = terminal::builtinEntry("pcbios");
    }
    if (!entry && !console::outputIsTerminal() && !inputIsTerminal()) {
        // No terminal to draw on: ex mode reads and writes plain lines and needs no
        // description. Visual mode still does (terminalDescribed).
        options::state.pcbios = 1;
        entry = terminal::builtinEntry("pcbios");
        state.undescribed = true;
    }
    if (!entry) terminal::fail("Unrecognized TERM type\n", 3);

    terminal::readCapabilities(entry);
    const terminal::Capabilities& c = state.caps;
    if (!c.up) terminal::fail("This termcap entry lacks the :up=: capability\n", 1);
    if (!c.cm) terminal::fail("This termcap entry lacks the :cm=: capability\n", 1);
    if (!c.ce) terminal::fail("This termcap entry lacks the :ce=: capability\n", 1);

    state.rows = c.li;
    state.columns = c.co;
    console::DisplayMode mode = console::startConsole();
    // The console's size is real on this host when the terminal reports one, however small.
    if (console::sizeKnown() || (mode.rows > 1 && mode.columns > 29)) {
        state.rows = std::min(mode.rows, terminal::MaximumSize);
        state.columns = std::min(mode.columns, terminal::MaximumSize);
    }
    if (state.rows < 2 || state.columns < 30) terminal::fail("Screen too small\n", 2);
    state.initialised = true;
    enterScreenState(true);
}

namespace {

// Back from a program whose output is on the shell's screen: the prompt waits below that
// output, and only the key brings the editor's screen back, painted whole. ":" reads another
// command line on it at once.
void promptOnShellScreen() {
    console::holdInterrupt();
    console::enterRawKeyboard();
    terminal::writeReturnPrompt(terminal::PressReturnText, false);
    int key = getKey(0);
    // The shell's screen goes on below the prompt: a program run next, or the shell after the
    // editor exits, starts on a line of its own.
    putChar('\n');
    flushOutput();
    // What the program and the prompt wrote is on the other screen, not below the editor's.
    finishOutput();
    enterScreenState(true);
    host::switchToVisualMode();
    if (key == ':') insertTypeAhead(0, ":", false);
    redraw(NoPosition);
    redraw(cursor, false);
    flushOutput();
    console::lineWritten = false;
    console::releaseInterrupt();
}

} // namespace

namespace {

bool pasteWanted = false;

// Bracketed paste as visual mode wants it and the terminal allows it.
void applyBracketedPaste() {
    bool ansi = options::state.pcbios || terminal::colourCapable();
    console::setBracketedPaste(pasteWanted && state.inScreenState && ansi);
}

} // namespace

void wantBracketedPaste(bool wanted) {
    pasteWanted = wanted;
    applyBracketedPaste();
}

bool suspendEditor() {
    if (!jobControlled()) return false;
    bool inScreen = state.inScreenState;
    leaveScreenState();
    console::restoreTerminal();
    flushOutput();
    stopForShell();
    // Continued (fg): the terminal may have been changed and resized meanwhile.
    if (inScreen) {
        enterScreenState(true);
        console::forgetTerminal();
        console::checkSize();
        if (EditorMode == Visual || EditorMode == VisualColon) redraw(NoPosition);
        flushOutput();
    } else {
        console::enterRawKeyboard();
    }
    return true;
}

void enterScreenState(bool quiet) {
    if (!state.inScreenState && !quiet) {
        promptOnShellScreen();
        return;
    }
    if (!state.inScreenState) {
        console::enterFullScreen();
        if (!options::state.pcbios && state.caps.ti) {
            flushOutput();
            console::writeDirect(state.caps.ti, static_cast<int>(std::strlen(state.caps.ti)));
        }
        terminal::sendCapability(state.caps.ks);
        state.inScreenState = true;
        terminal::applyScrollRegion();
        applyBracketedPaste();
    }
    if (quiet) return;
    console::holdInterrupt();
    // Shown again on the bottom row of a resized screen.
    auto showPrompt = [] {
        terminal::moveTo(state.rows - 1, 0);
        terminal::writeReturnPrompt(terminal::PressReturnText, true);
    };
    showPrompt();
    void (*wake)() = keys::state.afterWake;
    keys::state.afterWake = showPrompt;
    int key = getKey(0);
    keys::state.afterWake = wake;
    if (key == ':') {
        host::readColonLineNext();
        putChar('\n');
    } else {
        host::switchToVisualMode();
        redraw(NoPosition);
    }
    console::lineWritten = false;
    console::releaseInterrupt();
}

void leaveScreenState() {
    if (!state.inScreenState) return;
    state.inScreenState = false;
    applyBracketedPaste();         // a program or the shell gets the terminal without it
    terminal::applyScrollRegion(); // the whole terminal scrolls again
    terminal::setShape(0);
    if (!options::state.pcbios) {
        flushOutput();
        if (state.caps.te)
            console::writeDirect(state.caps.te, static_cast<int>(std::strlen(state.caps.te)));
    }
    terminal::sendCapability(state.caps.ke);
    if (options::state.pcbios) {
        console::setLeavingAttribute();
    } else if (state.caps.up && std::strcmp(state.caps.up, "\033[A") == 0 &&
               console::outputIsTerminal()) {
        terminal::sendCapability("\033[37;40m\033[m");
        terminal::sendCapability(state.caps.ce);
    }
    flushOutput();
    console::leaveFullScreen();
}

void pressReturnPrompt() {
    enterScreenState(false);
}

int screenRows() {
    // Gives a usable size even before the terminal has been set up; the columns below do the same.
    return state.rows > 0 ? state.rows : 25;
}
int screenColumns() {
    return state.columns > 0 ? state.columns : 80;
}

void setScreenSize(int rows, int columns) {
    // Each dimension is taken by itself, so 0 for one of them changes only the other. The limits
    // are those of onResize.
    if (rows > 1) state.rows = rows;
    if (columns > 29) state.columns = columns;
    terminal::applyScrollRegion();
}

bool terminalDescribed() {
    return !state.undescribed;
}

const char* terminalName() {
    // An empty name, whether from an empty TERM or before start-up, is reported this way too.
    return state.name[0] ? state.name.data() : "pcbios";
}

bool hasVisualBell() {
    return state.caps.vb != nullptr;
}
