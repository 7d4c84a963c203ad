#include "host/system.h"

#include "host/callbacks.h"
#include "host/console.h"
#include "host/files.h"
#include "host/signals.h"
#include "options/options.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

SystemState services = {};

} // namespace host

namespace {

constexpr const char* DefaultShell = "/bin/sh";

// Where an install puts the helper programs, relative to the editor's own folder.
#ifndef TAMZO_HELPER_FOLDER
#define TAMZO_HELPER_FOLDER "../libexec/tamzo"
#endif
constexpr const char* HelperFolder = TAMZO_HELPER_FOLDER;

// Copies length bytes of text and a NUL into out; false when they do not fit. Signal-safe.
bool copyBounded(char* out, int size, const char* text, int length) {
    if (length < 0 || length + 1 > size) return false;
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    return true;
}

// PATH from the environment without getenv, so the child of a crash hand-off may read it.
const char* searchPath() {
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "PATH=", 5) == 0) return *e + 5;
    return nullptr;
}

// In the child: runs program "-c" command, trying each PATH folder for a name without "/".
[[noreturn]] void execShell(const char* program, const char* command) {
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>("-c"),
                               const_cast<char*>(command), nullptr};
    if (std::strchr(program, '/')) {
        execve(program, arguments, environ);
        _exit(127);
    }
    const char* path = searchPath();
    if (!path) path = "/bin:/usr/bin";
    char candidate[4096];
    while (true) {
        const char* end = std::strchr(path, ':');
        int folderLength = end ? static_cast<int>(end - path) : static_cast<int>(std::strlen(path));
        int nameLength = static_cast<int>(std::strlen(program));
        // An empty entry of PATH is the current folder.
        if (folderLength == 0) {
            if (nameLength + 1 <= static_cast<int>(sizeof candidate)) {
                std::memcpy(candidate, program, static_cast<size_t>(nameLength) + 1);
                execve(candidate, arguments, environ);
            }
        } else if (folderLength + 1 + nameLength + 1 <= static_cast<int>(sizeof candidate)) {
            std::memcpy(candidate, path, static_cast<size_t>(folderLength));
            candidate[folderLength] = '/';
            std::memcpy(candidate + folderLength + 1, program, static_cast<size_t>(nameLength) + 1);
            execve(candidate, arguments, environ);
        }
        if (!end) break;
        path = end + 1;
    }
    _exit(127);
}

// In the command's process: the signals as a program expects them (none blocked, none the
// editor ignores), then the shell. Async-signal-safe.
[[noreturn]] void startCommand(const char* program, const char* command) {
    restoreSignalsForCommand();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execShell(program, command);
}

bool isExecutableFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

const char* shellProgram() {
    const char* program = options::state.shell.data();
    return program[0] != '\0' ? program : DefaultShell;
}

// Waits for the command's process; its status as runShellCommand gives it.
int waitForCommand(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

const char* environmentValue(const char* name) {
    return std::getenv(name);
}

const char* homeFolderOf(const char* user) {
    if (!user || !*user) {
        const char* home = environmentValue("HOME");
        if (home) return home;
        const passwd* entry = getpwuid(getuid());
        return entry && entry->pw_dir ? entry->pw_dir : nullptr;
    }
    const passwd* entry = getpwnam(user);
    return entry && entry->pw_dir ? entry->pw_dir : nullptr;
}

long processId() {
    return static_cast<long>(getpid());
}

bool inputIsTerminal() {
    return isatty(0) == 1;
}

uint32_t clockHundredths() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    return ((static_cast<uint32_t>(local.tm_hour) * 60 + static_cast<uint32_t>(local.tm_min)) * 60 +
            static_cast<uint32_t>(local.tm_sec)) *
               100 +
           static_cast<uint32_t>(now.tv_nsec / 10000000);
}

void sleepMilliseconds(int ms) {
    if (ms <= 0) return;
    timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    timespec left;
    // A keyboard interrupt ends the pause early; any other signal does not.
    while (nanosleep(&wait, &left) != 0 && errno == EINTR && !interruptPending) wait = left;
}

int runShellCommand(const char* command) {
    flushOutput(); // what the editor wrote comes before the command's output
    if (host::callbacks.runCommand) return host::callbacks.runCommand(command);
    const char* program = shellProgram();
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The command gets the break key as the user's; the editor's own handler is not its.
        signal(SIGINT, SIG_DFL);
        startCommand(program, command);
    }
    return waitForCommand(child);
}

