// The key reader: escape sequences to "#"+scan code, the lone Escape, UTF-8 to code page
// 437, and untranslated bytes from a pipe.
#include "host/console.h"
#include "host/console_glyphs.h"
#include "host/keyboard.h"
#include "options/options.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

struct SequenceCase {
    char introducer;
    const char* parameters;
    char final;
    int scan;
};

TEST(ConsoleKeyboard, SequencesGiveTheConsoleScanCodes) {
    const SequenceCase cases[] = {
        {'[', "", 'A', 'H'},     {'[', "", 'B', 'P'},     {'[', "", 'C', 'M'},
        {'[', "", 'D', 'K'},     {'O', "", 'A', 'H'},     {'O', "", 'D', 'K'},
        {'[', "", 'H', 'G'},     {'[', "", 'F', 'O'},     {'O', "", 'H', 'G'},
        {'O', "", 'F', 'O'},     {'[', "1", '~', 'G'},    {'[', "7", '~', 'G'},
        {'[', "4", '~', 'O'},    {'[', "8", '~', 'O'},    {'[', "5", '~', 'I'},
        {'[', "6", '~', 'Q'},    {'[', "2", '~', 'R'},    {'[', "3", '~', 'S'},
        {'[', "1;5D", 'D', 's'}, {'[', "1;5C", 'C', 't'}, {'[', "1;2C", 'C', 'M'},
        {'O', "", 'P', ';'},     {'O', "", 'S', '>'},     {'[', "11", '~', ';'},
        {'[', "15", '~', '?'},   {'[', "17", '~', '@'},   {'[', "21", '~', 'D'},
        {'[', "1;2P", 'P', 'T'}, {'[', "21;2", '~', ']'}, {'[', "1;5P", 'P', '^'},
        {'[', "21;5", '~', 'g'}, {'[', "1;3P", 'P', 'h'}, {'[', "21;3", '~', 'q'},
        {'O', "2", 'P', 'T'},    {'[', "99", '~', 0},     {'[', "", 'Z', 0},
        {'O', "", '~', 0},       {'[', "1;5x", 'C', 0},
    };
    for (const SequenceCase& c : cases) {
        // "1;5D" etc. above carry the final in the parameters column for readability.
        std::string p = c.parameters;
        if (!p.empty() && p.back() == c.final) p.pop_back();
        EXPECT_EQ(keyboard::scanCodeForSequence(c.introducer, p.c_str(), c.final), c.scan)
            << "ESC " << c.introducer << p << c.final;
    }
}

TEST(ConsoleGlyphs, CodePage437RoundTrip) {
    EXPECT_EQ(console::glyphOf('A'), U'A');
    EXPECT_EQ(console::glyphOf(0x82), U'\u00E9');
    EXPECT_EQ(console::glyphOf(0xB3), U'\u2502');
    EXPECT_EQ(console::glyphOf(0xDB), U'\u2588');
    EXPECT_EQ(console::glyphOf(0xE1), U'\u00DF');
    EXPECT_EQ(console::glyphOf(0xFF), U'\u00A0');
    EXPECT_EQ(console::glyphOf(0x01), U'\u263A');
    for (int b = 0x80; b <= 0xFF; ++b)
        EXPECT_EQ(console::byteForCodePoint(console::glyphOf(static_cast<uint8_t>(b))), b) << b;
    EXPECT_EQ(console::byteForCodePoint(U'\u20AC'), 0); // the euro sign has no byte
    char buf[4];
    ASSERT_EQ(console::glyphUtf8(0xC4, buf), 3); // U+2500
    EXPECT_EQ(std::string(buf, 3), "\xE2\x94\x80");
}

