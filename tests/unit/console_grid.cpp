// The emulated console: cells with role attributes, the teletype's scrolling, the scroll-based
// clears, only changed cells sent, and plain lines when standard output is no terminal.
#include "host/callbacks.h"
#include "host/console.h"
#include "host/console_internal.h"
#include "host/keyboard.h"
#include "options/options.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string drain(int fd) {
    return support::drain(fd, 50);
}

// Standard output replaced by a pseudo-terminal of 10 rows and 40 columns, or by a pipe.
class ConsoleOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        savedOut_ = dup(STDOUT_FILENO);
        savedIn_ = dup(STDIN_FILENO);
        setenv("LC_ALL", "C.UTF-8", 1);
        options::state.pcbios = 1;
    }
    void TearDown() override {
        console::restoreTerminal();
        restore();
        ::close(savedOut_);
        ::close(savedIn_);
        if (master_ >= 0) ::close(master_);
        if (other_ >= 0) ::close(other_);
        console::resetForTests();
        keyboard::resetForTests();
    }
    void restore() {
        fflush(stdout);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedIn_, STDIN_FILENO);
    }
    void usePty() {
        struct winsize ws {};
        ws.ws_row = 10;
        ws.ws_col = 40;
        ASSERT_EQ(openpty(&master_, &other_, nullptr, nullptr, &ws), 0);
        dup2(other_, STDOUT_FILENO);
        dup2(other_, STDIN_FILENO);
        console::resetForTests();
        console::startConsole();
    }
    void usePipe() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        master_ = fds[0];
        other_ = fds[1];
        dup2(other_, STDOUT_FILENO);
        console::resetForTests();
        console::startConsole();
    }
    int master_ = -1;
    int other_ = -1;
    int savedOut_ = -1;
    int savedIn_ = -1;
};

TEST_F(ConsoleOutput, DisplayModeComesFromTheTerminal) {
    usePty();
    console::DisplayMode mode = console::startConsole();
    restore();
    EXPECT_EQ(mode.rows, 10);
    EXPECT_EQ(mode.columns, 40);
    EXPECT_EQ(mode.colours, 16);
    EXPECT_EQ(console::roleAttribute(RoleLeaving), 0x07);
    EXPECT_EQ(console::cursorRow(), 9); // the cursor starts on the bottom row
}

TEST_F(ConsoleOutput, PutCharWritesTheCellWithTheRoleAttribute) {
    usePty();
    console::moveTo(2, 3);
    console::setCurrentRole(RoleStandout);
    putChar('A');
    console::setCurrentRole(RoleNormal);
    putChar('b');
    restore();
    EXPECT_EQ(console::cellAt(2, 3).byte, 'A');
    EXPECT_EQ(console::cellAt(2, 4).byte, 'b');
    EXPECT_EQ(console::cursorColumn(), 5);
#ifndef TAMZO_REDUCED
    EXPECT_EQ(console::cellAt(2, 3).attribute, 0x0C);
    EXPECT_EQ(console::cellAt(2, 4).attribute, 0x02);
#else
    // The reduced console writes characters as a teletype only: the cell keeps its colours.
    EXPECT_EQ(console::cellAt(2, 3).attribute, 0x07);
    EXPECT_EQ(console::cellAt(2, 4).attribute, 0x07);
#endif
}

// With utf8 on a cell holds a character: a wide one takes two cells, a combining mark joins
// the cell before it, a byte that starts no character is a "?" in reverse video, and writing
// over half of a wide character blanks the other half.
TEST_F(ConsoleOutput, Utf8CellsHoldWholeCharacters) {
    usePty();
    console::enterFullScreen();
    drain(master_);
    options::state.utf8 = 1;
    console::moveTo(1, 0);
    putString("\xE6\x97\xA5"
              "e\xCC\x81\xFFz");
    console::moveTo(1, 38);
    putString("\xE6\x9C\xAC"); // fits exactly at the right edge
    console::moveTo(2, 39);
    putString("\xE6\x9C\xAC"); // does not fit: it goes to the next row
    console::moveTo(4, 0);
    putString("\xE2\x82"); // cut short, then plain text
    putChar('q');
    flushOutput();
    std::string sent = drain(master_);
    console::leaveFullScreen();
    drain(master_);
    restore();
    options::state.utf8 = 0;
    EXPECT_EQ(console::characterOf(console::cellAt(1, 0)).code, U'\u65E5');
    EXPECT_EQ(console::cellAt(1, 1).character, console::WideRight);
    EXPECT_EQ(console::cellAt(1, 2).byte, 'e');
    EXPECT_EQ(console::characterOf(console::cellAt(1, 2)).code, U'e');
    EXPECT_EQ(console::characterOf(console::cellAt(1, 2)).marks[0], U'\u0301');
    EXPECT_EQ(console::cellAt(1, 3).byte, '?');
    uint8_t normal = console::cellAt(1, 4).attribute;
    EXPECT_EQ(console::cellAt(1, 3).attribute, ((normal & 7) << 4) | ((normal >> 4) & 7));
    EXPECT_EQ(console::cellAt(1, 4).byte, 'z');
    EXPECT_EQ(console::characterOf(console::cellAt(1, 38)).code, U'\u672C');
    EXPECT_EQ(console::cellAt(2, 39).byte, ' ');
    EXPECT_EQ(console::characterOf(console::cellAt(3, 0)).code, U'\u672C');
    EXPECT_EQ(console::cellAt(4, 0).byte, '?');
    EXPECT_EQ(console::cellAt(4, 1).byte, '?');
    EXPECT_EQ(console::cellAt(4, 2).byte, 'q');
    // The characters go to the terminal as their UTF-8 bytes, the wide one once.
    EXPECT_NE(sent.find("\xE6\x97\xA5"
                        "e\xCC\x81"),
              std::string::npos)
        << sent;
    EXPECT_EQ(sent.find("\xE6\x97\xA5\xE6\x97\xA5"), std::string::npos) << sent;
}

