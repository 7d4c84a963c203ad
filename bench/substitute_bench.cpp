// ":%s/pattern/text/g" through the whole editor path (dispatcher, matcher, replacement, text
// store) on a 2 MB text, against a loop that runs the C library's regexec over the same lines
// and builds the same output lines in memory. Measures only; prints one line per figure.
#include "bench_text.h"
#include "control/wiring.h"
#include "ex/ex.h"
#include "host/callbacks.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same walk the substitute command makes over one line, on regexec: every match replaced.
bool substituteLinePosix(const regex_t& re, const std::string& line, const std::string& with,
                         std::string& out) {
    regmatch_t m[1];
    if (regexec(&re, line.c_str(), 1, m, 0) != 0) return false;
    out.clear();
    const char* source = line.c_str();
    const char* end = source + line.size();
    for (;;) {
        out.append(source, static_cast<size_t>(m[0].rm_so));
        out += with;
        // The offsets count from the string last given to regexec, which is source itself, so they
        // advance it directly.
        source += m[0].rm_eo;
        // An empty match would repeat at the same place forever, so one character is copied and
        // stepped over. "x*" with "-" turns "ab" into "-a-b-"; the last one is made at the end of
        // the line, where the loop stops.
        if (m[0].rm_eo == m[0].rm_so) {
            if (source == end) break;
            out += *source++;
        }
        // The rest of the line is not a line start, so REG_NOTBOL keeps "^" from matching again
        // there.
        if (regexec(&re, source, 1, m, REG_NOTBOL) != 0) break;
    }
    out.append(source, end);
    return true;
}

std::string lastMessage;
void quiet(const char* text) {
    lastMessage = text;
}
void quietOutput(const char*, int) {}

} // namespace

int main() {
    control::wireLayers(); // the editor wired as the program wires it
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/tzsubst-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s", folder);
    std::string name = std::string(folder) + "/text.txt";
    std::vector<std::string> lines = bench::makeText(1900 * 1024);
    FILE* f = std::fopen(name.c_str(), "wb");
    size_t bytes = 0;
    for (const std::string& l : lines) {
        std::fprintf(f, "%s\r\n", l.c_str());
        bytes += l.size() + 2;
    }
    std::fclose(f);
    host::callbacks.captureMessage = quiet;
    host::callbacks.captureOutput = quietOutput;
    host::setEditorMode(Ex);
    options::state.report.value = 127;

    // Replacements that keep the text within the store's capacity.
    const char* patterns[][2] = {{"the", "THE"}, {"o[a-z]*", "0"}};
    for (auto& pr : patterns) {
        double best = 1e9, bestPosix = 1e9;
        long changedLines = 0;
        for (int round = 0; round < 5; round++) {
            // Every round needs the original text: after one pass of "the" to "THE" the next would
            // find nothing to replace. Loading stays outside the timed part.
            abandonText(true);
            loadText(name.c_str());
            char command[64];
            // "%%" prints one percent sign, so the first pair gives "%s/the/THE/g".
            std::snprintf(command, sizeof command, "%%s/%s/%s/g", pr[0], pr[1]);
            auto start = Clock::now();
            execute_ex_command(command);
            best = std::min(best, secondsSince(start));
            if (round == 0) std::printf("  the editor said: %s\n", lastMessage.c_str());

            regex_t re;
            // Flag 0 selects basic regular expressions. Compiling is not timed here, while the
            // editor's time covers its whole command.
            regcomp(&re, pr[0], 0);
            std::vector<std::string> output(lines.size());
            std::string out;
            changedLines = 0;
            start = Clock::now();
            for (size_t i = 0; i < lines.size(); i++)
                if (substituteLinePosix(re, lines[i], pr[1], out)) {
                    // Copied rather than moved, so out keeps its buffer for the next line;
                    // unchanged lines stay empty in output.
                    output[i] = out;
                    changedLines++;
                }
            bestPosix = std::min(bestPosix, secondsSince(start));
            regfree(&re);
        }
        std::printf(":%%s/%s/%s/g over %zu lines, %zu bytes (%ld lines changed): editor %.4f s, "
                    "regexec loop %.4f s: %.2fx (target at most 3x)\n",
                    pr[0], pr[1], lines.size(), bytes, changedLines, best, bestPosix,
                    best / bestPosix);
    }
    abandonText(true);
    releaseAllCutBuffers();
    std::string cleanup = std::string("rm -rf ") + folder;
    // The exit status reflects the cleanup, not whether the target ratio was met.
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