// Standard input replaced by a pseudo-terminal (or a pipe) for the length of a test.
class KeyboardInput : public ::testing::Test {
  protected:
    void SetUp() override {
        savedIn_ = dup(STDIN_FILENO);
        setenv("LC_ALL", "C.UTF-8", 1);
        options::state.pcbios = 1;
    }
    void TearDown() override {
        dup2(savedIn_, STDIN_FILENO);
        ::close(savedIn_);
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        keyboard::resetForTests();
        console::resetForTests();
    }
    void usePty() {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        struct termios t;
        tcgetattr(slave_, &t);
        cfmakeraw(&t); // as the editor's full-screen state leaves it
        tcsetattr(slave_, TCSANOW, &t);
        dup2(slave_, STDIN_FILENO);
        keyboard::resetForTests();
        console::resetForTests();
    }
    // Standard input becomes a pipe's reading end; writeEnd is its other end.
    void usePipe(int& writeEnd) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        keyboard::resetForTests();
        console::resetForTests();
        writeEnd = fds[1];
    }
    void send(const std::string& s) {
        ASSERT_EQ(::write(master_, s.data(), s.size()), (ssize_t)s.size());
    }
    std::string read(int timeoutTenths = 5) {
        char buf[64];
        int n = readKeys(buf, sizeof buf, timeoutTenths);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    int master_ = -1;
    int slave_ = -1;
    int savedIn_ = -1;
};

TEST_F(KeyboardInput, TerminalKeysArriveAsHashAndScanCode) {
    usePty();
    send("\x1b[A");
    EXPECT_EQ(read(), "#H");
    send("x\x1b[1;5Cy\x1bOP");
    EXPECT_EQ(read(), "x#ty#;");
    send("\x1b[3~");
    EXPECT_EQ(read(), "#S");
}

TEST_F(KeyboardInput, LoneEscapeIsTheEscapeKey) {
    usePty();
    send("\x1b");
    EXPECT_EQ(read(), "\x1b");
    send("\x1bx"); // Escape then a key: two keys
    EXPECT_EQ(read(), "\x1bx");
}

TEST_F(KeyboardInput, EscapeThenOTypedQuicklyAreTwoKeys) {
    usePty();
    send("\x1bO"); // nothing follows within the wait: not a sequence
    EXPECT_EQ(read(), "\x1bO");
    send("\x1b[1");
    EXPECT_EQ(read(), "\x1b[1");
}

TEST_F(KeyboardInput, SequenceCutShortByAFullReadKeepsEveryByte) {
    usePty();
    send("\x1b[1");
    usleep(10000); // the rest arrives in a later read, within the Escape wait
    send(std::string(100, '\x01'));
    std::string keys;
    char buf[256];
    int n;
    while ((n = readKeys(buf, sizeof buf, 1)) > 0) keys.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(keys, "\x1b[1" + std::string(100, '\x01'));
}

// Escape and what follows it at once, when they form no known key, are the keys typed:
// Escape then "O" to open a line, pasted or typed fast, loses nothing.
TEST_F(KeyboardInput, UnknownSequenceIsGivenBackAsTyped) {
    const struct {
        const char* sent;
        const char* keys;
    } cases[] = {
        {"\x1bOedit", "\x1bOedit"},
        {"\x1b[99~a", "\x1b[99~a"},
        {"\x1b[[xy", "\x1b[[xy"},
        {"\x1bO5e\x1bOP", "\x1bO5e#;"}, // a known key right after still decodes
        {"Oedit 1\x1bOedit 2\x1b", "Oedit 1\x1bOedit 2\x1b"},
    };
    usePty();
    for (const auto& c : cases) {
        send(c.sent);
        std::string keys;
        char buf[64];
        int n;
        while ((n = readKeys(buf, sizeof buf, 1)) > 0) keys.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(keys, c.keys) << c.sent;
    }
}

TEST_F(KeyboardInput, Utf8BecomesCodePage437) {
    usePty();
    send("\xC3\xA9\xE2\x94\x80"); // é and a box-drawing line
    EXPECT_EQ(read(), "\x82\xC4");
}

