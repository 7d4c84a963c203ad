// The crash hand-off of a 2 MB text (42000 lines, about 1000 of the store's 1023 blocks),
// against a plain copy of the same bytes. The real editor runs on a pseudo-terminal in ex mode
// with the file loaded and two changes made (each finished change writes the header that lists
// the text as it then stands);
// then it is sent SIGTERM. Two times are taken: from the signal to the index line being written
// (the helper closing the index after its sync, seen through inotify), and on to the editor's
// exit (its temporary file deleted). Prints figures; asserts nothing, but stops when the
// hand-off did not do its work.
//
//     bench_crash_bench [path-of-tamzo]   (default: ../tamzo beside the bench's folder; the
//                                          editor finds tmzprsv beside itself)
#include "host/system.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void stop(const char* why) {
    std::fprintf(stderr, "crash bench: %s\n", why);
    std::exit(1);
}

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::string readFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || !writeAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) stop("cannot write");
    close(fd);
}

int entriesIn(const std::string& folder) {
    int count = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
        closedir(d);
    }
    return count;
}

// Lets earlier writing reach the disk, so that each timed step starts on a quiet disk and
// does not pay for the one before it.
void settle() {
    sync();
    usleep(20000);
}

// Waits until a file named name in the watched folder is closed after writing.
void awaitClosed(int watch, const char* name) {
    alignas(inotify_event) char events[4096];
    while (true) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) stop("no index line within 10 s");
        ssize_t n = read(watch, events, sizeof events);
        if (n <= 0) stop("cannot read the folder's events");
        for (char* at = events; at < events + n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::strcmp(event->name, name) == 0) return;
            at += sizeof(inotify_event) + event->len;
        }
    }
}

struct HandoffTimes {
    double indexWritten; // signal to the helper's closing of the index
    double exited;       // signal to the editor's exit
};

// Starts the editor in ex mode on file, makes two changes (each change group ends by writing the
// header that lists the text after it) and waits until it has printed the last line's
// number, that is, until it waits for the next command. Then sends SIGTERM and takes the times.
HandoffTimes timeHandoff(const std::string& editor, const std::string& base, const char* file,
                         const char* lastLine) {
    int master, slave;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) stop("no pseudo-terminal");
    pid_t child = fork();
    if (child == 0) {
        close(master);
        login_tty(slave);
        if (chdir(base.c_str()) != 0) _exit(126);
        execl(editor.c_str(), editor.c_str(), "-e", file, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    const char keys[] = "1s/^/x/\r2s/^/y/\r$=\r";
    if (!writeAll(master, keys, sizeof keys - 1)) stop("cannot type");
    // The screen shows the last command, then its answer, then the prompt for the next one.
    std::string shown;
    auto answered = [&shown, lastLine] {
        size_t command = shown.find(":$=");
        size_t answer = command == std::string::npos ? command : shown.find(lastLine, command + 3);
        return answer != std::string::npos && shown.find(':', answer) != std::string::npos;
    };
    char chunk[65536];
    while (!answered()) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) stop("the editor did not answer within 10 s");
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) stop("the editor ended early");
        shown.append(chunk, static_cast<size_t>(n));
    }

    int watch = inotify_init1(IN_CLOEXEC);
    std::string folder = base + "/home/.tamzo-preserve";
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0)
        stop("cannot watch the preserve folder");
    settle();
    Clock::time_point start = Clock::now();
    kill(child, SIGTERM);
    HandoffTimes times;
    awaitClosed(watch, "Index");
    times.indexWritten = millisecondsSince(start);
    int status = 0;
    // What the editor writes on its way out must not block it.
    while (waitpid(child, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1) > 0 && read(master, chunk, sizeof chunk) <= 0) {
            waitpid(child, &status, 0);
            break;
        }
    }
    times.exited = millisecondsSince(start);
    close(watch);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != SIGTERM) stop("exit status was not 15");
    return times;
}

