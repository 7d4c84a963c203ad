// What one command costs as the text grows: texts of 1 MB, 100 MB and 1 GB made in the temporary
// folder, each command run through the visual loop as typed keys, each repetition timed on its
// own, the median printed beside its ratio to the first size's. Measures only; asserts nothing.
//
//   bench_size_bench [--reps N] [--line MB] [size ...]
//
// Sizes are bytes with a suffix K, M or G (decimal): 1M 100M by default, 1G when asked. The
// texts go into a folder made in TMPDIR (else /tmp), removed at the end; the editor's temporary
// file goes there too. Each size gets:
//   one typed character in input mode, x, dd, p, u, j near the end, G, /re to the next line, a
//   finished change group (r on a line of its own, with the bytes the process wrote for it);
//   then 1,000 changes, 1,000 undos and 1,000 redos, with the temporary file's growth.
// And one line of --line MB (10 by default): the time of loading it against one key typed in it.
// SIZE_BENCH_DEBUG=1 shows every message of the editor on standard error as it comes.
// A text the editor does not load whole (it says "too large", or holds fewer lines than the
// file) is reported with the editor's message, and the bench goes on to the next size.
#include "host/callbacks.h"
#include "bench_visual.h"
#include "ex/ex.h"
#include "host/editor_mode.h"
#include "host/report.h"
#include "options/options.h"
#include "screen/keys.h"
#include "textstore/files.h"
#include "textstore/lines.h"
#include "visual/visual.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The keys of one run of the visual loop: units of keys, each timed from the read of its first
// key to the read of the next unit's first key (the command, its redraw and the wait's
// preparations).
struct Script {
    std::string keys;
    std::vector<size_t> starts; // where each unit begins in keys
    std::vector<bool> timed;
    void add(const std::string& unit, bool isTimed) {
        starts.push_back(keys.size());
        timed.push_back(isTimed);
        keys += unit;
    }
};

std::string keys;
size_t nextKey = 0;
std::vector<Clock::time_point> readAt; // when key i was handed out

int timedKeys(char* buffer, int, int) {
    if (nextKey >= keys.size()) return EndOfKeyboardInput;
    readAt[nextKey] = Clock::now();
    buffer[0] = keys[nextKey++];
    return 1;
}

unsigned long failures = 0;
std::string firstFailure;

std::string messagesSaid; // every message since the last load began, "; " between

void captureMessage(const char* text) {
    if (!messagesSaid.empty()) messagesSaid += "; ";
    messagesSaid += text;
    if (std::getenv("SIZE_BENCH_DEBUG")) std::fprintf(stderr, "message: %s\n", text);
}
void countFailure(const char* reason) {
    if (failures++ == 0) firstFailure = reason;
}

struct Outcome {
    std::vector<double> seconds; // one per timed unit
    bool finished;               // every key was read: the loop reached the final "Q"
    unsigned long failures;
    std::string failure;
};

// Runs the script through the visual loop from the position; "Q" after it ends the loop.
Outcome runKeys(Position at, const Script& script) {
    keys = script.keys + "Q";
    nextKey = 0;
    readAt.assign(keys.size(), Clock::time_point{});
    failures = 0;
    firstFailure.clear();
    cursor = at;
    host::setEditorMode(Visual);
    redraw(NoPosition);
    redraw(cursor);
    visualLoop();
    host::setEditorMode(Ex);
    Outcome out{{}, nextKey == keys.size(), failures, firstFailure};
    for (size_t u = 0; u < script.starts.size(); u++) {
        if (!script.timed[u]) continue;
        size_t end = u + 1 < script.starts.size() ? script.starts[u + 1] : script.keys.size();
        if (end >= nextKey) break;
        out.seconds.push_back(
            std::chrono::duration<double>(readAt[end] - readAt[script.starts[u]]).count());
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void runEx(const std::string& command) {
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    host::setEditorMode(Ex);
    execute_ex_command(line.data());
}

// The last line of the text, as G finds it.
long long lastLine() {
    Script s;
    s.add("G", false);
    runKeys(makePosition(1, 0), s);
    return static_cast<long long>(lineOf(cursor));
}

// Bytes the process has written so far (every write, the temporary file's included).
long long bytesWritten() {
    std::FILE* f = std::fopen("/proc/self/io", "r");
    if (!f) return -1;
    char name[64];
    long long value, written = -1;
    while (std::fscanf(f, "%63s %lld", name, &value) == 2)
        if (std::strcmp(name, "wchar:") == 0) written = value;
    std::fclose(f);
    return written;
}

// The bytes of the editor's temporary files in the folder.
long long tempBytes(const std::string& folder) {
    long long total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("tmz_", 0) == 0 && entry.is_regular_file())
            total += static_cast<long long>(entry.file_size());
    return total;
}

// A text of about `bytes`: lines "line N: " and words, 20 to 120 bytes each, the same for every
// run. Written in pieces, so that the bench holds no copy. Returns its line count.
long long makeText(const std::string& name, long long bytes) {
    static const char* words[] = {"the",  "quick", "brown",   "fox",  "jumps", "over",
                                  "lazy", "dog",   "and",     "then", "some",  "more",
                                  "text", "for",   "testing", "words"};
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return -1;
    std::mt19937 random(12345);
    long long total = 0, count = 0;
    std::string line;
    while (total < bytes) {
        line = "line " + std::to_string(count + 1) + ":";
        size_t length = 20 + random() % 101;
        while (line.size() < length) {
            line += ' ';
            line += words[random() % 16];
        }
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) break;
        total += static_cast<long long>(line.size());
        count++;
    }
    return std::fclose(f) == 0 ? count : -1;
}