namespace {

// Writes all of the bytes to the handle; false when it fails.
bool writeAll(int handle, const char* bytes, ssize_t length) {
    while (length > 0) {
        ssize_t n = ::write(handle, bytes, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= n;
    }
    return true;
}

} // namespace

int runShellCommandShowingOutput(const char* command, int copyHandle) {
    flushOutput();
    if (host::callbacks.runCommand) return host::callbacks.runCommand(command);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    const char* program = shellProgram();
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        startCommand(program, command);
    }
    close(ends[1]);
    std::array<char, 4096> piece;
    bool showing = true;
    bool copying = copyHandle >= 0;
    while (true) {
        ssize_t n = ::read(ends[0], piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue; // the break key: the command ends on its own
        if (n <= 0) break;
        // A screen or a file that fails is given up; the other still gets the output.
        if (showing) showing = writeAll(STDOUT_FILENO, piece.data(), n);
        if (copying) copying = writeAll(copyHandle, piece.data(), n);
    }
    close(ends[0]);
    return waitForCommand(child);
}

int runShellCommandFromHandler(const char* command) {
    const char* program = shellProgram();
    // _Fork rather than fork: it makes the process and nothing else. fork also runs the fork
    // handlers, which take the allocator's locks, and the code the signal interrupted may hold
    // them. The child only unblocks the signals (the handler runs with the fatal ones blocked)
    // and calls execve or _exit.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    pid_t child = _Fork();
#else
    pid_t child = fork();
#endif
    if (child < 0) return -1;
    if (child == 0) {
        // The hand-off must outlive a terminal that went away: in a session of its own it gets
        // none of the hang-ups sent to the editor's terminal, and it ignores any other.
        setsid();
        ignoreHangUps();
        startCommand(program, command);
    }
    return waitForCommand(child);
}

int openCommandOutput(const char* command, int inputHandle) {
    host::SystemState& s = host::services;
    char* name = s.captureName.data();
    // The process id in the name finds the file again should the editor be killed meanwhile.
    char pattern[40];
    std::snprintf(pattern, sizeof pattern, "si%lx_XXXXXX", static_cast<unsigned long>(::getpid()));
    if (!joinPath(options::state.directory.data(), pattern, name, s.captureName.size())) return -1;
    int capture = mkstemp(name);
    if (capture < 0) {
        name[0] = '\0';
        return -1;
    }
    host::noteTransientFile(host::CommandCapture, name);
    int savedInput = dup(0);
    int savedOutput = dup(1);
    if (savedInput < 0 || savedOutput < 0) {
        if (savedInput >= 0) close(savedInput);
        if (savedOutput >= 0) close(savedOutput);
        close(capture);
        host::noteTransientFile(host::CommandCapture, nullptr);
        unlink(name);
        name[0] = '\0';
        return -1;
    }
    if (inputHandle != 0) {
        dup2(inputHandle, 0);
        close(inputHandle);
    }
    dup2(capture, 1);
    s.commandStatus = runShellCommand(command);
    // What the command wrote on its standard error went over the screen.
    if (isatty(STDERR_FILENO)) console::forgetTerminal();
    dup2(savedInput, 0);
    dup2(savedOutput, 1);
    close(savedInput);
    close(savedOutput);
    lseek(capture, 0, SEEK_SET);
    return capture;
}

int lastCommandStatus() {
    return host::services.commandStatus;
}

int closeCommandOutput(int handle) {
    host::SystemState& s = host::services;
    if (handle >= 0) close(handle);
    host::noteTransientFile(host::CommandCapture, nullptr);
    if (s.captureName[0] != '\0') unlink(s.captureName.data());
    s.captureName[0] = '\0';
    return s.commandStatus;
}

bool joinPath(const char* folder, const char* name, char* out, int size) {
    int folderLength = static_cast<int>(std::strlen(folder));
    int nameLength = static_cast<int>(std::strlen(name));
    bool slash = folderLength > 0 && folder[folderLength - 1] != '/';
    int total = folderLength + (slash ? 1 : 0) + nameLength;
    if (size <= 0) return false;
    if (total + 1 > size) {
        out[0] = '\0';
        return false;
    }
    std::memmove(out, folder, static_cast<size_t>(folderLength));
    if (slash) out[folderLength] = '/';
    std::memmove(out + folderLength + (slash ? 1 : 0), name, static_cast<size_t>(nameLength));
    out[total] = '\0';
    return true;
}

bool executableFolder(char* out, int size) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0 || path[0] != '/') return false;
    path[length] = '\0';
    char* last = std::strrchr(path, '/');
    // The root folder keeps its "/"; every other folder loses the one before the name.
    int folderLength = last == path ? 1 : static_cast<int>(last - path);
    if (!copyBounded(out, size, path, folderLength)) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    return true;
}