TEST_F(ConsoleOutput, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
    usePty();
    options::state.utf8 = 1;
    console::moveTo(1, 0);
    putString("\xE6\x97\xA5\xE6\x97\xA5");
    console::moveTo(1, 1);
    putChar('x'); // over the right half of the first
    console::moveTo(1, 2);
    putChar('y'); // over the left half of the second
    flushOutput();
    restore();
    options::state.utf8 = 0;
    EXPECT_EQ(console::cellAt(1, 0).byte, ' ');
    EXPECT_EQ(console::cellAt(1, 0).character, 0u);
    EXPECT_EQ(console::cellAt(1, 1).byte, 'x');
    EXPECT_EQ(console::cellAt(1, 2).byte, 'y');
    EXPECT_EQ(console::cellAt(1, 3).character, 0u);
    EXPECT_EQ(console::cellAt(1, 3).byte, ' ');
}

TEST_F(ConsoleOutput, NewlineOnTheBottomRowScrollsAndSetsTheLineWrittenFlag) {
    usePty();
    console::moveTo(9, 0);
    console::lineWritten = false;
    putString("x\ny");
    restore();
    EXPECT_EQ(console::cellAt(8, 0).byte, 'x');
    EXPECT_EQ(console::cellAt(9, 0).byte, 'y');
    EXPECT_EQ(console::cursorRow(), 9);
    EXPECT_EQ(console::cursorColumn(), 1);
    EXPECT_TRUE(console::lineWritten);
}

TEST_F(ConsoleOutput, WritingTheLastColumnWrapsToTheNextRow) {
    usePty();
    console::moveTo(0, 38);
    putString("abc");
    restore();
    EXPECT_EQ(console::cellAt(0, 39).byte, 'b');
    EXPECT_EQ(console::cellAt(1, 0).byte, 'c');
    EXPECT_EQ(console::cursorRow(), 1);
}

TEST_F(ConsoleOutput, ClearsAndScrollsFillWithTheCurrentRole) {
    usePty();
    for (int r = 0; r < 10; ++r) {
        console::moveTo(r, 0);
        putChar('0' + r);
        putChar('x');
    }
    console::setCurrentRole(RolePopup);
    console::moveTo(3, 1);
    console::clearToEndOfLine();
    console::moveTo(5, 0);
    console::insertLine();
    console::moveTo(1, 0);
    console::deleteLine();
    restore();
    uint8_t popup = console::roleAttribute(RolePopup);
    EXPECT_EQ(console::cellAt(2, 1).byte, ' '); // row 3 moved up to 2, cleared from column 1
    EXPECT_EQ(console::cellAt(2, 1).attribute, popup);
    EXPECT_EQ(console::cellAt(2, 0).byte, '3');
    EXPECT_EQ(console::cellAt(1, 0).byte, '2');
    EXPECT_EQ(console::cellAt(4, 0).byte, ' '); // the inserted row (5, now 4)
    EXPECT_EQ(console::cellAt(4, 0).attribute, popup);
    EXPECT_EQ(console::cellAt(5, 0).byte, '5');
    EXPECT_EQ(console::cellAt(9, 0).byte, ' '); // deleteLine brought a blank in at the bottom
    EXPECT_EQ(console::cellAt(8, 0).byte, '8');

    console::moveTo(0, 0);
    console::reverseScroll();
    EXPECT_EQ(console::cellAt(0, 0).byte, ' ');
    EXPECT_EQ(console::cellAt(1, 0).byte, '0');
    console::moveTo(2, 1);
    console::clearToEndOfScreen();
    EXPECT_EQ(console::cellAt(2, 0).byte, '2');
    EXPECT_EQ(console::cellAt(2, 1).byte, ' ');
    EXPECT_EQ(console::cellAt(3, 0).byte, ' ');
    EXPECT_EQ(console::cellAt(9, 0).byte, ' ');
}