long long parseSize(const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    long long scale = 1;
    if (*end == 'K' || *end == 'k') scale = 1000;
    if (*end == 'M' || *end == 'm') scale = 1000 * 1000;
    if (*end == 'G' || *end == 'g') scale = 1000LL * 1000 * 1000;
    return static_cast<long long>(value * static_cast<double>(scale));
}

std::string label(long long bytes) {
    char text[32];
    if (bytes >= 1000LL * 1000 * 1000)
        std::snprintf(text, sizeof text, "%g GB", static_cast<double>(bytes) / 1e9);
    else if (bytes >= 1000 * 1000)
        std::snprintf(text, sizeof text, "%g MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%g KB", static_cast<double>(bytes) / 1e3);
    return text;
}

// Loads the file with ":e!", timed; false, with what the editor said, when the text it holds
// is not the file's whole (fewer lines, or a failure).
bool load(const std::string& name, long long lines, double& seconds, std::string& why) {
    messagesSaid.clear();
    failures = 0;
    firstFailure.clear();
    Clock::time_point start = Clock::now();
    runEx("e! " + name);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::string said = messagesSaid;
    unsigned long loadFailures = failures;
    long long held = lastLine();
    if (loadFailures == 0 && held == lines) return true;
    why = "holds " + std::to_string(held) + " of its " + std::to_string(lines) + " lines";
    if (!said.empty()) why += "; it said: " + said;
    return false;
}

std::FILE* report = stdout;

// One figure of a size: the median seconds, or a note of why there is none.
struct Figure {
    double seconds = -1;
    std::string note;
};

Figure figureOf(const Outcome& out, size_t expected, const char* check = nullptr) {
    Figure f;
    if (!out.finished || out.seconds.size() < expected) {
        f.note =
            "stopped: " + (out.failure.empty() ? std::string("keys left unread") : out.failure);
        return f;
    }
    f.seconds = median(out.seconds);
    if (out.failures) f.note = std::to_string(out.failures) + " failed: " + out.failure;
    if (check) f.note += (f.note.empty() ? "" : "; ") + std::string(check);
    return f;
}

struct SizeResult {
    std::string label;
    bool loaded = false;
    std::string why;
    double loadSeconds = 0;
    std::map<std::string, Figure> figures;
    std::string undoLine;
};

const char* const Steps[] = {"typed character",
                             "x",
                             "dd",
                             "p",
                             "u",
                             "j near the end",
                             "G",
                             "/re to the next line",
                             "change group (r)",
                             "change of 1,000",
                             "undo of 1,000",
                             "redo of 1,000"};

