// readKeys: key input from standard input. From a terminal, escape sequences are turned
// into "#" plus the PC scan code, the erase key into Backspace (8) and UTF-8 into code page
// 437; from anything else the bytes are the keys, untranslated.
#include "host/keyboard.h"

#include "host/characters.h"
#include "host/console.h"
#include "host/console_glyphs.h"
#include "host/console_internal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace keyboard {

namespace {

constexpr int PushBackRoom = 32; // more than a sequence's parameters, final and introducer
constexpr int TimedOut = -2;     // no byte within the wait (or a signal other than SIGWINCH)
constexpr int EndOfInput = -1;

struct State {
    // Bytes read but not yet decoded; a paste is read through it in large pieces.
    std::array<unsigned char, 4096 + PushBackRoom> held{};
    int start = 0;
    int count = 0;
    bool endSeen = false;
    int erase = -1; // the terminal's erase character, once looked up; 0 for none
    // Input that is not a terminal ended its last read with a carriage return: whether it is
    // half of a line end is known with the next byte.
    bool returnHeld = false;
    // The last byte of that input was a Ctrl-V that quotes the next one.
    bool quoting = false;
    // A paste has begun and is not over: its bytes are for readPaste, unless released as keys.
    bool pasteOpen = false;
    bool pasteReleased = false;
    int pasteMatched = 0;     // the bytes of the end marker seen so far
    bool pasteReturn = false; // the last byte of the paste was a carriage return
};

constexpr char PasteEnd[] = "\033[201~";
constexpr int PasteEndLength = sizeof PasteEnd - 1;

State state;

// Bytes that are not from a terminal: a carriage return directly before a line feed is part
// of the line end, so the pair becomes one line feed (as in a command file), unless a Ctrl-V
// quotes it. A carriage return that ends the bytes read is held back until the next byte is
// known; the buffer has room for it in front.
int joinLineEnds(char* buffer, int n) {
    constexpr char CtrlV = 0x16;
    if (state.returnHeld && buffer[0] != '\n') {
        std::memmove(buffer + 1, buffer, static_cast<size_t>(n));
        buffer[0] = '\r';
        n++;
    }
    state.returnHeld = false;
    int out = 0;
    for (int i = 0; i < n; i++) {
        const char c = buffer[i];
        if (c == '\r' && !state.quoting) {
            if (i + 1 == n) {
                state.returnHeld = true;
                break;
            }
            if (buffer[i + 1] == '\n') continue;
        }
        state.quoting = c == CtrlV && !state.quoting;
        buffer[out++] = c;
    }
    return out;
}

long long nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal went away (it reads as hung up): that is its hang-up, whether or not SIGHUP has come
// yet. A session leader gets SIGHUP at once, an editor started from a shell only when the shell
// has gone: until then it must not take the end of its keys for a quit, which would delete the
// text. The fatal handler hands the text off and ends the program; with SIGHUP ignored the
// keyboard input simply ends.
void terminalWentAway() {
    if (console::inputIsTerminal()) raise(SIGHUP);
}

// One byte of input, waiting at most waitMs (-1: without limit).
int nextByte(int waitMs) {
    if (state.count > 0) {
        --state.count;
        return state.held[state.start++];
    }
    if (state.endSeen) return EndOfInput;
    long long deadline = waitMs < 0 ? -1 : nowMs() + waitMs;
    for (;;) {
        int remaining = -1;
        if (deadline >= 0) {
            long long left = deadline - nowMs();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        struct pollfd pfd {
            STDIN_FILENO, POLLIN, 0
        };
        int r = poll(&pfd, 1, remaining);
        if (r < 0) {
            if (errno == EINTR && console::handleResize()) {
                // Waiting without limit: the caller repaints for the new size and waits again.
                if (waitMs < 0) return TimedOut;
                continue;
            }
            if (errno == EINTR) return TimedOut;
            state.endSeen = true;
            return EndOfInput;
        }
        if (r == 0) return TimedOut;
        ssize_t n = ::read(STDIN_FILENO, state.held.data() + PushBackRoom,
                           state.held.size() - PushBackRoom);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A hung-up terminal reads as its end and polls as hung up; a Ctrl-D typed to a terminal
        // in line mode reads as an end only.
        if (n <= 0 && ((pfd.revents & POLLHUP) || (n < 0 && errno == EIO))) terminalWentAway();
        if (n <= 0) {
            state.endSeen = true;
            return EndOfInput;
        }
        state.start = PushBackRoom + 1;
        state.count = static_cast<int>(n) - 1;
        return state.held[PushBackRoom];
    }
}

void pushBack(int byte) {
    if (state.start == 0) return; // cannot happen: a read leaves PushBackRoom bytes free
    state.held[--state.start] = static_cast<unsigned char>(byte);
    ++state.count;
}

// Decodes the key that begins with byte into key (up to 2 bytes); returns its length, 0
// when the bytes were no key (they are dropped).
// The byte the terminal sends for its erase key (the Backspace key), as its settings name it.
int eraseCharacter() {
    if (state.erase < 0) {
        struct termios t;
        state.erase = 0x7F;
        if (tcgetattr(STDIN_FILENO, &t) == 0)
            state.erase = t.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : t.c_cc[VERASE];
    }
    return state.erase;
}

int decodeKey(int byte, char* key) {
    // The Backspace key reaches the editor as the console's Backspace, code 8, whatever byte
    // this terminal sends for it.
    if (byte != 0 && byte == eraseCharacter()) {
        key[0] = 8;
        return 1;
    }
    if (byte == 27) {
        int next = nextByte(EscapeWaitMs);
        if (next != '[' && next != 'O') {
            if (next >= 0) pushBack(next);
            key[0] = 27;
            return 1;
        }
        char introducer = static_cast<char>(next);
        std::array<char, 16> parameters{};
        size_t length = 0;
        bool tooLong = false;
        int c = nextByte(EscapeWaitMs);
        if (introducer == '[' && c == '[') {
            // The Linux console's F1-F5: ESC [ [ A to E.
            c = nextByte(EscapeWaitMs);
            if (c >= 'A' && c <= 'E') {
                key[0] = '#';
                key[1] = static_cast<char>(';' + (c - 'A'));
                return 2;
            }
            if (c >= 0) pushBack(c);
            pushBack('[');
            pushBack('[');
            key[0] = 27;
            return 1;
        }
        while (c >= 0x20 && c <= 0x3F) {
            if (length + 1 < parameters.size())
                parameters[length++] = static_cast<char>(c);
            else
                tooLong = true;
            c = nextByte(EscapeWaitMs);
        }
        int scan = 0;
        bool final = c >= 0x40 && c <= 0x7E;
        if (introducer == '[' && c == '~' && !tooLong &&
            (std::strcmp(parameters.data(), "200") == 0 ||
             std::strcmp(parameters.data(), "201") == 0)) {
            // The paste markers are no keys: the start opens a paste, and an end that closes
            // none (a paste given up as keys) is dropped.
            if (parameters[2] == '0') {
                state.pasteOpen = true;
                state.pasteReleased = false;
                state.pasteMatched = 0;
                state.pasteReturn = false;
            } else {
                state.pasteOpen = false;
            }
            return 0;
        }
        if (final && !tooLong)
            scan = scanCodeForSequence(introducer, parameters.data(), static_cast<char>(c));
        if (scan == 0) {
            // Not a key after all (keys typed quickly after Escape, such as Escape and "O" to
            // open a line, or a sequence cut short): they are keys of their own, Escape first.
            // A sequence too long to keep is dropped.
            if (tooLong && final) return 0;
            if (c >= 0) pushBack(c);
            if (!tooLong) {
                for (size_t i = length; i > 0; --i)
                    pushBack(static_cast<unsigned char>(parameters[i - 1]));
                pushBack(introducer);
            }
            key[0] = 27;
            return 1;
        }
        key[0] = '#';
        key[1] = static_cast<char>(scan);
        return 2;
    }
    if (byte < 0x80 || !console::localeIsUtf8()) {
        key[0] = static_cast<char>(byte);
        return 1;
    }
    // UTF-8: a character with a code page 437 byte arrives as that byte; others ring the bell.
    int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
    char32_t cp = static_cast<char32_t>(byte & (more == 3 ? 0x07 : more == 2 ? 0x0F : 0x1F));
    std::array<char, 5> bytes{}; // the sequence as read, NUL-terminated
    bytes[0] = static_cast<char>(byte);
    bool valid = more > 0 && byte < 0xF8;
    for (int i = 0; valid && i < more; ++i) {
        int c = nextByte(EscapeWaitMs);
        if (c < 0x80 || c > 0xBF) {
            if (c >= 0) pushBack(c);
            valid = false;
            break;
        }
        bytes[i + 1] = static_cast<char>(c);
        cp = (cp << 6) | static_cast<char32_t>(c & 0x3F);
    }
    if (console::textIsUtf8()) {
        // The text is UTF-8 too: a whole well-formed character arrives as its bytes. One cut
        // short ends at the NUL, so the text's own rule gives it fewer bytes than its lead asks.
        int length = characters::sequenceLength(bytes.data(), 0, true);
        if (length != more + 1) {
            console::writeDirect("\a", 1);
            return 0;
        }
        std::memcpy(key, bytes.data(), static_cast<size_t>(length));
        return length;
    }
    uint8_t b = valid ? console::byteForCodePoint(cp) : 0;
    if (b == 0) {
        console::writeDirect("\a", 1);
        return 0;
    }
    key[0] = static_cast<char>(b);
    return 1;
}

int functionKey(int number, int modifiers) {
    // modifiers as xterm reports them less one: 1 shift, 2 alt, 4 control
    if (modifiers & 4) return '^' + number - 1;
    if (modifiers & 2) return 'h' + number - 1;
    if (modifiers & 1) return 'T' + number - 1;
    return ';' + number - 1;
}

} // namespace

int scanCodeForSequence(char introducer, const char* parameters, char final) {
    int first = 0, second = 0;
    bool haveFirst = false;
    const char* p = parameters;
    while (*p >= '0' && *p <= '9') {
        first = first * 10 + (*p++ - '0');
        haveFirst = true;
        if (first > 1000) return 0;
    }
    if (*p == ';') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            second = second * 10 + (*p++ - '0');
            if (second > 1000) return 0;
        }
    }
    if (*p != '\0') return 0;
    // The modifier: "1;5C" in the CSI form, "5C" in some SS3 forms.
    int modifier = second;
    if (introducer == 'O' && haveFirst && second == 0) modifier = first;
    int modifiers = modifier > 1 ? modifier - 1 : 0;
    switch (final) {
    case 'A':
        return 'H';
    case 'B':
        return 'P';
    case 'C':
        return (modifiers & 4) ? 't' : 'M';
    case 'D':
        return (modifiers & 4) ? 's' : 'K';
    case 'H':
        return 'G';
    case 'F':
        return 'O';
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return functionKey(final - 'P' + 1, modifiers);
    case '~':
        break;
    default:
        return 0;
    }
    if (introducer != '[') return 0;
    switch (first) {
    case 1:
    case 7:
        return 'G';
    case 2:
        return 'R';
    case 3:
        return 'S';
    case 4:
    case 8:
        return 'O';
    case 5:
        return 'I';
    case 6:
        return 'Q';
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return functionKey(first - 10, modifiers);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return functionKey(first - 11, modifiers);
    default:
        return 0;
    }
}