bool findHelperProgramFrom(const char* programFolder, const char* name, char* out, int size) {
    char candidate[4096];
    char folder[4096];
    // Beside the editor (a build folder), then where an install puts the helpers.
    for (const char* relative : {"", HelperFolder}) {
        if (!programFolder || !programFolder[0]) break;
        if (!joinPath(programFolder, relative, folder, sizeof folder)) continue;
        if (joinPath(folder, name, candidate, sizeof candidate) && isExecutableFile(candidate))
            return copyBounded(out, size, candidate, static_cast<int>(std::strlen(candidate)));
    }
    const char* path = environmentValue("PATH");
    while (path && *path) {
        const char* end = std::strchr(path, ':');
        int folderLength = end ? static_cast<int>(end - path) : static_cast<int>(std::strlen(path));
        if (folderLength == 0) {
            copyBounded(folder, sizeof folder, ".", 1);
        } else if (!copyBounded(folder, sizeof folder, path, folderLength)) {
            folder[0] = '\0';
        }
        if (folder[0] && joinPath(folder, name, candidate, sizeof candidate) &&
            isExecutableFile(candidate))
            return copyBounded(out, size, candidate, static_cast<int>(std::strlen(candidate)));
        if (!end) break;
        path = end + 1;
    }
    if (copyBounded(out, size, name, static_cast<int>(std::strlen(name)))) return true;
    if (size > 0) out[0] = '\0';
    return false;
}

bool findHelperProgram(const char* name, char* out, int size) {
    char folder[4096];
    if (!executableFolder(folder, sizeof folder)) folder[0] = '\0';
    return findHelperProgramFrom(folder, name, out, size);
}

bool quoteForShell(const char* name, char* out, int size) {
    int at = 0;
    auto put = [&](char c) {
        if (at + 1 >= size) return false;
        out[at++] = c;
        return true;
    };
    bool fits = put('\'');
    for (const char* p = name; fits && *p; ++p) {
        if (*p == '\'') {
            fits = put('\'') && put('\\') && put('\'') && put('\'');
        } else {
            fits = put(*p);
        }
    }
    fits = fits && put('\'');
    if (size <= 0) return false;
    if (!fits) {
        out[0] = '\0';
        return false;
    }
    out[at] = '\0';
    return true;
}

bool quoteNameForShell(const char* name, ShellQuoting where, char* out, int size) {
    char dotted[4096];
    if (name[0] == '-') {
        if (std::snprintf(dotted, sizeof dotted, "./%s", name) >= static_cast<int>(sizeof dotted)) {
            if (size > 0) out[0] = '\0';
            return false;
        }
        name = dotted;
    }
    if (where == ShellQuoting::Unquoted) return quoteForShell(name, out, size);
    if (where == ShellQuoting::InSingleQuotes) {
        // 'user text' + 'name' + 'user text': the name becomes a word of its own between them.
        if (size < 3 || !quoteForShell(name, out + 1, size - 2)) {
            if (size > 0) out[0] = '\0';
            return false;
        }
        out[0] = '\'';
        size_t length = std::strlen(out);
        out[length] = '\'';
        out[length + 1] = '\0';
        return true;
    }
    int at = 0;
    for (const char* p = name; *p; ++p) {
        bool special = *p == '$' || *p == '`' || *p == '"' || *p == '\\';
        if (at + (special ? 2 : 1) >= size) {
            if (size > 0) out[0] = '\0';
            return false;
        }
        if (special) out[at++] = '\\';
        out[at++] = *p;
    }
    out[at] = '\0';
    return true;
}

void writeStandardErrorSafe(const char* text, int length) {
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, static_cast<size_t>(length));
        if (n <= 0) return;
        text += n;
        length -= static_cast<int>(n);
    }
}

void exitImmediately(int status) {
    ::_exit(status);
}

bool processRuns(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

uint32_t userId() {
    return static_cast<uint32_t>(::getuid());
}

bool homeFolder(char* out, int size) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    int length = static_cast<int>(std::strlen(home));
    if (length == 0 || length >= size) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    std::memcpy(out, home, static_cast<size_t>(length) + 1);
    return true;
}

bool visitFolder(const char* folder, bool (*visit)(const char* name, void* context),
                 void* context) {
    DIR* d = ::opendir(folder[0] ? folder : ".");
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!visit(e->d_name, context)) break;
    }
    ::closedir(d);
    return true;
}