SizeResult measureSize(const std::string& folder, long long bytes, int reps) {
    SizeResult result;
    result.label = label(bytes);
    std::string name = folder + "/text-" + std::to_string(bytes) + ".txt";
    long long lines = makeText(name, bytes);
    if (lines < 0) {
        result.why = "could not write the text";
        return result;
    }
    result.loaded = load(name, lines, result.loadSeconds, result.why);
    if (!result.loaded) {
        runEx("e! " + folder + "/none.txt"); // let the text go before the next size
        std::remove(name.c_str());
        return result;
    }
    auto at = [](long long line) { return makePosition(static_cast<LineNumber>(line), 0); };
    long long r = reps;
    std::string check;

    // G from the first line, back with 1G (not timed).
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("G", true), s.add("1G", false);
        result.figures["G"] = figureOf(runKeys(at(1), s), r);
    }
    // j over the last lines.
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("j", true);
        Outcome out = runKeys(at(lines - r - 1), s);
        check = lineOf(cursor) == lines - 1 ? "" : "cursor not where j leads";
        result.figures["j near the end"] =
            figureOf(out, r, check.empty() ? nullptr : check.c_str());
    }
    // A search that finds its match on the next line.
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("/^line [0-9]\r", true);
        long long from = lines / 2;
        Outcome out = runKeys(at(from), s);
        check = lineOf(cursor) == from + r ? "" : "cursor not on the line the search leads to";
        result.figures["/re to the next line"] =
            figureOf(out, r, check.empty() ? nullptr : check.c_str());
    }
    // Typed characters in one line (input mode entered once, left after the last).
    {
        Script s;
        s.add("A", false);
        for (int i = 0; i < reps; i++) s.add("k", true);
        s.add("\x1b", false);
        result.figures["typed character"] = figureOf(runKeys(at(lines / 2), s), r);
    }
    // x, each on a line of its own (j between, not timed).
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("x", true), s.add("j", false);
        result.figures["x"] = figureOf(runKeys(at(lines / 3), s), r);
    }
    // dd on the same place, then p of the line it cut, then u of each p.
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("dd", true);
        Outcome out = runKeys(at(lines / 2), s);
        long long after = lastLine();
        check = after == lines - r ? "" : "line count not as dd leaves it";
        result.figures["dd"] = figureOf(out, r, check.empty() ? nullptr : check.c_str());
        Script p;
        for (int i = 0; i < reps; i++) p.add("p", true);
        out = runKeys(at(lines / 2), p);
        check = lastLine() == lines ? "" : "line count not as p leaves it";
        result.figures["p"] = figureOf(out, r, check.empty() ? nullptr : check.c_str());
        Script u;
        for (int i = 0; i < reps; i++) u.add("u", true);
        out = runKeys(at(lines / 2), u);
        check = lastLine() == lines - r ? "" : "line count not as undoing the p's leaves it";
        result.figures["u"] = figureOf(out, r, check.empty() ? nullptr : check.c_str());
    }
    // A finished change group: one character replaced, on a line of its own each time; with
    // what the process wrote for each (the redraw goes to the grid in memory).
    {
        Script s;
        for (int i = 0; i < reps; i++) s.add("ry", true), s.add("j", false);
        long long before = bytesWritten();
        Outcome out = runKeys(at(lines / 4), s);
        long long written = bytesWritten() - before;
        Figure f = figureOf(out, r);
        char note[96];
        double perGroup = static_cast<double>(written) / static_cast<double>(reps);
        std::snprintf(note, sizeof note, "%s%.0f bytes written per group (%.2f blocks of 4 KB)",
                      f.note.empty() ? "" : "; ", perGroup, perGroup / 4096);
        f.note += note;
        result.figures["change group (r)"] = f;
    }
    // 1,000 changes, 1,000 undos, 1,000 redos (as many as undolevels keeps), on the text loaded
    // again, so that the temporary file's growth is theirs alone.
    {
        double again = 0;
        std::string whyNot;
        bool reloaded = load(name, lines, again, whyNot);
        runEx("set undolevels=1000");
        const int steps = 1000;
        long long t0 = tempBytes(folder);
        Script c;
        for (int i = 0; i < steps; i++) c.add("rz", true), c.add("j", false);
        Outcome out = runKeys(at(lines / 5), c);
        result.figures["change of 1,000"] = figureOf(out, steps);
        long long t1 = tempBytes(folder);
        Script u;
        for (int i = 0; i < steps; i++) u.add("u", true);
        out = runKeys(at(1), u);
        result.figures["undo of 1,000"] = figureOf(out, steps);
        long long t2 = tempBytes(folder);
        Script d;
        for (int i = 0; i < steps; i++) d.add("\x12", true);
        out = runKeys(at(1), d);
        result.figures["redo of 1,000"] = figureOf(out, steps);
        long long t3 = tempBytes(folder);
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s: temporary file %.1f MB after loading, +%.0f KB after 1,000 changes, "
                      "+%.0f KB after 1,000 undos, +%.0f KB after 1,000 redos",
                      result.label.c_str(), static_cast<double>(t0) / 1e6,
                      static_cast<double>(t1 - t0) / 1e3, static_cast<double>(t2 - t1) / 1e3,
                      static_cast<double>(t3 - t2) / 1e3);
        result.undoLine = text;
        if (!reloaded) result.undoLine += " (not loaded again whole: " + whyNot + ")";
    }
    runEx("e! " + folder + "/none.txt");
    std::remove(name.c_str());
    return result;
}