void resetForTests() {
    state = State{};
}

void releasePaste() {
    if (state.pasteOpen) state.pasteReleased = true;
}

int readPaste(char* buffer, int room) {
    int n = 0;
    // A byte of the text: line ends become line feeds.
    auto put = [&](unsigned char c) {
        if (c == '\n' && state.pasteReturn) {
            state.pasteReturn = false;
            return;
        }
        state.pasteReturn = c == '\r';
        buffer[n++] = c == '\r' ? '\n' : static_cast<char>(c);
    };
    // Room for the bytes of a marker begun and then broken, and the byte that broke it.
    const int limit = room - PasteEndLength - 1;
    while (state.pasteOpen && !state.pasteReleased && n < limit) {
        int byte;
        if (state.count > 0) {
            if (state.pasteMatched == 0) {
                // Most of a paste: a run of bytes that are neither line ends nor Escape.
                const unsigned char* run = state.held.data() + state.start;
                int most = std::min(state.count, limit - n);
                int length = 0;
                while (length < most && run[length] != 27 && run[length] != '\r' &&
                       run[length] != '\n')
                    length++;
                if (length > 0) {
                    std::memcpy(buffer + n, run, static_cast<size_t>(length));
                    n += length;
                    state.start += length;
                    state.count -= length;
                    state.pasteReturn = false;
                    continue;
                }
            }
            --state.count;
            byte = state.held[state.start++];
        } else {
            if (n > 0) break; // what is here goes now; the next call waits for more
            long long deadline = nowMs() + PasteWaitMs;
            do {
                long long left = deadline - nowMs();
                byte = nextByte(left > 0 ? static_cast<int>(left) : 0);
            } while (byte == TimedOut && nowMs() < deadline);
            if (byte < 0) {
                // The terminal went quiet or away within a paste: it is over as it stands.
                for (int i = 0; i < state.pasteMatched; i++)
                    put(static_cast<unsigned char>(PasteEnd[i]));
                state.pasteOpen = false;
                break;
            }
        }
        if (byte == static_cast<unsigned char>(PasteEnd[state.pasteMatched])) {
            if (++state.pasteMatched == PasteEndLength) state.pasteOpen = false;
            continue;
        }
        // A marker begun and broken is text; the byte that broke it may begin another.
        for (int i = 0; i < state.pasteMatched; i++) put(static_cast<unsigned char>(PasteEnd[i]));
        state.pasteMatched = 0;
        if (byte == 27) {
            state.pasteMatched = 1;
            continue;
        }
        put(static_cast<unsigned char>(byte));
    }
    return n;
}

} // namespace keyboard

