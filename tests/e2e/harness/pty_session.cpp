// The pseudo-terminal session: openpty + fork + exec, output fed to libvterm.
#include "pty_session.h"

#include "watchdog.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

namespace e2e {

namespace {

// Milliseconds on the steady clock, so a change of the system's time cannot stretch or cut a
// deadline. Only the difference between two calls has a meaning.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Picks the byte count from the code point's range, then spreads its bits six at a time over the
// trailing bytes. U+20AC falls in the three-byte range and gives E2 82 AC.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

int colourIndex(const VTermColor& c, bool foreground) {
    // The default flag is tested first because libvterm sets it beside an ordinary indexed or RGB
    // value; tested later, a default colour would come out as that value's kind.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2; // an RGB colour: the editor never sends one
}

// One key of the text: an escape sequence, a UTF-8 character or one byte.
size_t keyLength(std::string_view s) {
    // Reads s[0] at once, so the text must not be empty; type() calls this only while keys remain.
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == 0x1b && s.size() > 1 && (s[1] == '[' || s[1] == 'O')) {
        // Skips parameter bytes up to the final byte: for "\x1b[5~" the '5' is skipped, i stops at
        // 3 on '~' and the length is 4. A sequence without a final byte takes the rest of the
        // text. Escape followed by a typed '[' therefore needs two calls of type().
        size_t i = 2;
        while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
               static_cast<unsigned char>(s[i]) <= 0x3F)
            ++i;
        return i < s.size() ? i + 1 : s.size();
    }
    if (c >= 0xC0) {
        // The lead byte gives the length, 0xE2 for example 3, cut to what is left so that substr
        // and remove_prefix in type() stay within the text.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return n <= s.size() ? n : s.size();
    }
    return 1;
}

} // namespace

struct SessionCallbacks {
    static int bell(void* user) {
        ++static_cast<Session*>(user)->bells_;
        return 1;
    }
    // Keeps the two properties the tests ask for. The result must be nonzero, since libvterm
    // stores a property's new value only when the callback accepts it.
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* s = static_cast<Session*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) s->altScreen_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) s->cursorShape_ = value->number;
        return 1;
    }
    // Runs inside vterm_input_write, which readOnce calls. It passes false for readMeanwhile
    // because reading here would enter the emulator again in the middle of its input.
    static void output(const char* bytes, size_t length, void* user) {
        auto* s = static_cast<Session*>(user);
        // The terminal's answers to the editor's queries; a terminal that takes nothing for a
        // second loses them rather than stopping the test.
        if (s->master_ >= 0) s->writeBounded(std::string_view(bytes, length), 1000, false);
    }
};

std::string editorPath(bool reduced) {
    const char* path = std::getenv(reduced ? "TAMZO_REDUCED_BIN" : "TAMZO_BIN");
    // A variable set to nothing counts as not set.
    if (!path || !*path) throw std::runtime_error("TAMZO_BIN / TAMZO_REDUCED_BIN not set");
    return path;
}