// The commands of visual mode that move or change in the loaded long line, each from its middle
// (or from the other end for "$" and "0"), timed per key with the redraw.
void measureLongLineKeys(long long bytes, int reps) {
    struct Unit {
        const char* label;
        std::string before; // untimed, before each key
        std::string key;
    };
    const std::string middle = std::to_string(bytes / 2) + "|";
    const Unit units[] = {
        {"l", "", "l"}, {"h", "", "h"},  {"w", "", "w"},    {"e", "", "e"},   {"b", "", "b"},
        {"f5", "", "f5"}, {"$", "0", "$"}, {"0", "$", "0"}, {"x", "", "x"},
    };
    for (const Unit& u : units) {
        Script s;
        s.add(middle, false);
        for (int i = 0; i < reps; i++) {
            if (!u.before.empty()) s.add(u.before, false);
            s.add(u.key, true);
        }
        Figure f = figureOf(runKeys(makePosition(1, 0), s), static_cast<size_t>(reps));
        if (f.seconds < 0)
            std::fprintf(report, "  %-3s in the long line: %s\n", u.label, f.note.c_str());
        else
            std::fprintf(report, "  %-3s in the long line: %.2f us (median of %d)%s%s\n", u.label,
                         f.seconds * 1e6, reps, f.note.empty() ? "" : "; ", f.note.c_str());
    }
}

// The same keys without the loop and its redraw: the key table's handler and moveCursor called
// directly, from the middle of the line each time; x and a typed character (an insert of one
// byte in a change group, as text entry makes it, with no moveCursor) are undone after each
// timing.
void measureLongLineHandlers(long long bytes, int reps) {
    const Position middle = makePosition(1, bytes / 2);
    struct Key {
        const char* label;
        int key;
        int character; // for f
    };
    const Key list[] = {{"l", 'l', 0}, {"h", 'h', 0}, {"w", 'w', 0}, {"e", 'e', 0},
                        {"b", 'b', 0}, {"f5", 'f', '5'}, {"$", '$', 0}, {"0", '0', 0},
                        {"x", 'x', 0}, {"typed", 0, 0}};
    host::setEditorMode(Visual);
    for (const Key& k : list) {
        std::vector<double> seconds;
        for (int i = 0; i < reps; i++) {
            cursor = moveCursor(middle, middle, 0);
            const VisualKeyEntry& row = visual::keyTable[static_cast<size_t>(k.key)];
            auto t0 = Clock::now();
            Position to = cursor;
            if (k.key == 0) {
                beginChange(false);
                insertText(cursor, "k");
                endChange();
            } else if (k.key == '0') {
                to = lineStart(cursor);
            } else if (k.character) {
                to = row.handler.nextChar(cursor, 0, k.character);
            } else {
                to = row.handler.cursor(cursor, 0, k.key, 0);
            }
            if (k.key != 0) cursor = moveCursor(cursor, to, row.flags);
            seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            if (k.key == 'x' || k.key == 0) undoChange();
        }
        std::fprintf(report, "  %-5s without the redraw: %.2f us (median of %d)\n", k.label,
                     median(seconds) * 1e6, reps);
    }
    host::setEditorMode(Ex);
}

// One line of the given bytes: loading it (median of 5) against one typed key in its middle.
void measureLongLine(const std::string& folder, long long bytes, int reps) {
    std::string name = folder + "/line.txt";
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return;
        std::string piece;
        for (int i = 0; i < 1000; i++) piece += "word" + std::to_string(i % 10) + ' ';
        long long left = bytes;
        while (left > 0) {
            size_t n = static_cast<size_t>(
                std::min<long long>(left, static_cast<long long>(piece.size())));
            std::fwrite(piece.data(), 1, n, f);
            left -= static_cast<long long>(n);
        }
        std::fputc('\n', f);
        std::fclose(f);
    }
    std::vector<double> loads;
    std::string why;
    bool whole = true;
    for (int i = 0; i < 5; i++) {
        double seconds = 0;
        if (!load(name, 1, seconds, why)) whole = false;
        loads.push_back(seconds);
    }
    double loadSeconds = median(loads);
    // A load that changed the line (cut it into pieces) is not the line asked for.
    if (whole && messagesSaid.find("CHANGED ON LOADING") != std::string::npos) {
        whole = false;
        why = "it said: " + messagesSaid;
    }
    std::fprintf(report, "\none line of %s: load %.1f ms (median of 5)", label(bytes).c_str(),
                 loadSeconds * 1e3);
    if (!whole) {
        std::fprintf(report, "; not loaded whole: %s\n", why.c_str());
    } else {
        Script s;
        s.add(std::to_string(bytes / 2) + "|i", false);
        for (int i = 0; i < reps; i++) s.add("k", true);
        s.add("\x1b", false);
        Figure f = figureOf(runKeys(makePosition(1, 0), s), static_cast<size_t>(reps));
        if (f.seconds < 0)
            std::fprintf(report, "; a key typed in its middle: %s\n", f.note.c_str());
        else
            std::fprintf(report,
                         "; a key typed in its middle %.2f us (median of %d), 1/%.0f of the load "
                         "(target under 1/100)%s%s\n",
                         f.seconds * 1e6, reps, loadSeconds / f.seconds, f.note.empty() ? "" : "; ",
                         f.note.c_str());
    }
    if (whole) {
        measureLongLineKeys(bytes, reps);
        measureLongLineHandlers(bytes, reps);
    }
    runEx("e! " + folder + "/none.txt");
    std::remove(name.c_str());
}

} // namespace

