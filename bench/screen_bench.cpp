// Bytes the console sends to the terminal for the screen operations that matter, and the
// time to start on a 2 MB file. Measures only; prints one line per figure.
//
//   bench_screen_bench [path-of-tamzo]
//
// The byte counts drive the console in-process on a pseudo-terminal of 25 x 80, writing the
// cells the redraw would write; the start-up figure runs the given binary.
#include "host/console.h"
#include "options/options.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace {

int master = -1;

size_t drainBytes() {
    size_t total = 0;
    char buf[8192];
    struct pollfd p {
        master, POLLIN, 0
    };
    while (poll(&p, 1, 30) > 0) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

std::string lineText(int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>('a' + (row * 7 + i) % 26);
    return s;
}

void writeRow(int row, const std::string& text) {
    console::moveTo(row, 0);
    // The last cell of the bottom row is never written: the teletype would scroll.
    std::string t = text.substr(0, row == 24 ? 79 : 80);
    putString(t.c_str());
    if (static_cast<int>(t.size()) < 80) {
        console::moveTo(row, static_cast<int>(t.size()));
        console::clearToEndOfLine();
    }
}

// Runs the editor on a pseudo-terminal of 25 x 80 (the console's full-screen path), with
// "q" typed at once; returns the seconds until it has ended.
double secondsOnTerminal(const std::string& bin, const std::string& dir, const char* mode) {
    int m, s;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&m, &s, nullptr, nullptr, &ws) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        ::close(m);
        login_tty(s);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm", 1);
        execl(bin.c_str(), bin.c_str(), mode, "big.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(s);
    ssize_t w = ::write(m, "q\r", 2);
    (void)w;
    char buf[65536];
    for (;;) {
        struct pollfd p {
            m, POLLIN, 0
        };
        if (poll(&p, 1, 10000) <= 0) break;
        if (::read(m, buf, sizeof buf) <= 0) break;
    }
    int st;
    waitpid(pid, &st, 0);
    ::close(m);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double secondsToRun(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int r = std::system(command.c_str());
    (void)r;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int slave = -1;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
    int savedOut = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    options::state.pcbios = 1;
    console::startConsole();
    console::enterFullScreen();
    drainBytes();

    // A full repaint of 25 rows of 70 characters.
    size_t visible = 0;
    console::clearScreen();
    for (int r = 0; r < 25; ++r) {
        writeRow(r, lineText(r, 70));
        visible += 70;
    }
    flushOutput();
    size_t repaint = drainBytes();

    // Typing one character into the middle of a line that fills the row.
    std::string line = lineText(5, 80);
    writeRow(5, line);
    flushOutput();
    drainBytes();
    line.insert(10, "X");
    writeRow(5, line);
    console::moveTo(5, 11);
    flushOutput();
    size_t typeMiddle = drainBytes();

    // Typing one character at the end of a short line.
    writeRow(6, lineText(6, 40));
    flushOutput();
    drainBytes();
    writeRow(6, lineText(6, 40) + "X");
    console::moveTo(6, 41);
    flushOutput();
    size_t typeEnd = drainBytes();

    // Moving one line below the window: the text rows move up one, a new bottom text row.
    console::moveTo(0, 0);
    console::deleteLine();
    writeRow(23, lineText(99, 70));
    console::moveTo(23, 0);
    flushOutput();
    size_t scrollOne = drainBytes();

    console::leaveFullScreen();
    fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);

    std::printf("full 80x25 repaint: %zu bytes (visible text %zu, bound 2x text + 25 moves)\n",
                repaint, visible);
    std::printf("type one character mid-line (line fills the row): %zu bytes (bound 16)\n",
                typeMiddle);
    std::printf("type one character at the end of a line: %zu bytes (bound 16)\n", typeEnd);
    std::printf("move one line below the window: %zu bytes (bound one row of 70 + 16)\n",
                scrollOne);

    if (argc > 1) {
        std::string bin = argv[1];
        std::string dir = "/tmp/tamzo-bench-" + std::to_string(getpid());
        std::string file = dir + "/big.txt";
        std::string setup = "mkdir -p " + dir +
                            " && awk 'BEGIN{for(i=0;i<20000;i++)printf \"line %06d of the two "
                            "megabyte file, with some more text to fill it up to a hundred "
                            "and four characters\\n\", i}' > " +
                            file;
        if (std::system(setup.c_str()) == 0) {
            std::string ex = "cd " + dir + " && printf 'q\\n' | TERM=xterm " + bin +
                             " -e big.txt > /dev/null 2>&1";
            double exSeconds = 0;
            for (int i = 0; i < 3; ++i) exSeconds += secondsToRun(ex);
            std::printf("ex-mode load of a 2 MB file, output to a pipe: %.3f s (mean of 3)\n",
                        exSeconds / 3);
            double consoleSeconds = 0;
            for (int i = 0; i < 3; ++i) consoleSeconds += secondsOnTerminal(bin, dir, "-e");
            std::printf("ex-mode load of a 2 MB file on the console (pty): %.3f s (mean of 3)\n",
                        consoleSeconds / 3);
            std::printf("visual start-up on the same file: not measured (no visual mode yet)\n");
        }
        std::string clean = "rm -rf " + dir;
        int r = std::system(clean.c_str());
        (void)r;
    }
    return 0;
}
