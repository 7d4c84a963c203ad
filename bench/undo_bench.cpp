// Undo levels: 1,000 change groups, then 1,000 undos and 1,000 redos, on a text of about 1 MB
// and on the largest text the store holds (1023 blocks, about 2 MB): the time of each step and
// what the temporary file grew by. Prints the figures; asserts nothing.
#include "host/editor_mode.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/levels.h"
#include "textstore/lines.h"

#include "bench_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

long fileBytes(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void writeText(const std::string& name, size_t bytes) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) std::exit(1);
    for (const std::string& line : bench::makeText(bytes)) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

void run(std::FILE* report, const std::string& name, const char* label) {
    constexpr int Steps = 1000;
    loadText(name.c_str());
    LineNumber count = textstore::blocks.lineCount;
    long startBytes = fileBytes(textstore::blocks.tempName.data());
    // Changes spread over the text: one character each, in a line of its own block most times.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < Steps; i++) {
        LineNumber line = 1 + static_cast<LineNumber>((static_cast<long>(i) * 7919) % count);
        beginChange(false);
        cursor = makePosition(line, 0);
        changeText(makePosition(line, 0), makePosition(line, 1), i % 2 ? "x" : "y");
        endChange();
    }
    double change = microsecondsSince(start) / Steps;
    long changedBytes = fileBytes(textstore::blocks.tempName.data());
    start = Clock::now();
    int undone = 0;
    for (int i = 0; i < Steps; i++) undone += undoChange() ? 1 : 0;
    double undo = microsecondsSince(start) / Steps;
    start = Clock::now();
    int redone = 0;
    for (int i = 0; i < Steps; i++) redone += redoChange() ? 1 : 0;
    double redo = microsecondsSince(start) / Steps;
    long endBytes = fileBytes(textstore::blocks.tempName.data());
    std::fprintf(report,
                 "%s (%ld lines, %d blocks): change group %.1f us, undo %.1f us (%d done), "
                 "redo %.1f us (%d done); temporary file %ld KB after loading, +%ld KB after "
                 "the changes, +%ld KB after the undos and redos; %zu levels kept\n",
                 label, static_cast<long>(count), static_cast<int>(textstore::blocks.text.bytes() / BlockSize), change, undo, undone, redo,
                 redone, startBytes / 1024, (changedBytes - startBytes) / 1024,
                 (endBytes - changedBytes) / 1024, textstore::undoLevels.levels.size());
    abandonText(true);
}

} // namespace

int main() {
    std::FILE* report = fdopen(::dup(1), "w");
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1); // the store's own messages go nowhere
    host::setEditorMode(Ex);
    char folder[] = "/tmp/tzundo-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s", folder);
    std::string small = std::string(folder) + "/1mb.txt";
    std::string large = std::string(folder) + "/largest.txt";
    writeText(small, 1000 * 1000);
    writeText(large, 1023 * 2000); // the store's 1023 blocks, nearly full
    resetBlocks();
    run(report, small, "1 MB");
    run(report, large, "largest text (2 MB)");
    std::remove(small.c_str());
    std::remove(large.c_str());
    ::rmdir(folder);
    std::fclose(report);
    return 0;
}
