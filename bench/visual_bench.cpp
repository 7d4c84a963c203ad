// Visual-mode costs on a 2 MB file, measured in process: the loop reads scripted keys, the
// console grid takes the screen output. Measures only; prints one line per figure.
//
//   bench_visual_bench
//
// Figures: "j" (and "k" back) at the start and at the end of the file (200 lines down and back),
// "dd" (and "u" back) on the tenth and on the last line, one typed character in text entry with its
// redraw, the load of the file, and global and substitute commands typed after ":" beside the
// same commands run as ex commands.
#include "bench_visual.h"
#include "control/wiring.h"
#include "ex/ex.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"
#include "visual/visual.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

// Seconds per repetition of keys, run through the visual loop from the cursor.
double perRepetition(Position at, const std::string& keys, int repetitions) {
    return bench::secondsForKeys(at, keys, repetitions) / repetitions;
}

} // namespace

int main() {
    control::wireLayers(); // the editor wired as the program wires it
    char folder[] = "/tmp/tzvbench-XXXXXX";
    if (!bench::startEditor(folder)) return 1;
    options::state.report.value = 200; // no line reports in the measured loops

    // About 2 MB of text: 40000 lines of 52 characters.
    std::string name = std::string(folder) + "/big.txt";
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 1;
        for (int i = 0; i < 40000; i++)
            std::fprintf(f, "line %06d the quick brown fox jumps over a dog\r\n", i);
        std::fclose(f);
    }
    host::setEditorMode(Ex);
    auto l0 = std::chrono::steady_clock::now();
    loadText(name.c_str());
    auto l1 = std::chrono::steady_clock::now();
    double load = std::chrono::duration<double>(l1 - l0).count();
    LineNumber lines = textstore::blocks.lineCount;

    // Typed into a line of 52 characters: the line stays within the longest a block holds
    // (a refused key would ring the bell, which ends a scripted run).
    const int n = 1900;
    // Down and back over 200 lines, so that both runs see lines at every place in a block.
    std::string walk(400, 'j');
    for (size_t i = 200; i < walk.size(); i++) walk[i] = 'k';
    double jStart = perRepetition(makePosition(1, 0), walk, 10) / 400;
    if (getenv("VBENCH_CHECK")) {
        perRepetition(makePosition(1, 0), "j", 100);
        std::printf("check: after 100 j the cursor is on line %ld\n",
                    static_cast<long>(lineOf(cursor)));
    }
    double jEnd = perRepetition(makePosition(lines - 200, 0), walk, 10) / 400;
    double ddTenth = perRepetition(makePosition(10, 0), "ddu", 300);
    double ddLast = perRepetition(makePosition(lines, 0), "ddu", 300);
    std::string typing(static_cast<size_t>(n) + 2, 'x');
    typing.front() = 'i';
    typing.back() = '\x1b';
    double key = perRepetition(makePosition(lines / 2, 0), typing, 1) / n;
    // Everyday typing: 60 characters into the middle of a line of ordinary length, then
    // Escape and on to the next line; every key counted, "i", Escape and "j" included.
    std::string word = "20|i" + std::string(60, 'x') + "\x1bj";
    double everyday =
        perRepetition(makePosition(lines / 3, 0), word, 40) / static_cast<double>(word.size());

    // The ex jobs of the side-by-side bench, each undone again: typed after ":" in visual mode,
    // and run as ex commands on the same text.
    const char* jobs[] = {"g/7 the/d", "%s/the/THE/g", "v/7 the/d", "g/7 the/s//7 THE/"};
    double typed[4], run[4];
    for (int j = 0; j < 4; j++) {
        typed[j] = perRepetition(makePosition(1, 0), std::string(":") + jobs[j] + "\ru", 3);
        host::setEditorMode(Ex);
        auto e0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; i++) {
            char command[64];
            std::snprintf(command, sizeof command, "%s", jobs[j]);
            execute_ex_command(command);
            std::snprintf(command, sizeof command, "u");
            execute_ex_command(command);
        }
        auto e1 = std::chrono::steady_clock::now();
        run[j] = std::chrono::duration<double>(e1 - e0).count() / 3;
    }

    std::printf("load 2 MB file (%ld lines): %.3f ms\n", static_cast<long>(lines), load * 1e3);
    for (int j = 0; j < 4; j++)
        std::printf(":%s and u in visual mode: %.3f ms; as ex commands: %.3f ms (ratio %.2f)\n",
                    jobs[j], typed[j] * 1e3, run[j] * 1e3, typed[j] / run[j]);
    std::printf("j at the start: %.2f us per key\n", jStart * 1e6);
    std::printf("j at the end:   %.2f us per key (ratio %.2f)\n", jEnd * 1e6, jEnd / jStart);
    std::printf("dd+u on line 10:   %.2f us\n", ddTenth * 1e6);
    std::printf("dd+u on last line: %.2f us (ratio %.2f)\n", ddLast * 1e6, ddLast / ddTenth);
    std::printf("one typed character with redraw, into one line grown to %d characters: %.2f us "
                "(%.5f of the load)\n",
                n, key * 1e6, key / load);
    std::printf("one key of everyday typing (60 characters a line, with i, Escape, j): %.2f us "
                "(%.5f of the load; target under 0.001)\n",
                everyday * 1e6, everyday / load);

    host::setEditorMode(Ex);
    textstore::resetForTests();
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