TEST_F(ConsoleOutput, OnlyChangedCellsAreSent) {
    usePty();
    console::enterFullScreen();
    std::string start = drain(master_);
    console::moveTo(2, 3);
    putString("hello");
    flushOutput();
    std::string first = drain(master_);
    console::moveTo(2, 4);
    putChar('E');
    console::moveTo(2, 8);
    flushOutput();
    std::string second = drain(master_);
    flushOutput();
    std::string third = drain(master_);
    console::leaveFullScreen();
    std::string end = drain(master_);
    restore();
    EXPECT_NE(start.find("\033[?1049h"), std::string::npos);
#ifndef TAMZO_REDUCED
    EXPECT_EQ(first, "\033[3;4H\033[0;32;40mhello"); // normal role: green on black
#else
    EXPECT_EQ(first, "\033[3;4Hhello"); // the cells keep the colours of the cleared screen
#endif
    EXPECT_EQ(second, "\033[3;5HE\033[3C"); // the one changed cell, then the cursor
    EXPECT_EQ(third, "");
    EXPECT_NE(end.find("\033[?1049l"), std::string::npos);
}

TEST_F(ConsoleOutput, InsertedCellShiftsTheRowInsteadOfResendingIt) {
    usePty();
    console::enterFullScreen();
    console::moveTo(0, 0);
    putString("abcdefghijklmnopqrstuvwxyz0123456789ABC");
    flushOutput();
    drain(master_);
    // Typing X after the "a" of a line that fills the row: the rest moves right by one.
    console::moveTo(0, 1);
    putString("Xbcdefghijklmnopqrstuvwxyz0123456789ABC");
    console::moveTo(0, 2);
    flushOutput();
    std::string sent = drain(master_);
    restore();
    EXPECT_LE(sent.size(), 16u) << sent;
    EXPECT_NE(sent.find("\033[@"), std::string::npos);
}

TEST_F(ConsoleOutput, ResizeKeepsTheRowsUpToTheCursorAndCallsTheHook) {
    usePty();
    console::enterFullScreen();
    for (int r = 0; r < 10; ++r) {
        console::moveTo(r, 0);
        putChar('0' + r);
    }
    console::moveTo(9, 1);
    static int hookRows, hookColumns;
    auto wired = host::callbacks.resized;
    host::callbacks.resized = [](int rows, int columns) {
        hookRows = rows;
        hookColumns = columns;
    };
    struct winsize ws {};
    ws.ws_row = 6;
    ws.ws_col = 50;
    ioctl(master_, TIOCSWINSZ, &ws);
    raise(SIGWINCH);
    bool changed = console::handleResize();
    host::callbacks.resized = wired;
    std::string repaint = drain(master_);
    restore();
    EXPECT_TRUE(changed);
    EXPECT_EQ(hookRows, 6);
    EXPECT_EQ(hookColumns, 50);
    EXPECT_EQ(console::cellAt(5, 0).byte, '9'); // the cursor row stays the bottom row
    EXPECT_EQ(console::cellAt(0, 0).byte, '4');
    EXPECT_EQ(console::cursorRow(), 5);
    EXPECT_EQ(console::cellAt(0, 45).byte, ' ');
    EXPECT_NE(repaint.find("\033[2J"), std::string::npos); // repainted from a cleared screen
    EXPECT_NE(repaint.find('9'), std::string::npos);
}

TEST_F(ConsoleOutput, RestoreTerminalIsIdempotent) {
    usePty();
    struct termios before;
    tcgetattr(other_, &before);
    console::enterFullScreen();
    console::thickCursor();
    flushOutput();
    struct termios raw;
    tcgetattr(other_, &raw);
    drain(master_);
    console::restoreTerminal();
    std::string once = drain(master_);
    console::restoreTerminal();
    std::string twice = drain(master_);
    struct termios after;
    tcgetattr(other_, &after);
    restore();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    EXPECT_NE(once.find("\033[?1049l"), std::string::npos);
    EXPECT_NE(once.find("\033[0 q"), std::string::npos); // the start-up cursor shape
    EXPECT_EQ(twice, "");
}

TEST_F(ConsoleOutput, CapabilityPathLeavesTheGridAlone) {
    usePty();
    options::state.pcbios = 0;
    console::enterFullScreen();
    putString("ab");
    flushOutput();
    std::string capability = drain(master_);
    options::state.pcbios = 1; // `set pcbios`: the console repaints its own screen
    console::moveTo(0, 0);
    putChar('c');
    flushOutput();
    std::string direct = drain(master_);
    console::leaveFullScreen();
    restore();
    EXPECT_EQ(capability, "ab"); // no alternate screen, no painting of the grid
    EXPECT_NE(direct.find("\033[2J"), std::string::npos);
    EXPECT_NE(direct.find('c'), std::string::npos);
}

TEST_F(ConsoleOutput, PlainLinesWhenOutputIsNotATerminal) {
    usePipe();
    putString("one");
    putChar('\n');
    console::moveTo(0, 5);
    console::clearToEndOfLine();
    options::state.pcbios = 0;
    putString("two");
    putChar('\n');
    flushOutput();
    options::state.pcbios = 1;
    ::close(other_);
    other_ = -1;
    restore();
    EXPECT_EQ(drain(master_), "one\ntwo\n");
}

} // namespace
