/*
 * Harness steps and session events stamp shared atomics, and one detached thread, started by the
 * first session, polls them about once a second. When a session is open and the last stamp is
 * older than the limit, that thread describes the process tree on stderr, kills the noted editor
 * and ends the test process with status 3. describeProcess builds the same tree description on
 * demand, with no stall check.
 */
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

namespace e2e {

namespace {

// Holds just the pointer, which the watchdog thread reads later, so the text must outlive the
// step; a literal does.
std::atomic<const char*> currentStep{"none"};
std::atomic<pid_t> currentEditor{0};
std::atomic<long long> lastProgressMs{0};
std::atomic<int> openSessions{0};
std::once_flag watchdogStarted;

// The steady clock keeps a change of the system time from looking like a stall.
long long steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// No single wait of the harness is longer than 30 s; a session quiet for longer than this has
// stopped. TAMZO_E2E_STALL_SECONDS sets another limit.
int stallLimitSeconds() {
    const char* text = std::getenv("TAMZO_E2E_STALL_SECONDS");
    // Text that is no number gives 0, and like a negative value it falls back to 150.
    int limit = text ? std::atoi(text) : 0;
    return limit > 0 ? limit : 150;
}

// Reads to the end of the stream, as files in /proc report no useful size. A file that can't be
// opened gives an empty string.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Arguments in /proc's cmdline are separated by NUL bytes, which would otherwise end the report
// early in fputs.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The process's children, found by their parent in /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* d = opendir("/proc");
    if (!d) return children;
    while (dirent* e = readdir(d)) {
        pid_t candidate = static_cast<pid_t>(std::atol(e->d_name));
        if (candidate <= 0) continue;
        std::string stat = readWhole("/proc/" + std::to_string(candidate) + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // With "12 (a) b) S 7", the last ")" leaves " S 7": state "S", parent 7.
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == pid) children.push_back(candidate);
    }
    closedir(d);
    return children;
}

// Every thread's stack in the program, from the debugger when the machine has one.
std::string backtraces(pid_t pid) {
    // The time limit keeps a hanging debugger from blocking the report; without gdb the result is
    // empty.
    std::string command = "command -v gdb >/dev/null && timeout 30 gdb -nx -batch -p " +
                          std::to_string(pid) +
                          " -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(#|Thread)'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) out += line;
        // Waits for the shell to end, so the debugger is not listed among the children looked up
        // afterwards.
        pclose(pipe);
    }
    return out;
}

void describeInto(pid_t pid, int depth, std::string& out) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string stat = readWhole(folder + "/stat");
    if (stat.empty()) {
        out += indent + "process " + std::to_string(pid) + ": gone\n";
        return;
    }
    out += indent + "process " + std::to_string(pid) + ": " + oneLine(readWhole(folder + "/cmdline")) +
           "\n";
    out += indent + "  stat: " + oneLine(stat) + "\n";
    out += indent + "  waits in: " + oneLine(readWhole(folder + "/wchan")) + "\n";
    std::string stack = readWhole(folder + "/stack");
    if (!stack.empty()) {
        std::istringstream lines(stack);
        for (std::string line; std::getline(lines, line);) out += indent + "  | " + line + "\n";
    }
    std::string threads = backtraces(pid);
    if (!threads.empty()) {
        std::istringstream lines(threads);
        for (std::string line; std::getline(lines, line);) out += indent + "  : " + line + "\n";
    }
    // Bounds the recursion: a start at depth 0 reaches four generations down, a start at depth 1
    // three.
    if (depth < 4)
        for (pid_t child : childrenOf(pid)) describeInto(child, depth + 1, out);
}

[[noreturn]] void reportStall(int seconds) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string report = "\n*** stalled: no progress for " + std::to_string(seconds) + " s in " +
                         (test ? std::string(test->test_suite_name()) + "." + test->name()
                               : std::string("(no test)")) +
                         ", the harness's last step \"" + currentStep.load() + "\"\n";
    report += "the test process:\n";
    describeInto(getpid(), 1, report);
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    pid_t editor = currentEditor.load();
    // The check matters because kill with 0 would signal the test's own process group.
    if (editor > 0) ::kill(editor, SIGKILL);
    // Ends at once, without destructors or exit handlers that might wait on the stuck thread.
    // Stdio need not be flushed by it, hence the explicit flushes above.
    std::_Exit(3);
}

void watch() {
    const int limit = stallLimitSeconds();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (openSessions.load() <= 0) continue;
        long long quiet = steadyMs() - lastProgressMs.load();
        // With a limit of 150, 150000 ms is still accepted and 150001 ms is reported as 150 s.
        if (quiet > static_cast<long long>(limit) * 1000) reportStall(static_cast<int>(quiet / 1000));
    }
}

} // namespace

void noteStep(const char* step, pid_t editor) {
    currentStep.store(step);
    currentEditor.store(editor);
    lastProgressMs.store(steadyMs());
}

void sessionOpened() {
    // Stamped before the count rises, so the watchdog can't pair a newly opened session with an
    // old time.
    lastProgressMs.store(steadyMs());
    ++openSessions;
    std::call_once(watchdogStarted, [] { std::thread(watch).detach(); });
}

void sessionClosed() {
    --openSessions;
    // Closing one session also restarts the quiet period for those still open.
    lastProgressMs.store(steadyMs());
}

std::string describeProcess(pid_t pid) {
    std::string out;
    describeInto(pid, 0, out);
    return out;
}

} // namespace e2e
