// Text-store figures: loading and writing the largest text against a plain copy, heap
// allocations while loading, one insertion and one undo on texts of different sizes, and the
// memory the store needs while editing. Prints the figures; asserts nothing.
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts calls of the replaced operator new over the whole program; a figure is the difference
// between two readings. Direct malloc calls do not show up here.
long allocations = 0;

} // namespace

// Replaces the global operator, and the standard array form forwards to it, so arrays are counted
// too. A request for 0 bytes becomes 1, because malloc(0) may return null, which would look like a
// failure here.
void* operator new(std::size_t size) {
    allocations++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Must stay paired with the malloc in operator new: both forms of delete hand the block back with
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The high-water mark of resident memory, in kilobytes on Linux. It does not fall when memory is
// freed, so a difference shows just the growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// main replaces this with a stream on a duplicate of standard output before it silences descriptor
// 1.
std::FILE* report = stdout;

// A text file of the given number of 100-character lines (CR LF ends, or LF), written in pieces
// so that the bench itself holds no copy of it.
void makeFile(const std::string& name, int lineCount, bool crLf = true) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char line[102];
    size_t length = crLf ? 102 : 101;
    for (int i = 0; i < lineCount; i++) {
        std::snprintf(line, sizeof line, "%08d", i);
        std::memset(line + 8, 'a' + i % 26, 92);
        // For LF text the newline sits at index 100 and the length of 101 leaves the last byte of
        // the buffer unwritten.
        line[100] = crLf ? '\r' : '\n';
        line[101] = '\n';
        if (::write(fd, line, length) != static_cast<ssize_t>(length)) break;
    }
    ::close(fd);
}

// Processor time spent in user space, so system calls and waiting for the disk stay out of it: 1 s
// and 250000 us give 1.25.
double userSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

long fileBytes(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// User-space time of loading the file and of writing it back, in ns per byte of the file, over
// enough rounds for the clock's resolution.
void userTimePerByte(const std::string& name, const std::string& copy, const char* label) {
    const int rounds = 40;
    double loading = 0, writing = 0;
    for (int i = 0; i < rounds; i++) {
        // Dropping the previous round's text happens before the first reading and is not charged
        // to loading.
        if (textstore::blocks.tempHandle >= 0) abandonText(true);
        double start = userSeconds();
        loadText(name.c_str());
        // One reading serves as both the end of the load and the start of the write.
        double loaded = userSeconds();
        writeText(copy.c_str(), true);
        writing += userSeconds() - loaded;
        loading += loaded - start;
    }
    // The largest CR LF text has 20460 * 102 = 2086920 bytes, 83476800 over 40 rounds; 0.05 s of
    // loading would print as 0.60 ns.
    double bytes = static_cast<double>(fileBytes(name)) * rounds;
    std::fprintf(report,
                 "user time per byte, %s: load %.2f ns, write %.2f ns (target: each under 1 ns)\n",
                 label, loading / bytes * 1e9, writing / bytes * 1e9);
}

double plainCopy(const std::string& from, const std::string& to) {
    Clock::time_point start = Clock::now();
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[2048];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0)
        if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    ::fsync(out);
    ::close(in);
    ::close(out);
    // Taken after fsync, so the baseline includes the wait for the data to be flushed, not just
    // the reads and writes.
    return secondsSince(start);
}

void load(const std::string& name) {
    if (textstore::blocks.tempHandle >= 0) abandonText(true);
    loadText(name.c_str());
    // An empty change group is opened and closed here, so whatever the first group after a load
    // costs falls before the caller's clock starts.
    beginChange(false);
    endChange();
}

// The average time of one insertion of a character in the middle, each its own change group.
double insertMiddle(int repeats) {
    LineNumber middle = textstore::blocks.lineCount / 2;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; i++) {
        beginChange(false);
        // The insertions rotate over seven neighbouring lines, so 2000 of them add about 286
        // characters to each instead of 2000 to one.
        insertText(makePosition(middle + i % 7, 3), "x");
        endChange();
    }
    return secondsSince(start) / repeats;
}

// The same insertion as the primitive alone, all inside one open change group.
double insertMiddlePrimitive(int repeats) {
    LineNumber middle = textstore::blocks.lineCount / 2;
    beginChange(false);
    // The clock starts after the group is opened and is read before it is closed, which leaves out
    // the group costs that insertMiddle includes.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; i++) insertText(makePosition(middle + i % 7, 3), "x");
    double seconds = secondsSince(start) / repeats;
    endChange();
    return seconds;
}

