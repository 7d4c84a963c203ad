// What the redraw sends on the capability path, and how long it takes, for the operations a
// user does most: typing in the middle of a line, scrolling by one line, inserting a line,
// and a complete repaint of a 25 x 80 screen. Measures only; prints one line per figure.
//
//   bench_redraw_bench
//
// The text comes from the bench's own line source; output goes to a pipe that is counted.
#include "host/console.h"
#include "options/options.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> text;
int readEnd = -1;
FILE* report = stdout;

size_t drain() {
    size_t total = 0;
    char buf[65536];
    for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;) total += static_cast<size_t>(n);
    return total;
}

void setLine(LineNumber line, const std::string& s) {
    text[static_cast<size_t>(line - 1)] = s;
    textstore::blocks.changeCounter++;
}

template <typename F> void figure(const char* name, int repeat, F step) {
    flushOutput();
    drain();
    auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (int i = 0; i < repeat; i++) {
        step(i);
        flushOutput();
        bytes += drain();
    }
    auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    std::fprintf(report, "%-34s %8.1f bytes %10.2f us\n", name, static_cast<double>(bytes) / repeat,
                 us.count() / repeat);
}

char* benchLine(LineNumber line) {
    static std::string copy;
    copy = (line >= 1 && line <= static_cast<LineNumber>(text.size()))
               ? text[static_cast<size_t>(line - 1)]
               : std::string();
    return copy.data();
}

} // namespace

int main() {
    int ends[2];
    if (pipe(ends) != 0) return 1;
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    readEnd = ends[0];
    int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    report = fdopen(saved, "w");

    redrawing::lineSource = benchLine;
    options::resetOptions();
    options::state.pcbios = 0;
    options::state.tabstop.value = 8;
    options::state.window.value = 24;
    options::state.sidescroll.value = 8;
    terminal::readCapabilities("bench|bench:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:ic=\\E[@:"
                               "dc=\\E[P:al=\\E[L:dl=\\E[M:sr=\\EM:li#25:co#80:");
    terminal::state.rows = 25;
    terminal::state.columns = 80;
    for (int i = 0; i < 10000; i++) {
        std::string s;
        for (int c = 0; c < 70; c++) s += static_cast<char>('a' + (i * 7 + c) % 26);
        text.push_back(s);
    }
    textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
    textstore::blocks.changeCounter = 1;

    std::string line = text[9];
    figure("type a character mid-line", 200, [&](int i) {
        line.insert(static_cast<size_t>(20 + i % 10), 1, 'x');
        if (line.size() > 78) line = text[8];
        setLine(10, line);
        redrawRange(10, 10, 10);
        redraw(makePosition(10, 21 + i % 10), true);
    });
    figure("delete a character mid-line", 200, [&](int i) {
        if (line.size() < 40) line = text[8];
        line.erase(static_cast<size_t>(20 + i % 10), 1);
        setLine(10, line);
        redrawRange(10, 10, 10);
        redraw(makePosition(10, 20 + i % 10), true);
    });
    redraw(0);
    redraw(makePosition(1, 0));
    int down = 24;
    figure("scroll down one line", 500, [&](int) { redraw(makePosition(++down, 0)); });
    figure("insert a line in the window", 200, [&](int) {
        LineNumber at = redrawing::state.topLine + 5;
        text.insert(text.begin() + (at - 1), "a new line");
        textstore::blocks.lineCount++;
        textstore::blocks.changeCounter++;
        redrawRange(at, at - 1, at);
        redraw(makePosition(at, 0));
    });
    figure("complete repaint", 200, [&](int i) {
        redraw(0);
        redraw(makePosition(5000 + i, 0));
    });
    std::fflush(report);
    return 0;
}