void writeFile(const std::string& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
    if (options_.folder.empty()) {
        // A writable array, because mkdtemp replaces the X's in place. Only a folder made here
        // sets ownFolder_, so the destructor leaves a caller's folder alone.
        char pattern[] = "/tmp/tamzo-e2e-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        ownFolder_ = true;
    } else {
        folder_ = options_.folder;
    }
    std::string program =
        options_.program.empty() ? editorPath(options_.reduced) : options_.program;

    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(options_.rows);
    ws.ws_col = static_cast<unsigned short>(options_.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty failed");
    // Taken before the fork, so these are the modes from before the editor could change them;
    // modesRestored compares against them.
    tcgetattr(slave_, &initial_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Writes to the terminal wait with a limit (writeBounded), never in the system call.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // The environment: a small clean one, so the host's own settings do not leak in.
    std::map<std::string, std::string> env;
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    env["HOME"] = folder_;
    env["LANG"] = "C.UTF-8";
    env["LC_ALL"] = "C.UTF-8";
    env["TMPDIR"] = folder_;
    if (options_.term) env["TERM"] = *options_.term;
    // Applied last, so a test's own entries replace the defaults above, TERM and HOME included.
    for (auto& [k, v] : options_.environment) env[k] = v;
    std::vector<std::string> envStrings;
    for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers refer into envStrings, which must be complete by now: a later push_back could
    // move the strings and leave them dangling. argv is built from argStrings in the same order.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    for (auto& a : options_.arguments) argStrings.push_back(a);
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(master_);
        // Starts a new session with the slave as its controlling terminal and as standard input,
        // output and error. Failures in the child use _exit, so the test program's exit handlers
        // and buffered output do not run a second time.
        if (login_tty(slave_) != 0) _exit(126);
        if (chdir(folder_.c_str()) != 0) _exit(126);
        if (!options_.inputFile.empty()) {
            // Comes after login_tty, which would otherwise put the terminal back on standard
            // input. Output and error stay on the terminal.
            int fd = open(options_.inputFile.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(126);
            ::close(fd);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    sessionOpened();
    step_ = "start";
    noteStep(step_, pid_);
    vt_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, SessionCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer, not a copy. The entries go by position, so the
    // nulls hold the places of callbacks that are not used.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, SessionCallbacks::setTermProp, SessionCallbacks::bell,
        nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Gives the alternate screen a buffer of its own; without it, what the editor draws there
    // would overwrite the primary screen's contents.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Session::~Session() {
    step_ = "end of session";
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        // A process that cannot die (waiting on the disk, say) is told of, not waited for.
        long long end = nowMs() + 20000;
        int st;
        // Ends when the process is reaped or waitpid fails. The readOnce below also paces the
        // loop, since it sleeps when the master is already closed.
        while (waitpid(pid_, &st, WNOHANG) == 0) {
            if (nowMs() >= end) {
                ADD_FAILURE() << "the editor did not end 20 s after SIGKILL\n"
                              << describeProcess(pid_);
                break;
            }
            readOnce(20);
        }
    }
    closeDown();
    sessionClosed();
    // Freed last, because readOnce in the loop above still feeds the emulator.
    if (vt_) vterm_free(vt_);
    if (ownFolder_) {
        std::string cmd = "rm -rf '" + folder_ + "'";
        int r = std::system(cmd.c_str());
        (void)r;
    }
}

void Session::closeDown() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

// Waits at most waitMs for output and does a single read of up to 8192 bytes. True means bytes
// were taken in; a timeout, a closed master and a failed read all give false, which callers treat
// as quiet.
bool Session::readOnce(int waitMs) {
    noteStep(step_, pid_);
    if (master_ < 0) {
        // Nothing to read from a terminal hung up: the wait still takes its time.
        if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return false;
    }
    struct pollfd pfd {
        master_, POLLIN, 0
    };
    int r = poll(&pfd, 1, waitMs);
    if (r <= 0 || !(pfd.revents & POLLIN)) return false;
    char buf[8192];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    // The caller's step is put back afterwards, so time spent in the emulator is noted under its
    // own name.
    const char* was = step_;
    step_ = "terminal emulation";
    noteStep(step_, pid_);
    output_.append(buf, static_cast<size_t>(n));
    // May call SessionCallbacks::output before it returns, when the bytes hold a query that the
    // terminal answers.
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    step_ = was;
    return true;
}

bool Session::writeBounded(std::string_view bytes, int maxMs, bool readMeanwhile) {
    long long end = nowMs() + maxMs;
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            // A write can be partial; the rest goes in the next round. The deadline is looked at
            // only when the terminal accepts nothing.
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (nowMs() >= end) return false;
        // The editor may be waiting for its own output to be read before it reads again.
        if (readMeanwhile) {
            readOnce(10);
        } else {
            struct pollfd pfd {
                master_, POLLOUT, 0
            };
            poll(&pfd, 1, 10);
        }
    }
    return true;
}

void Session::sendRaw(std::string_view bytes) {
    step_ = "send keys";
    noteStep(step_, pid_);
    // After hangUp the master is -1 and the keys are dropped without a failure.
    if (master_ >= 0 && !writeBounded(bytes, 20000, true))
        ADD_FAILURE() << "the editor took no keys for 20 s\n" << describeProcess(pid_);
    step_ = "read";
}

void Session::type(std::string_view keys) {
    while (!keys.empty()) {
        size_t n = keyLength(keys);
        sendRaw(keys.substr(0, n));
        // Worked out before remove_prefix, which changes what keys[0] is. "\x1bZZ" goes out as
        // three keys, followed by pauses of 80, 8 and 8 ms.
        bool loneEscape = n == 1 && keys[0] == '\x1b';
        keys.remove_prefix(n);
        // Keep reading so the editor never blocks on a full terminal.
        long long until = nowMs() + (loneEscape ? 80 : 8);
        while (nowMs() < until) readOnce(static_cast<int>(until - nowMs()));
    }
}

bool Session::settle(int quietMs, int maxMs) {
    step_ = "settle";
    long long end = nowMs() + maxMs;
    // Counting starts at the call, so even a silent editor is watched for quietMs before the
    // result is true.
    long long lastOutput = nowMs();
    while (nowMs() < end) {
        if (readOnce(20)) {
            lastOutput = nowMs();
        } else if (nowMs() - lastOutput >= quietMs) {
            return true;
        }
    }
    return false;
}

bool Session::waitForText(std::string_view text, int maxMs) {
    step_ = "wait for text";
    long long end = nowMs() + maxMs;
    for (;;) {
        // Looked at before the deadline, so the screen is checked at least once, and again after
        // the last read. Rows are separated by newlines, so text that wraps onto the next row does
        // not match.
        if (screenText().find(text) != std::string::npos) return true;
        if (nowMs() >= end) return false;
        readOnce(20);
    }
}

CellInfo Session::cell(int r, int c) const {
    VTermScreenCell cell;
    VTermPos pos{r, c};
    CellInfo info{};
    // A position off the screen gives empty text and colours of 0, not the -1 of a default colour.
    if (!vterm_screen_get_cell(screen_, pos, &cell)) return info;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        info.text += utf8(cell.chars[i]);
    info.foreground = colourIndex(cell.fg, true);
    info.background = colourIndex(cell.bg, false);
    info.bold = cell.attrs.bold;
    info.underline = cell.attrs.underline != 0;
    info.italic = cell.attrs.italic;
    info.blink = cell.attrs.blink;
    info.reverse = cell.attrs.reverse;
    return info;
}

// An empty cell becomes one space, so columns stay aligned until the trailing blanks go. Offsets
// in the result are bytes, not columns: a wide or non-ASCII character before a position shifts it.
std::string Session::row(int r) const {
    std::string s;
    int rows, cols;
    vterm_get_size(vt_, &rows, &cols);
    for (int c = 0; c < cols; ++c) {
        std::string t = cell(r, c).text;
        s += t.empty() ? " " : t;
        // The right half of a wide character is part of it.
        VTermScreenCell wide;
        if (vterm_screen_get_cell(screen_, VTermPos{r, c}, &wide) && wide.width == 2) ++c;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Each row ends with a newline, the last one and blank ones too, so 25 rows give 25 newlines.
std::string Session::screenText() const {
    int rows, cols;
    vterm_get_size(vt_, &rows, &cols);
    std::string s;
    for (int r = 0; r < rows; ++r) {
        s += row(r);
        s += '\n';
    }
    return s;
}

int Session::cursorRow() const {
    VTermPos pos;
    // Read from the emulator's state layer, which counts rows and columns from 0.
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int Session::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

void Session::resize(int rows, int columns) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    // The order matters: output drawn for the old size is taken in first, then the emulator
    // changes, and the editor is told last, so that its redraw is interpreted at the new size.
    settle(30, 1000);
    vterm_set_size(vt_, rows, columns);
    ioctl(master_, TIOCSWINSZ, &ws); // the kernel sends SIGWINCH to the editor
}

void Session::kill(int signal) {
    // Once reaped, the process number may belong to another process, so no signal is sent.
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

void Session::hangUp() {
    if (master_ >= 0) ::close(master_);
    // With -1 here, readOnce only sleeps and sendRaw sends nothing. The slave stays open until
    // closeDown.
    master_ = -1;
}

ExitStatus Session::waitExit(int maxMs) {
    step_ = "wait for the exit";
    // A process can be reaped only once, so later calls return the stored status. When the time
    // runs out, the status still has its defaults: exited false, code -1, signal 0.
    if (reaped_) return status_;
    long long end = nowMs() + maxMs;
    while (nowMs() < end) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            if (WIFEXITED(st)) {
                status_.exited = true;
                status_.code = WEXITSTATUS(st);
            } else if (WIFSIGNALED(st)) {
                status_.signal = WTERMSIG(st);
            }
            // Output written just before the exit can still be in the terminal; this takes it in
            // until 20 ms bring nothing more.
            while (readOnce(20)) {
            }
            return status_;
        }
        readOnce(20);
    }
    return status_;
}

struct termios Session::terminalModes() const {
    struct termios t {};
    // Works after the editor's exit because this process holds its own slave descriptor. Without
    // one, the modes come back all zero.
    if (slave_ >= 0) tcgetattr(slave_, &t);
    return t;
}

bool Session::modesRestored() const {
    struct termios t = terminalModes();
    // Only these bits and the two control characters are compared, so a difference elsewhere does
    // not count. If ECHO was on at the start and the editor leaves it off, the local masks differ
    // and the result is false.
    const tcflag_t local = ECHO | ICANON | ISIG | IEXTEN;
    const tcflag_t input = ICRNL | IXON;
    return (t.c_lflag & local) == (initial_.c_lflag & local) &&
           (t.c_iflag & input) == (initial_.c_iflag & input) &&
           (t.c_oflag & OPOST) == (initial_.c_oflag & OPOST) &&
           t.c_cc[VQUIT] == initial_.c_cc[VQUIT] && t.c_cc[VSUSP] == initial_.c_cc[VSUSP];
}

} // namespace e2e