TEST_F(KeyboardInput, TheTerminalsEraseKeyIsBackspace) {
    struct Case {
        cc_t erase;
        const char* typed;
        const char* keys;
    } cases[] = {
        {0x7F, "ab\x7F", "ab\b"},          // the usual setting: DEL erases
        {0x7F, "a\b", "a\b"},              // control-H is Backspace anyway
        {'\b', "a\x7F\b", "a\x7F\b"},      // a terminal whose erase is control-H
        {_POSIX_VDISABLE, "\x7F", "\x7F"}, // no erase key: DEL is just DEL
    };
    for (const Case& c : cases) {
        usePty();
        struct termios t;
        tcgetattr(slave_, &t);
        t.c_cc[VERASE] = c.erase;
        tcsetattr(slave_, TCSANOW, &t);
        send(c.typed);
        EXPECT_EQ(read(), c.keys) << "erase " << static_cast<int>(c.erase);
        ::close(master_);
        ::close(slave_);
        master_ = slave_ = -1;
    }
}

TEST_F(KeyboardInput, TimeoutReturnsZero) {
    usePty();
    char buf[8];
    EXPECT_EQ(readKeys(buf, sizeof buf, 1), 0);
}

TEST_F(KeyboardInput, TwoByteKeyWaitsForRoom) {
    usePty();
    send("a\x1b[B");
    char buf[2];
    ASSERT_EQ(readKeys(buf, 2, 5), 1);
    EXPECT_EQ(buf[0], 'a');
    ASSERT_EQ(readKeys(buf, 2, 5), 2);
    EXPECT_EQ(std::string(buf, 2), "#P");
}

TEST_F(KeyboardInput, PipeBytesAreKeysUntranslatedAndEndIsEndOfInput) {
    int writeEnd = -1;
    ASSERT_NO_FATAL_FAILURE(usePipe(writeEnd));
    ASSERT_EQ(::write(writeEnd, "\x1b[A\xC3\xA9", 5), 5);
    ::close(writeEnd);
    char buf[16];
    int n = readKeys(buf, sizeof buf, 0);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(buf, 5), "\x1b[A\xC3\xA9");
    EXPECT_EQ(readKeys(buf, sizeof buf, 0), EndOfKeyboardInput);
    EXPECT_EQ(readKeys(buf, sizeof buf, 0), EndOfKeyboardInput);
}

// From a pipe a CR directly before a LF is part of the line end, also when the two arrive in
// different reads; a CR before anything else, or at the end of the input, stays a key.
TEST_F(KeyboardInput, PipeCarriageReturnBeforeLineFeedIsPartOfTheLineEnd) {
    struct Case {
        std::vector<std::string> writes; // written one after another
        std::string keys;                // every key read, in order
    } cases[] = {
        {{"w\r\nq\r\n"}, "w\nq\n"},
        {{"a\r", "\nb"}, "a\nb"},
        {{"x\r", "y\r\r\n"}, "x\ry\r\n"},
        {{"\r"}, "\r"},
        {{"end\r"}, "end\r"},
        {{"a\rb\n"}, "a\rb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        int writeEnd = -1;
        ASSERT_NO_FATAL_FAILURE(usePipe(writeEnd));
        std::string keys;
        char buf[16];
        // Each write but the last is read back before the next one goes; after the last the
        // pipe is closed (a lone CR waits for what follows it).
        for (size_t i = 0; i < c.writes.size(); i++) {
            const std::string& w = c.writes[i];
            ASSERT_EQ(::write(writeEnd, w.data(), w.size()), static_cast<ssize_t>(w.size()));
            if (i + 1 == c.writes.size()) break;
            int n = readKeys(buf, sizeof buf, 0);
            if (n > 0) keys.append(buf, static_cast<size_t>(n));
        }
        ::close(writeEnd);
        for (int n; (n = readKeys(buf, sizeof buf, 0)) != EndOfKeyboardInput;)
            if (n > 0) keys.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(keys, c.keys);
    }
}

} // namespace

