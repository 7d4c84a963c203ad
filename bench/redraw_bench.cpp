// What the redraw sends to the terminal, and how long it takes, for the operations a user does
// most: typing and deleting in the middle of a line, scrolling by one line, inserting a line,
// a complete repaint of a 25 x 80 screen, and typing in the middle of a line of 10 MB. Each figure is taken on three screens: the
// capability path with an entry that can insert and delete characters and lines, the
// capability path with the built-in "ansi" entry (which can do neither), and the direct
// console (`pcbios` on). Measures only; prints one line per figure with its bound beside it.
//
//   bench_redraw_bench
//
// The text comes from the bench's own line source; output goes to a raw pseudo-terminal of
// 25 x 80 whose other end is counted, so newlines and the console's own output are what a
// real terminal gets.
#include "control/wiring.h"
#include "host/console.h"
#include "options/options.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rows = 25;
constexpr int Columns = 80;
constexpr int LineLength = 70;

std::vector<std::string> text;
int master = -1;
FILE* report = stdout;

size_t drain() {
    size_t total = 0;
    char buf[65536];
    struct pollfd p {
        master, POLLIN, 0
    };
    while (poll(&p, 1, 1) > 0) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

void setLine(LineNumber line, const std::string& s) {
    text[static_cast<size_t>(line - 1)] = s;
    textstore::blocks.changeCounter++;
}

std::string makeLine(int i) {
    std::string s;
    for (int c = 0; c < LineLength; c++) s += static_cast<char>('a' + (i * 7 + c) % 26);
    return s;
}

// Runs step repeat times; prepare's output (putting the screen into the state the step starts
// from) is sent but not counted. Prints the mean bytes per step and the bound (0: none).
template <typename P, typename F>
void figure(const char* path, const char* name, int repeat, double bound, P prepare, F step) {
    size_t bytes = 0;
    double us = 0;
    for (int i = 0; i < repeat; i++) {
        prepare(i);
        flushOutput();
        drain();
        auto start = std::chrono::steady_clock::now();
        step(i);
        flushOutput();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                  .count();
        bytes += drain();
    }
    double mean = static_cast<double>(bytes) / repeat;
    char target[64] = "";
    if (bound > 0)
        std::snprintf(target, sizeof target, "(bound %.0f%s)", bound,
                      mean <= bound ? "" : ", OVER");
    std::fprintf(report, "%-13s %-30s %8.1f bytes %-16s %8.2f us\n", path, name, mean, target,
                 us / repeat);
}

void noPreparation(int) {}

const std::string* lineText(LineNumber line) {
    if (line < 1 || line > static_cast<LineNumber>(text.size())) return nullptr;
    return &text[static_cast<size_t>(line - 1)];
}

void resetText() {
    text.clear();
    for (int i = 0; i < 10000; i++) text.push_back(makeLine(i));
    textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
    textstore::blocks.changeCounter = 1;
    redrawing::resetForTests();
    redrawing::lineReader.length = [](LineNumber line) -> Column {
        const std::string* t = lineText(line);
        return t ? static_cast<Column>(t->size()) : 0;
    };
    redrawing::lineReader.read = [](LineNumber line, Column from, char* out, Column n) -> Column {
        const std::string* t = lineText(line);
        if (!t || from < 0 || n <= 0 || from >= static_cast<Column>(t->size())) return 0;
        Column take = std::min<Column>(n, static_cast<Column>(t->size()) - from);
        std::memcpy(out, t->data() + from, static_cast<size_t>(take));
        return take;
    };
}

void runFigures(const char* path) {
    resetText();
    redraw(NoPosition);
    redraw(makePosition(1, 0));

    // Typing: the cursor stands where the character goes (where the last keystroke left it)
    // in a line of 70 characters; a line grown past 78 is put back between the steps.
    const std::string original = text[9];
    std::string line = original;
    int at = 30;
    auto backToStart = [&](int) {
        if (line.size() < 78) return;
        line = original;
        at = 30;
        setLine(10, line);
        noteChangedLines(10, 10, 10);
        redraw(makePosition(10, at), true);
    };
    redraw(makePosition(10, at), true);
    figure(path, "type a character mid-line", 200, 16, backToStart, [&](int i) {
        line.insert(static_cast<size_t>(at), 1, static_cast<char>('A' + i % 26));
        at++;
        setLine(10, line);
        noteChangedLines(10, 10, 10);
        redraw(makePosition(10, at), true);
    });
    // Deleting the character under the cursor ("x" in the middle of a line).
    auto refill = [&](int) {
        if (line.size() > 40) return;
        line = original;
        setLine(10, line);
        noteChangedLines(10, 10, 10);
        redraw(makePosition(10, 30));
    };
    line = original;
    setLine(10, line);
    noteChangedLines(10, 10, 10);
    redraw(makePosition(10, 30));
    figure(path, "delete a character mid-line", 200, 0, refill, [&](int) {
        line.erase(30, 1);
        setLine(10, line);
        noteChangedLines(10, 10, 10);
        redraw(makePosition(10, 30));
    });

    redraw(NoPosition);
    redraw(makePosition(1, 0));
    redraw(makePosition(Rows - 1, 0));
    int down = Rows - 1;
    figure(path, "scroll down one line", 500, LineLength + 16, noPreparation,
           [&](int) { redraw(makePosition(++down, 0)); });
    figure(path, "insert a line in the window", 200, 0, noPreparation, [&](int) {
        LineNumber row = redrawing::state.topLine + 5;
        text.insert(text.begin() + (row - 1), "a new line");
        textstore::blocks.lineCount++;
        textstore::blocks.changeCounter++;
        noteChangedLines(row, row - 1, row);
        redraw(makePosition(row, 0));
    });
    // Visible text: 24 rows of 70 characters; one cursor motion per row of the 25.
    double motions = 0;
    for (int r = 0; r < Rows; r++) motions += std::strlen(terminal::cursorMotion(0, r));
    figure(path, "complete repaint", 200, 2.0 * (Rows - 1) * LineLength + motions, noPreparation,
           [&](int i) {
               redraw(NoPosition);
               redraw(makePosition(5000 + i, 0));
           });

    // Typing in the middle of a line of 10 MB: the line changes between the steps (not timed),
    // the redraw then reads what the row shows and what lies before the cursor since the
    // nearest place it remembers in the line.
    resetText();
    std::string& big = text[0];
    big.clear();
    while (big.size() < 10'000'000) big += "word\tother words ";
    int64_t middle = static_cast<int64_t>(big.size() / 2);
    redraw(NoPosition);
    redraw(makePosition(1, middle), true);
    figure(path, "type a character in a 10 MB line", 200, 0,
           [&](int i) {
               big.insert(static_cast<size_t>(middle), 1, static_cast<char>('A' + i % 26));
               textstore::blocks.changeCounter++;
               noteChangedLines(1, 1, 1, middle);
               middle++;
           },
           [&](int) { redraw(makePosition(1, middle), true); });
    resetText();
}

} // namespace

int main() {
    control::wireLayers(); // the editor wired as the program wires it
    int slave = -1;
    struct winsize ws {};
    ws.ws_row = Rows;
    ws.ws_col = Columns;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
    struct termios raw;
    if (tcgetattr(slave, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    report = fdopen(saved, "w");

    options::resetOptions();
    options::state.tabstop.value = 8;
    options::state.window.value = Rows - 1;
    options::state.sidescroll.value = 8;
    console::startConsole();
    terminal::state.rows = Rows;
    terminal::state.columns = Columns;

    options::state.pcbios = 0;
    terminal::readCapabilities("bench|bench:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:ic=\\E[@:"
                               "dc=\\E[P:al=\\E[L:dl=\\E[M:sr=\\EM:li#25:co#80:");
    runFigures("ic/dc/al/dl");
    terminal::readCapabilities(terminal::builtinEntry("ansi"));
    runFigures("TERM=ansi");

    options::state.pcbios = 1;
    terminal::readCapabilities(terminal::builtinEntry("pcbios"));
    console::enterFullScreen();
    drain();
    runFigures("pcbios");
    console::leaveFullScreen();
    drain();

    std::fflush(report);
    return 0;
}
