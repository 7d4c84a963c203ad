// What the utf8 option costs on ASCII text: the same runs with utf8 off and on, interleaved,
// the best of several rounds each. Measures only; prints one line per figure with both times
// and their ratio.
//
//   bench_utf8_bench
//
// Figures: everyday typing in visual mode (60 characters into a line, with i, Escape and j),
// a complete repaint of the console screen, "j" (and "k" back) at the end of the 2 MB text, and
// ":%s/the/THE/g" and ":%s/o[a-z]*/0/g" over it.
#include "bench_text.h"
#include "bench_visual.h"
#include "control/wiring.h"
#include "ex/ex.h"
#include "host/callbacks.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/lines.h"
#include "visual/visual.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void quiet(const char*) {}
void quietOutput(const char*, int) {}

// Seconds per key of the keys run through the visual loop from the position.
double perKey(Position at, const std::string& keys, int repetitions) {
    return bench::secondsForKeys(at, keys, repetitions) /
           static_cast<double>(keys.size() * static_cast<size_t>(repetitions));
}

// The best of the rounds for utf8 off and on, the two runs of a round one after the other.
void figure(const char* name, const char* unit, double scale, int rounds,
            const std::function<double()>& run) {
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < rounds; round++) {
        for (int on = 0; on < 2; on++) {
            options::state.utf8 = static_cast<uint8_t>(on);
            best[on] = std::min(best[on], run());
        }
    }
    options::state.utf8 = 0;
    std::printf("%-44s utf8 off %9.3f %s, on %9.3f %s: %.3fx (target at most 1.1x)\n", name,
                best[0] * scale, unit, best[1] * scale, unit, best[1] / best[0]);
}

} // namespace

int main() {
    control::wireLayers(); // the editor wired as the program wires it
    char folder[] = "/tmp/tzutf8bench-XXXXXX";
    if (!bench::startEditor(folder)) return 1;
    options::state.report.value = 127; // no line reports in the measured runs
    host::callbacks.captureMessage = quiet;

    // About 2 MB of ASCII text in lines of words.
    std::string name = std::string(folder) + "/text.txt";
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 1;
        for (const std::string& l : bench::makeText(1900 * 1024))
            std::fprintf(f, "%s\r\n", l.c_str());
        std::fclose(f);
    }
    host::setEditorMode(Ex);
    loadText(name.c_str());
    const LineNumber lines = textstore::blocks.lineCount;

    std::string walk(400, 'j');
    for (size_t i = 200; i < walk.size(); i++) walk[i] = 'k';
    const std::string word = "20|i" + std::string(60, 'x') + "\x1bj";

    figure("everyday typing, per key", "us", 1e6, 7,
           [&] { return perKey(makePosition(lines / 3, 0), word, 40); });
    figure("j and k at the end of the 2 MB text, per key", "us", 1e6, 7,
           [&] { return perKey(makePosition(lines - 200, 0), walk, 5); });
    figure("complete repaint of the console screen", "us", 1e6, 7, [&] {
        host::setEditorMode(Visual);
        const int n = 200;
        auto t0 = Clock::now();
        for (int i = 0; i < n; i++) {
            redraw(NoPosition);
            redraw(makePosition(5000 + (i % 500) * 20, 0));
            flushOutput();
        }
        return std::chrono::duration<double>(Clock::now() - t0).count() / n;
    });

    host::callbacks.captureOutput = quietOutput;
    host::setEditorMode(Ex);
    const char* patterns[][2] = {{"the", "THE"}, {"o[a-z]*", "0"}};
    for (auto& pr : patterns) {
        char command[64];
        std::snprintf(command, sizeof command, "%%s/%s/%s/g", pr[0], pr[1]);
        char title[96];
        std::snprintf(title, sizeof title, ":%s over the 2 MB text", command);
        figure(title, "ms", 1e3, 5, [&] {
            abandonText(true);
            loadText(name.c_str());
            auto t0 = Clock::now();
            execute_ex_command(command);
            return std::chrono::duration<double>(Clock::now() - t0).count();
        });
    }
    host::callbacks.captureOutput = nullptr;

    abandonText(true);
    releaseAllCutBuffers();
    host::setEditorMode(Ex);
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