namespace {

// Bracketed paste in the key reader: the keys before a paste come first, then PasteWaiting
// until the paste is read (its bytes literal, line ends as line feeds) or given up as keys.
class PasteReading : public KeyboardInput {
  protected:
    // The whole paste, as readPaste gives it in pieces of the room.
    std::string readWholePaste(int room = 64) {
        std::string text;
        std::vector<char> buf(static_cast<size_t>(room));
        for (int n; (n = keyboard::readPaste(buf.data(), room)) > 0;)
            text.append(buf.data(), static_cast<size_t>(n));
        return text;
    }
    int readResult() {
        char buf[64];
        return readKeys(buf, sizeof buf, 5);
    }
};

TEST_F(PasteReading, KeysBeforeThePasteComeFirstAndAfterItStay) {
    usePty();
    send("ab\x1b[200~pasted\x1b[201~cd");
    EXPECT_EQ(read(), "ab");
    EXPECT_EQ(readResult(), keyboard::PasteWaiting);
    EXPECT_EQ(readResult(), keyboard::PasteWaiting) << "it waits until it is taken";
    EXPECT_EQ(readWholePaste(), "pasted");
    EXPECT_EQ(read(), "cd");
}

TEST_F(PasteReading, TheTextIsLiteralButForLineEnds) {
    const struct {
        const char* sent;
        const char* text;
    } cases[] = {
        {"a\rb", "a\nb"},
        {"a\nb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"a\r\rb", "a\n\nb"},
        {"\x1b[A\x1bOP\t\x7f#H", "\x1b[A\x1bOP\t\x7f#H"},             // keys and erase are text
        {"\x1b[201x\x1b[20\x1b\x1b[2", "\x1b[201x\x1b[20\x1b\x1b[2"}, // broken end markers
        {"", ""},
    };
    for (const auto& c : cases) {
        usePty();
        send(std::string("\x1b[200~") + c.sent + "\x1b[201~z");
        ASSERT_EQ(readResult(), keyboard::PasteWaiting) << c.sent;
        EXPECT_EQ(readWholePaste(), c.text) << c.sent;
        EXPECT_EQ(read(), "z") << c.sent;
    }
}

TEST_F(PasteReading, AnEndMarkerSplitAcrossReadsAndPiecesEndsThePaste) {
    usePty();
    send("\x1b[200~" + std::string(100, 'p') + "\x1b[2");
    ASSERT_EQ(readResult(), keyboard::PasteWaiting);
    char buf[16];
    std::string text;
    int n = keyboard::readPaste(buf, sizeof buf);
    text.append(buf, static_cast<size_t>(n));
    while (text.size() < 100) {
        n = keyboard::readPaste(buf, sizeof buf);
        ASSERT_GT(n, 0);
        text.append(buf, static_cast<size_t>(n));
    }
    send("01~k");
    EXPECT_EQ(readWholePaste(16), "");
    EXPECT_EQ(text, std::string(100, 'p'));
    EXPECT_EQ(read(), "k");
}

TEST_F(PasteReading, APasteGivenUpComesAsTypedKeys) {
    usePty();
    send("\x1b[200~i\x1b[A\x1b[201~x");
    ASSERT_EQ(readResult(), keyboard::PasteWaiting);
    keyboard::releasePaste();
    // The keys are decoded as typed ones; the end marker is dropped.
    EXPECT_EQ(read(), "i#Hx");
}

TEST_F(PasteReading, FromAPipeTheMarkersAreBytes) {
    int writeEnd = -1;
    usePipe(writeEnd);
    std::string sent = "\x1b[200~x\x1b[201~";
    ASSERT_EQ(::write(writeEnd, sent.data(), sent.size()), (ssize_t)sent.size());
    ::close(writeEnd);
    EXPECT_EQ(read(), sent);
}

} // namespace