int readKeys(char* buffer, int room, int timeoutTenths) {
    using namespace keyboard;
    if (room <= 0) return 0;
    flushOutput();
    if (state.pasteOpen && !state.pasteReleased) return PasteWaiting;
    int waitMs = timeoutTenths > 0 ? timeoutTenths * 100 : -1;
    if (!console::inputIsTerminal()) {
        // Not a terminal: the bytes are the keys; the end of the input ends the keyboard.
        if (state.count > 0) {
            int n = room < state.count ? room : state.count;
            std::memcpy(buffer, state.held.data() + state.start, static_cast<size_t>(n));
            state.start += n;
            state.count -= n;
            return n;
        }
        if (state.endSeen) return EndOfKeyboardInput;
        if (waitMs >= 0) {
            struct pollfd pfd {
                STDIN_FILENO, POLLIN, 0
            };
            int r = poll(&pfd, 1, waitMs);
            if (r == 0 || (r < 0 && errno == EINTR)) return 0;
        }
        for (;;) {
            // A held carriage return may go in front of what is read.
            int wanted = state.returnHeld ? room - 1 : room;
            if (wanted <= 0) {
                state.returnHeld = false;
                buffer[0] = '\r';
                return 1;
            }
            ssize_t n = ::read(STDIN_FILENO, buffer, static_cast<size_t>(wanted));
            if (n < 0 && errno == EINTR) return 0;
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) {
                state.endSeen = true;
                if (state.returnHeld) {
                    state.returnHeld = false;
                    buffer[0] = '\r';
                    return 1;
                }
                return EndOfKeyboardInput;
            }
            int kept = joinLineEnds(buffer, static_cast<int>(n));
            if (kept > 0) return kept;
        }
    }
    long long deadline = waitMs < 0 ? -1 : nowMs() + waitMs;
    int stored = 0;
    for (;;) {
        int wait = -1;
        if (stored > 0) {
            wait = 0; // take what is already there, do not wait for more
        } else if (deadline >= 0) {
            long long left = deadline - nowMs();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int byte = nextByte(wait);
        if (byte == EndOfInput) return stored > 0 ? stored : EndOfKeyboardInput;
        // Timed out, or interrupted by a signal (the caller looks at the interrupt flag).
        if (byte == TimedOut) return stored;
        char key[4];
        int n = decodeKey(byte, key);
        // The keys before a paste go first; the paste waits for the next call.
        if (state.pasteOpen && !state.pasteReleased) return stored > 0 ? stored : PasteWaiting;
        if (n == 0) continue;
        if (stored + n > room) {
            // No room for a two-byte key: keep it for the next call.
            // "#" and a scan code decode to themselves when read again.
            for (int i = n - 1; i >= 0; --i) pushBack(static_cast<unsigned char>(key[i]));
            return stored;
        }
        std::memcpy(buffer + stored, key, static_cast<size_t>(n));
        stored += n;
        if (stored >= room) return stored;
    }
}