int main(int argc, char** argv) {
    int reps = 1000;
    long long lineBytes = 10 * 1000 * 1000;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--line") == 0 && i + 1 < argc)
            lineBytes = parseSize((std::string(argv[++i]) + "M").c_str());
        else if (parseSize(argv[i]) > 0)
            sizes.push_back(parseSize(argv[i]));
        else {
            std::fprintf(stderr,
                         "usage: %s [--reps N] [--line MB] [size ...] (sizes as 1M 100M 1G)\n",
                         argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000 * 1000, 100 * 1000 * 1000};

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tzsize-XXXXXX";
    std::vector<char> folderName(pattern.begin(), pattern.end());
    folderName.push_back('\0');
    if (!bench::startEditor(folderName.data())) return 1;
    std::string folder = folderName.data();
    options::state.report.value = 60000; // no line counts shown in the measured loops
    // The keys count as typed: a refusal rings the bell and the next key goes on, as for a person
    // (a script would stop the editor at the first one). Refusals are counted and reported.
    keys::state.keysAreTyped = [] { return true; };
    keys::state.source = timedKeys;
    host::callbacks.captureMessage = captureMessage;
    host::callbacks.commandFailed = countFailure;

    // A first text, as start-up loads one: ":e" needs a text to leave.
    host::setEditorMode(Ex);
    std::string first = folder + "/none.txt";
    std::fclose(std::fopen(first.c_str(), "wb"));
    loadText(first.c_str());

    std::vector<SizeResult> results;
    for (long long bytes : sizes) {
        std::fprintf(report, "%s: ", label(bytes).c_str());
        std::fflush(report);
        results.push_back(measureSize(folder, bytes, reps));
        const SizeResult& r = results.back();
        if (r.loaded)
            std::fprintf(report, "loaded in %.2f s, measured\n", r.loadSeconds);
        else
            std::fprintf(report, "not loaded whole (%s): skipped\n", r.why.c_str());
        std::fflush(report);
    }

    std::fprintf(report,
                 "\nmedian of %d repetitions each (the change, undo and redo rows: of 1,000)\n",
                 reps);
    std::fprintf(report, "%-22s", "step");
    for (const SizeResult& r : results) std::fprintf(report, " %12s %7s", r.label.c_str(), "ratio");
    std::fprintf(report, "\n");
    std::vector<std::string> notes;
    for (const char* step : Steps) {
        std::fprintf(report, "%-22s", step);
        double first = -1;
        bool firstSet = false;
        for (const SizeResult& r : results) {
            auto it = r.figures.find(step);
            if (!r.loaded || it == r.figures.end()) {
                std::fprintf(report, " %12s %7s", r.loaded ? "-" : "not loaded", "");
                continue;
            }
            const Figure& f = it->second;
            if (!f.note.empty()) notes.push_back(r.label + ", " + step + ": " + f.note);
            if (f.seconds < 0) {
                std::fprintf(report, " %12s %7s", "failed", "");
                continue;
            }
            if (!firstSet) first = f.seconds, firstSet = true;
            std::fprintf(report, " %9.2f us %6.2fx", f.seconds * 1e6,
                         first > 0 ? f.seconds / first : 0.0);
        }
        std::fprintf(report, "\n");
    }
    std::fprintf(report, "(ratio: to the first size measured; target within 1.5x)\n");
    for (const std::string& n : notes) std::fprintf(report, "note: %s\n", n.c_str());
    for (const SizeResult& r : results)
        if (r.loaded) std::fprintf(report, "%s\n", r.undoLine.c_str());

    measureLongLine(folder, lineBytes, reps);

    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return 0;
}
