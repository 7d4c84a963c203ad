// Start-up to a settled first screen on a 2 MB file (19000 lines of 107 bytes, about the most the
// temporary file's header can index), against loading the same file in ex mode.
// Runs the real editor on a pseudo-terminal of 25 x 80. Measures only; prints one line per
// figure.
//
//   bench_startup_bench [path-of-tamzo]     (default: $TAMZO_BIN, else ./tamzo)
//
// ex: "tamzo -e big.txt" with "q" typed at once; the time until it has ended.
// visual, settled: "tamzo big.txt" with nothing typed; the time of the last byte of the first
//   screen (no output for 300 ms after it).
// visual, to exit: "tamzo big.txt" with ":q" typed at once; the time until it has ended, which
//   includes the first screen, as the ex figure includes the load.
// Each figure is the median of 5 runs, for the console path (TERM=xterm) and the capability
// path (TERM=ansi).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

struct Run {
    double settled = -1; // last byte of the first screen
    double ended = 0;    // the editor has exited; -1 when it had to be killed
};

// Starts the editor on a fresh pseudo-terminal. keys are typed at once (may be empty); with
// settleAndQuit, waits for 300 ms of quiet, notes the time of the last byte, then types ":q".
Run runOnce(const std::string& bin, const std::string& dir, const char* term, bool exMode,
            const std::string& keys, bool settleAndQuit) {
    Run result;
    int m, s;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&m, &s, nullptr, nullptr, &ws) != 0) return result;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        ::close(m);
        login_tty(s);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", term, 1);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("EXINIT");
        if (exMode)
            execl(bin.c_str(), bin.c_str(), "-e", "big.txt", static_cast<char*>(nullptr));
        else
            execl(bin.c_str(), bin.c_str(), "big.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(s);
    if (!keys.empty()) {
        ssize_t w = ::write(m, keys.data(), keys.size());
        (void)w;
    }
    char buf[65536];
    auto lastByte = start;
    bool quitSent = false;
    for (;;) {
        struct pollfd p {
            m, POLLIN, 0
        };
        int wait = settleAndQuit && !quitSent ? 300 : 10000;
        int r = poll(&p, 1, wait);
        if (r == 0 && settleAndQuit && !quitSent) {
            result.settled = since(start, lastByte);
            ssize_t w = ::write(m, ":q\r", 3);
            (void)w;
            quitSent = true;
            continue;
        }
        if (r <= 0) {
            if (r == 0) ::kill(pid, SIGKILL); // did not end: no figure
            result.ended = -1;
            break;
        }
        ssize_t n = ::read(m, buf, sizeof buf);
        if (n <= 0) break;
        lastByte = Clock::now();
    }
    int st;
    waitpid(pid, &st, 0);
    if (result.ended == 0) result.ended = since(start, Clock::now());
    ::close(m);
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::string bin = argc > 1                   ? argv[1]
                      : std::getenv("TAMZO_BIN") ? std::getenv("TAMZO_BIN")
                                                 : "./tamzo";
    if (access(bin.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no editor at %s\n", bin.c_str());
        return 1;
    }
    if (bin[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) bin = std::string(cwd) + "/" + bin;
    }
    std::string dir = "/tmp/tamzo-startup-bench-" + std::to_string(getpid());
    std::string setup = "mkdir -p " + dir +
                        " && awk 'BEGIN{for(i=0;i<19000;i++)printf \"line %06d of the two "
                        "megabyte file, with some more text to fill it up to a hundred "
                        "and four characters\\r\\n\", i}' > " +
                        dir + "/big.txt";
    if (std::system(setup.c_str()) != 0) return 1;
    const int Rounds = 5;
    for (const char* term : {"xterm", "ansi"}) {
        std::vector<double> ex, settled, visualExit;
        for (int i = 0; i < Rounds; ++i) {
            ex.push_back(runOnce(bin, dir, term, true, "q\r", false).ended);
            settled.push_back(runOnce(bin, dir, term, false, "", true).settled);
            visualExit.push_back(runOnce(bin, dir, term, false, ":q\r", false).ended);
        }
        double e = median(ex), v = median(settled), x = median(visualExit);
        std::printf("TERM=%s: ex-mode load of a 2 MB file and quit: %.3f s (median of %d)\n", term,
                    e, Rounds);
        std::printf("TERM=%s: visual start-up to a settled first screen: %.3f s (%.2fx ex)\n", term,
                    v, e > 0 ? v / e : 0.0);
        std::printf("TERM=%s: visual start-up, first screen and quit: %.3f s (%.2fx ex, bound "
                    "1.5x)\n",
                    term, x, e > 0 ? x / e : 0.0);
    }
    std::string clean = "rm -rf " + dir;
    int r = std::system(clean.c_str());
    (void)r;
    return 0;
}