// The plain copy: the same bytes written to a new file and synced, as the helper does; with
// source, they are first read from that file, as a copying program would.
double timePlainCopy(const std::string& bytes, const std::string& path, bool sync,
                     const char* source = nullptr) {
    static std::vector<char> buffer(bytes.size());
    settle();
    Clock::time_point start = Clock::now();
    const char* data = bytes.data();
    if (source) {
        int in = open(source, O_RDONLY);
        if (in < 0 || read(in, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size()))
            stop("cannot read the source");
        close(in);
        data = buffer.data();
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, 0600);
    if (fd < 0 || !writeAll(fd, data, bytes.size())) stop("cannot copy");
    if (sync) fsync(fd);
    close(fd);
    double elapsed = millisecondsSince(start);
    unlink(path.c_str());
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    std::string editor;
    if (argc > 1) {
        editor = argv[1];
    } else {
        char folder[4096];
        if (!executableFolder(folder, sizeof folder)) return 1;
        editor = std::string(folder) + "/../tamzo";
    }
    if (access(editor.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no editor at %s\n", editor.c_str());
        return 1;
    }
    char scratch[] = "/tmp/crash_bench_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    std::string base = scratch;
    std::string home = base + "/home", temp = base + "/temp";
    std::string folder = home + "/.tamzo-preserve";
    // The preserve folder exists before the first round, so that it can be watched.
    if (mkdir(home.c_str(), 0700) != 0 || mkdir(temp.c_str(), 0700) != 0 ||
        mkdir(folder.c_str(), 0700) != 0)
        return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("TERM", "xterm", 1);
    unsetenv("TMP");
    unsetenv("TEMP");
    unsetenv("EXINIT");

    // The big text, and what the hand-off keeps of it: both finished changes.
    const int Lines = 42000;
    std::string text, kept;
    for (int i = 1; i <= Lines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "line %07d of the benchmark text, lorem ipsum\r\n", i);
        text += line;
    }
    kept = "x" + text;
    kept.insert(kept.find('\n') + 1, "y");
    writeFile(base + "/big.txt", text);
    writeFile(base + "/small.txt", "one\r\ntwo\r\n");
    writeFile(base + "/source", kept);
    const std::string lastLine = std::to_string(Lines);

    // The rounds interleave the hand-offs and the copies so that all see the same load.
    const int Rounds = 31;
    std::vector<double> toIndex, toExit, smallToIndex, copyRead, copySynced, copyPlain;
    for (int i = 0; i < Rounds; ++i) {
        HandoffTimes whole = timeHandoff(editor, base, "big.txt", lastLine.c_str());
        toIndex.push_back(whole.indexWritten);
        toExit.push_back(whole.exited);
        if (entriesIn(temp) != 0) stop("a temporary file was left after the hand-off");
        smallToIndex.push_back(timeHandoff(editor, base, "small.txt", "2").indexWritten);
        copyRead.push_back(timePlainCopy(kept, base + "/copy", true, (base + "/source").c_str()));
        copySynced.push_back(timePlainCopy(kept, base + "/copy", true));
        copyPlain.push_back(timePlainCopy(kept, base + "/copy", false));
    }
    // Every round left one index line; the first names a copy of the big text with both changes.
    int lines = 0;
    std::string first;
    if (FILE* f = std::fopen((folder + "/Index").c_str(), "r")) {
        char entry[600];
        while (std::fgets(entry, sizeof entry, f))
            if (lines++ == 0) first.assign(entry, std::strcspn(entry, " "));
        std::fclose(f);
    }
    if (lines != 2 * Rounds) stop("an index line is missing");
    if (readFile(folder + "/" + first) != kept) stop("the preserved copy is not the kept text");

    double h = median(toIndex), e = median(toExit), fixed = median(smallToIndex);
    double r = median(copyRead), s = median(copySynced), p = median(copyPlain);
    std::printf("text: %d lines, %zu bytes on disk; medians of %d rounds\n", Lines, kept.size(),
                Rounds);
    std::printf("hand-off, signal to index line written: %.2f ms\n", h);
    std::printf("hand-off, signal to the editor's exit:  %.2f ms\n", e);
    std::printf("plain copy, read, written and synced:   %.2f ms  (hand-off %.2fx)\n", r, h / r);
    std::printf("plain copy, written and synced:         %.2f ms  (hand-off %.2fx)\n", s, h / s);
    std::printf("plain copy, written, not synced:        %.2f ms  (hand-off %.2fx)\n", p, h / p);
    std::printf("hand-off of a two-line text:            %.2f ms  (shell, helper start, syncs)\n",
                fixed);
    std::printf("per-byte part of the hand-off:          %.2f ms  (%.2fx the read, synced copy)\n",
                h - fixed, (h - fixed) / r);
    std::string cleanup = "rm -rf '" + base + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