// One undo swapping two texts: with one level, each undo undoes the one before.
double undoAverage(int repeats) {
    uint16_t levels = options::state.undolevels.value;
    options::state.undolevels.value = 1;
    beginChange(false);
    insertText(makePosition(1, 0), "u");
    endChange();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; i++) undoChange();
    double seconds = secondsSince(start) / repeats;
    options::state.undolevels.value = levels;
    return seconds;
}

} // namespace

int main() {
    report = fdopen(::dup(1), "w");
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1); // the store's own messages go nowhere
    host::setEditorMode(Ex);
    char folder[] = "/tmp/tzbench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s", folder);
    std::string big = std::string(folder) + "/big.txt";
    std::string small = std::string(folder) + "/small.txt";
    std::string tiny = std::string(folder) + "/tiny.txt";
    std::string copy = std::string(folder) + "/copy.txt";
    const int bigLines = 1023 * 20; // 1023 blocks of twenty lines: the largest text
    makeFile(big, bigLines);
    makeFile(small, 1000); // 100 KB
    makeFile(tiny, 10);
    resetBlocks();

    // Memory first, while nothing else has grown the process.
    long startKb = peakKilobytes();
    load(big);
    for (int i = 0; i < 200; i++) {
        beginChange(false);
        insertText(makePosition(1 + i * 97, 5), "edit\n");
        endChange();
        if (i % 10 == 0) undoChange();
    }
    writeText(copy.c_str(), true);
    long editKb = peakKilobytes();
    std::fprintf(report,
                 "peak RSS while editing the largest text: %ld KB above start-up (target < 4096)\n",
                 editKb - startKb);

    // Loading, with heap allocations counted.
    abandonText(true);
    long before = allocations;
    Clock::time_point start = Clock::now();
    loadText(big.c_str());
    double loadSeconds = secondsSince(start);
    long loadAllocations = allocations - before;
    std::fprintf(report, "heap allocations while loading %d lines: %ld (%.4f per line, target 0)\n",
                 bigLines, loadAllocations, static_cast<double>(loadAllocations) / bigLines);
    start = Clock::now();
    writeText(copy.c_str(), true);
    double writeSeconds = secondsSince(start);
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        double t = plainCopy(big, copy);
        if (t < best) best = t;
    }
    double loadBest = loadSeconds, writeBest = writeSeconds;
    for (int i = 0; i < 4; i++) {
        abandonText(true);
        start = Clock::now();
        loadText(big.c_str());
        double l = secondsSince(start);
        start = Clock::now();
        writeText(copy.c_str(), true);
        double w = secondsSince(start);
        if (l < loadBest) loadBest = l;
        if (w < writeBest) writeBest = w;
    }
    std::fprintf(
        report,
        "plain read+write copy %.2f ms; load %.2f ms: %.2fx; write %.2f ms: %.2fx; both: %.2fx "
        "(target: each within 3x)\n",
        best * 1e3, loadBest * 1e3, loadBest / best, writeBest * 1e3, writeBest / best,
        (loadBest + writeBest) / best);

    userTimePerByte(big, copy, "CR LF text");
    std::string bigLf = std::string(folder) + "/big-lf.txt";
    makeFile(bigLf, bigLines, false);
    userTimePerByte(bigLf, copy, "LF text");

    // One insertion in the middle.
    const int repeats = 2000;
    load(big);
    double bigInsert = insertMiddle(repeats);
    load(small);
    double smallInsert = insertMiddle(repeats);
    std::fprintf(report,
                 "insert one character: largest text %.2f us, 100 KB text %.2f us: %.2fx (target "
                 "within 1.5x)\n",
                 bigInsert * 1e6, smallInsert * 1e6, bigInsert / smallInsert);
    std::fprintf(report, "insert on the largest text vs loading it: 1/%.0f (target < 1/1000)\n",
                 loadBest / bigInsert);
    load(big);
    double bigPrimitive = insertMiddlePrimitive(repeats);
    load(small);
    double smallPrimitive = insertMiddlePrimitive(repeats);
    std::fprintf(report,
                 "insertText alone (group already open): largest %.2f us, 100 KB %.2f us: %.2fx; "
                 "vs loading: 1/%.0f\n",
                 bigPrimitive * 1e6, smallPrimitive * 1e6, bigPrimitive / smallPrimitive,
                 loadBest / bigPrimitive);

    // Undo.
    load(big);
    double bigUndo = undoAverage(repeats);
    load(tiny);
    double tinyUndo = undoAverage(repeats);
    std::fprintf(report,
                 "undo: largest text %.2f us, 10-line text %.2f us: %.2fx (target within 1.5x)\n",
                 bigUndo * 1e6, tinyUndo * 1e6, bigUndo / tinyUndo);

    abandonText(true);
    std::string command = std::string("rm -rf '") + folder + "'";
    if (std::system(command.c_str()) != 0) return 1;
    std::fclose(report);
    return 0;
}
