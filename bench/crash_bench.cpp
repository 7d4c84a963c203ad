// The crash hand-off of a text that fills the store (1023 blocks, about 2 MB): from the signal
// to the editor's exit (the index line written and the temporary file deleted), against a
// plain copy of the same bytes. Prints figures; asserts nothing.
//
//     bench_crash_bench [path-of-tmzprsv]   (default: ../tmzprsv beside the bench's folder)
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/crash.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Builds the temporary file: header, name block and 1023 text blocks of whole lines, listed
// in an order unlike their physical order. Returns the text (LF line ends).
std::string makeTempFile(const std::string& path, int Blocks = 1023) {
    std::vector<char> file(static_cast<size_t>(BlockSize) * (Blocks + 2), '\0');
    std::string text;
    std::vector<uint16_t> header(HeaderEntries, 0);
    int line = 0;
    for (int k = 1; k <= Blocks; ++k) {
        uint16_t physical = static_cast<uint16_t>(2 + (k * 389) % Blocks);
        header[k] = physical;
        std::string block;
        while (true) {
            char one[80];
            int n = std::snprintf(one, sizeof one, "line %07d of the benchmark text, lorem ipsum\n",
                                  ++line);
            if (block.size() + static_cast<size_t>(n) > 2047) {
                --line;
                break;
            }
            block += one;
        }
        std::memcpy(&file[static_cast<size_t>(physical) * BlockSize], block.data(), block.size());
        text += block;
    }
    for (int k = 0; k < HeaderEntries; ++k) {
        file[2 * k] = static_cast<char>(header[k] & 0xFF);
        file[2 * k + 1] = static_cast<char>(header[k] >> 8);
    }
    const char* name = "/home/user/benchmark.txt";
    std::memcpy(&file[BlockSize], name, std::strlen(name));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || !writeAll(fd, file.data(), file.size())) std::exit(1);
    close(fd);
    return text;
}

// One hand-off in a child that stands for the editor: the signal is sent once the child is
// ready, and the time runs until the child has exited.
double timeHandoff(const std::string& tempPath, const std::string& helper) {
    int ready[2];
    if (pipe(ready) != 0) std::exit(1);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        textstore::blocks.tempNumber = 1;
        std::snprintf(textstore::blocks.tempName.data(), textstore::blocks.tempName.size(), "%s",
                      tempPath.c_str());
        textstore::blocks.tempHandle = open(tempPath.c_str(), O_RDWR);
        quoteForShell(helper.c_str(), textstore::crash.program.data(),
                      static_cast<int>(textstore::crash.program.size()));
        prepareCrashHandoff();
        routeFatalSignals(onFatalSignal);
        char go = 1;
        if (write(ready[1], &go, 1) != 1) _exit(1);
        while (true) pause();
    }
    close(ready[1]);
    char go;
    if (read(ready[0], &go, 1) != 1) std::exit(1);
    close(ready[0]);
    Clock::time_point start = Clock::now();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    double elapsed = millisecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != SIGTERM) {
        std::fprintf(stderr, "hand-off did not end with status 15\n");
        std::exit(1);
    }
    return elapsed;
}

// The plain copy: the same bytes (CR LF) written to a new file and synced, as the helper does.
double timePlainCopy(const std::string& text, const std::string& path, bool sync) {
    Clock::time_point start = Clock::now();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, 0600);
    if (fd < 0 || !writeAll(fd, text.data(), text.size())) std::exit(1);
    if (sync) fsync(fd);
    close(fd);
    double elapsed = millisecondsSince(start);
    unlink(path.c_str());
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    std::string helper;
    if (argc > 1) {
        helper = argv[1];
    } else {
        char folder[4096];
        if (!executableFolder(folder, sizeof folder)) return 1;
        helper = std::string(folder) + "/../tmzprsv";
    }
    if (access(helper.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no preserve helper at %s\n", helper.c_str());
        return 1;
    }
    char scratch[] = "/tmp/crash_bench_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    std::string base = scratch;
    setenv("HOME", base.c_str(), 1);
    std::snprintf(options::state.shell.data(), options::state.shell.size(), "/bin/sh");

    // The rounds interleave the hand-off and the copies so that both see the same load.
    const int Rounds = 21;
    std::string tempPath = base + "/tmz_bench.1";
    std::vector<double> handoff, handoffSmall, copySynced, copyPlain;
    std::string text, onDisk;
    for (int i = 0; i < Rounds; ++i) {
        text = makeTempFile(tempPath);
        if (onDisk.empty()) {
            for (char c : text) {
                if (c == '\n') onDisk += '\r';
                onDisk += c;
            }
        }
        handoff.push_back(timeHandoff(tempPath, helper));
        if (access(tempPath.c_str(), F_OK) == 0) {
            std::fprintf(stderr, "temporary file left after the hand-off\n");
            return 1;
        }
        makeTempFile(tempPath, 1);
        handoffSmall.push_back(timeHandoff(tempPath, helper));
        copySynced.push_back(timePlainCopy(onDisk, base + "/copy", true));
        copyPlain.push_back(timePlainCopy(onDisk, base + "/copy", false));
    }
    // Every round left one index line and one preserved copy of the whole text.
    std::string index = base + "/.tamzo-preserve/Index";
    int lines = 0;
    if (FILE* f = std::fopen(index.c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
        std::fclose(f);
    }
    std::printf("text: %zu bytes on disk (%zu of text), 1023 blocks\n", onDisk.size(), text.size());
    std::printf("index lines written: %d of %d hand-offs\n", lines, 2 * Rounds);
    double h = median(handoff), s = median(copySynced), p = median(copyPlain);
    double fixed = median(handoffSmall);
    std::printf("hand-off, signal to exit (median of %d): %.2f ms\n", Rounds, h);
    std::printf("plain copy with fsync:                  %.2f ms  (ratio %.2fx)\n", s, h / s);
    std::printf("plain copy without fsync:               %.2f ms  (ratio %.2fx)\n", p, h / p);
    std::printf("hand-off of a one-block text:           %.2f ms  (shell, helper start, syncs)\n",
                fixed);
    std::printf("per-byte part of the hand-off:          %.2f ms  (%.2fx the synced copy)\n",
                h - fixed, (h - fixed) / s);
    std::string cleanup = "rm -rf '" + base + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
