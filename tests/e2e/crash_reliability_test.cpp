// Reliability of the crash hand-off: an editing session on the pseudo-terminal, in ex mode or in
// visual mode, is killed with SIGTERM, SIGHUP (its terminal closed), SIGUSR1, SIGUSR2, SIGSEGV or
// SIGKILL, many times over: at a random moment, while idle, or in the middle of a long global.
// Every text got back with tmzrec must be exactly the text as it stood at the end of one of the
// session's finished change groups (each edit below is one group), or in an insert as it stood
// after one of its keys, never a mix and never garbage; a session killed while idle gives back its
// last change; and no temporary file may be left behind once tmzrec has run.
#include "fixtures.h"
#include "pty_session.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> tempFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("tmz_", 0) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

Lines baseText(int count) {
    Lines text;
    for (int i = 1; i <= count; ++i)
        text.push_back("base line " + std::to_string(i) + " of the text being edited here");
    return text;
}

// The sizes of the texts the random sessions edit. Usual keeps within what the store has always
// held; Large goes past every old limit of it (more than 1,023 blocks of 2048 bytes, lines
// longer than 2,046 bytes), for the store that holds texts of any size and lines of any length.
struct Scale {
    int baseLines;   // the text's lines at the start
    int globalLines; // the same for the sessions killed in a long global
    // One line in longEvery of the text at the start is longLine bytes long, and one new line in
    // longEvery (as many as 20,000 bytes) is longer than a block of the old store (0: none).
    int longEvery;
    int longLine;
};
constexpr Scale Usual{300, 20000, 0, 0};
constexpr Scale Large{52000, 60000, 500, 5000};

// baseText with the Scale's long lines among them: "base line " lines still, for the global.
Lines baseText(int count, const Scale& scale) {
    Lines text = baseText(count);
    for (int i = 0; scale.longEvery > 0 && i < count; i += scale.longEvery)
        text[static_cast<size_t>(i)] +=
            " " + std::string(static_cast<size_t>(scale.longLine), static_cast<char>('a' + i % 26));
    return text;
}

// The keys of one random edit (each one change group), applied to the model at the same time.
// In ex mode an edit is an ex command line (a few lines for append and change); in visual mode
// the same edits are typed as visual commands or ":" lines.
class EditScript {
  public:
    EditScript(unsigned seed, Lines start, bool visual, const Scale& scale = Usual)
        : rng_(seed), text_(std::move(start)), visual_(visual), scale_(scale),
          bound_(static_cast<int>(text_.size()) + 1200) {}

    std::string next(int serial) {
        int size = static_cast<int>(text_.size());
        int kind = pick(0, history_.empty() ? 4 : 5);
        if (size > bound_ && (kind == 0 || kind == 2)) kind = 1; // keep the text in bounds
        Lines before = text_;
        std::string keys;
        switch (kind) {
        case 0: { // append one to three lines after line n
            int n = pick(0, size);
            int count = pick(1, 3);
            Lines added;
            for (int k = 0; k < count; ++k) added.push_back(newLine(serial, k));
            if (visual_) {
                keys = n == 0 ? "1GO" : std::to_string(n) + "Go";
                for (int k = 0; k < count; ++k) keys += added[k] + (k + 1 < count ? "\r" : "");
                keys += "\x1b";
                noteInsert(n, 0, added);
            } else {
                keys = std::to_string(n) + "a\r";
                for (const std::string& line : added) keys += line + "\r";
                keys += ".\r";
            }
            text_.insert(text_.begin() + n, added.begin(), added.end());
            break;
        }
        case 1: { // delete a range, never the whole text
            if (size < 2) return next(serial);
            int a = pick(1, size - 1);
            int b = std::min(size - 1, a + pick(0, 20));
            keys = command(std::to_string(a) + "," + std::to_string(b) + "d");
            text_.erase(text_.begin() + (a - 1), text_.begin() + b);
            break;
        }
        case 2: { // copy a range after line n
            int a = pick(1, size);
            int b = std::min(size, a + pick(0, 30));
            int n = pick(0, size);
            keys = command(std::to_string(a) + "," + std::to_string(b) + "t" + std::to_string(n));
            Lines copied(text_.begin() + (a - 1), text_.begin() + b);
            text_.insert(text_.begin() + n, copied.begin(), copied.end());
            break;
        }
        case 3: { // move a range after a line outside it
            int a = pick(1, size);
            int b = std::min(size, a + pick(0, 30));
            int n = pick(0, size);
            if (n >= a - 1 && n <= b) return next(serial);
            keys = command(std::to_string(a) + "," + std::to_string(b) + "m" + std::to_string(n));
            Lines moved(text_.begin() + (a - 1), text_.begin() + b);
            text_.erase(text_.begin() + (a - 1), text_.begin() + b);
            int at = n < a ? n : n - (b - a + 1);
            text_.insert(text_.begin() + at, moved.begin(), moved.end());
            break;
        }
        case 4: { // change one line
            int a = pick(1, size);
            std::string line = newLine(serial, 0);
            if (visual_) {
                keys = std::to_string(a) + "Gcc" + line + "\x1b";
                noteInsert(a - 1, static_cast<int>(text_[a - 1].size()) + 1, {line});
            } else
                keys = std::to_string(a) + "c\r" + line + "\r.\r";
            text_[a - 1] = line;
            break;
        }
        default: // undo: back to the text before the last change not undone yet
            keys = visual_ ? "u" : "u\r";
            text_ = history_.back();
            history_.pop_back();
            return keys;
        }
        history_.push_back(before);
        return keys;
    }

    // The long global of these sessions: every line of the base text moves to the top, which
    // reverses their order. It works on each line in turn, so it runs for a while.
    std::string global() {
        Lines marked, rest;
        for (const std::string& line : text_)
            (line.rfind("base line ", 0) == 0 ? marked : rest).push_back(line);
        std::reverse(marked.begin(), marked.end());
        history_.push_back(text_);
        text_ = marked;
        text_.insert(text_.end(), rest.begin(), rest.end());
        return command("g/^base line /m0");
    }

    // A command that changes nothing and prints a marker once every key before it was taken:
    // the shell works out the number, so the echo of the typed command never holds the marker.
    std::string marker(int number) const {
        return command("!echo DONE$((" + std::to_string(number) + "+0))");
    }

    const Lines& text() const { return text_; }

    // A text an insert of this script leaves when the editor is killed while it is typed: what
    // was typed up to some key, as Escape there would leave it.
    bool isPartOfAnInsert(const std::string& recovered) const {
        for (const Insert& insert : inserts_) {
            const std::string& before = insert.before;
            size_t tail = before.size() - insert.offset - insert.removed;
            if (recovered.size() < insert.offset + tail ||
                recovered.compare(0, insert.offset, before, 0, insert.offset) != 0 ||
                recovered.compare(recovered.size() - tail, tail, before, before.size() - tail,
                                  tail) != 0)
                continue;
            std::string typed =
                recovered.substr(insert.offset, recovered.size() - tail - insert.offset);
            // Whole lines typed, then a line typed in part.
            size_t at = 0;
            for (const std::string& line : insert.added) {
                size_t feed = typed.find('\n', at);
                if (feed == std::string::npos) break;
                std::string piece = typed.substr(at, feed - at);
                if (feed + 1 == typed.size())
                    if (line.compare(0, piece.size(), piece) == 0 && piece.size() <= line.size())
                        return true;
                if (piece != line) break;
                at = feed + 1;
            }
        }
        return false;
    }

  private:
    struct Insert {
        std::string before; // the text the insert began on
        size_t offset;      // where the typed lines go in it
        size_t removed;     // the bytes of the line they replace there (cc), else 0
        Lines added;
    };

    // The insert typed next, at line index of the current text, in place of removed bytes.
    void noteInsert(int index, int removed, const Lines& added) {
        size_t offset = 0;
        for (int i = 0; i < index; ++i) offset += text_[static_cast<size_t>(i)].size() + 1;
        inserts_.push_back(Insert{joined(text_), offset, static_cast<size_t>(removed), added});
    }

    std::string command(const std::string& line) const {
        return (visual_ ? ":" : "") + line + "\r";
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::string newLine(int serial, int k) {
        std::string line = "e" + std::to_string(serial) + "." + std::to_string(k) + " ";
        int length = scale_.longEvery > 0 && pick(0, 9) == 0 ? pick(2047, 20000)
                     : pick(0, 10) == 0                      ? pick(200, 900)
                                                             : pick(0, 60);
        for (int i = 0; i < length; ++i) line += static_cast<char>('a' + pick(0, 25));
        return line;
    }

    std::mt19937 rng_;
    Lines text_;
    std::vector<Lines> history_; // the texts undo goes back to, the last one first
    bool visual_;
    Scale scale_;
    int bound_; // more lines than this and no edit adds any
    std::vector<Insert> inserts_;
};

// The text of a recovered file, with CR LF line ends made plain when the file had them; ends
// is false when a line ended otherwise than the file's own line ends.
std::string plainText(const std::string& onDisk, bool crlfFile, bool& ends) {
    std::string text;
    ends = true;
    for (size_t i = 0; i < onDisk.size(); ++i) {
        bool pair = onDisk[i] == '\r' && i + 1 < onDisk.size() && onDisk[i + 1] == '\n';
        if (pair && !crlfFile) ends = false;
        if (pair && crlfFile) continue;
        if (onDisk[i] == '\n' && crlfFile && (i == 0 || onDisk[i - 1] != '\r')) ends = false;
        text += onDisk[i];
    }
    return text;
}

// Waits until the editor's output holds the text (a command's output may go to the terminal's
// normal screen, which the editor leaves again at once, so the screen cannot tell).
bool waitForOutput(e2e::Session& s, const std::string& text, int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (s.output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        s.settle(20, 100);
    }
    return true;
}

// The folders of one session: its home (with the preserve folder) and its temporary folder.
struct Folders {
    e2e::TempFolder root{"tamzo-crash"};
    std::string home = root.path + "/home";
    std::string temp = root.path + "/tmp";
    Folders() {
        mkdir(home.c_str(), 0700);
        mkdir(temp.c_str(), 0700);
    }
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home}, {"TMP", temp}, {"TEMP", temp}, {"TMPDIR", temp}};
    }
    // An editor session in the root folder with this home and temporary folder.
    e2e::SessionOptions session(std::vector<std::string> arguments) const {
        e2e::SessionOptions o;
        o.folder = root.path;
        o.arguments = std::move(arguments);
        o.environment = environment();
        return o;
    }
    // Runs tmzrec in the session's folder with its home and temporary folder.
    int tmzrec(const std::string& arguments) const {
        const std::string program = std::string(std::getenv("TAMZO_BUILD_DIR")) + "/tmzrec";
        std::string command = "cd '" + root.path + "' && HOME='" + home + "' TMP='" + temp +
                              "' TEMP='" + temp + "' TMPDIR='" + temp + "' '" + program + "' " +
                              arguments;
        return std::system(command.c_str());
    }
    // Gets text.txt back into recovered.txt; "" with found false when nothing came back.
    std::string recover(bool& found, bool& crlf, bool crlfFile = true) const {
        const std::string out = root.path + "/recovered.txt";
        unlink(out.c_str());
        EXPECT_EQ(tmzrec("text.txt recovered.txt 2>/dev/null"), 0);
        struct stat info;
        found = stat(out.c_str(), &info) == 0;
        crlf = true;
        return found ? plainText(e2e::readFile(out), crlfFile, crlf) : "";
    }
    // After getting a text back nothing more is listed.
    std::string listing() const {
        const std::string out = root.path + "/listing";
        EXPECT_EQ(tmzrec("> '" + out + "' 2>/dev/null"), 0);
        return e2e::readFile(out);
    }
};

// How the session ends: killed at a random moment, killed while idle after its last edit, or
// killed during a long global.
enum class Moment { Random, Idle, InGlobal };

// The ways a session is ended: a signal sent, or SIGHUP by closing its terminal (0 here).
constexpr int HangUp = 0;
constexpr int Endings[] = {SIGTERM, HangUp, SIGUSR1, SIGUSR2, SIGSEGV, SIGKILL};

void end(e2e::Session& s, int ending) {
    if (ending == HangUp)
        s.hangUp();
    else
        s.kill(ending);
}

int signalOf(int ending) {
    return ending == HangUp ? SIGHUP : ending;
}

// Thirty sessions, each ended in one of the ways given in turn: six at random moments, six
// while idle, six in a long global, and so on, on texts of the scale's sizes.
void killSessions(bool reduced, bool visual, const std::vector<int>& endings, unsigned seedBase,
                  const Scale& scale = Usual) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    const int Runs = 30;

    int preservedRuns = 0;
    int changedRuns = 0;
    int killedInGlobal = 0; // runs that gave back the text from before the global
    for (int run = 0; run < Runs; ++run) {
        unsigned seed = seedBase + static_cast<unsigned>(run);
        const int ending = endings[static_cast<size_t>(run) % endings.size()];
        const Moment moment = static_cast<Moment>((run / 6) % 3);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", ending " + std::to_string(ending) +
                     ", moment " + std::to_string(static_cast<int>(moment)));
        std::mt19937 timing(seed * 7919u);
        Folders f;
        // The global needs a long text to take its time.
        Lines start =
            baseText(moment == Moment::InGlobal ? scale.globalLines : scale.baseLines, scale);
        // Half the runs edit a file of LF line ends: the recovered file keeps the file's own.
        const bool fileCrLf = (run + run / 6) % 2 == 1; // every ending and moment gets both
        e2e::writeFile(f.root.path + "/text.txt",
                       fileCrLf ? e2e::withCrLf(joined(start)) : joined(start));

        EditScript script(seed, start, visual, scale);
        std::vector<std::string> states{joined(start)};
        const int edits =
            std::uniform_int_distribution<int>(3, moment == Moment::Random ? 40 : 12)(timing);
        const int killAfter = moment == Moment::Random
                                  ? std::uniform_int_distribution<int>(-1, edits - 1)(timing)
                                  : edits - 1;
        // A kill during start-up may come before the signals are routed, when a sanitizer's
        // own fault handler would still answer a SIGSEGV: that case uses SIGTERM.
        const int used = killAfter < 0 ? SIGTERM : ending;

        e2e::SessionOptions o;
        o.reduced = reduced;
        o.folder = f.root.path;
        o.arguments = {visual ? "-v" : "-e", "text.txt"};
        o.environment = f.environment();

        e2e::Session s(o);
        std::vector<std::string> allowed; // what the recovery may be; empty: any state
        if (killAfter >= 0) {
            ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
            // Keys come faster than anyone reads: a second report of changed lines would stop
            // visual mode at "[More...]" and take the next key.
            s.sendRaw(visual ? ":set report=127\r" : "set report=127\r");
            for (int i = 0; i <= killAfter; ++i) {
                s.sendRaw(script.next(i));
                states.push_back(joined(script.text()));
                int quiet = std::uniform_int_distribution<int>(0, 25)(timing);
                if (quiet > 0 && moment == Moment::Random) s.settle(quiet, 200);
            }
            if (moment != Moment::Random) {
                // Every edit has been taken once the marker shows.
                s.sendRaw(script.marker(1000 + run));
                ASSERT_TRUE(waitForOutput(s, "DONE" + std::to_string(1000 + run), 30000))
                    << s.screenText();
                allowed = {states.back()};
            }
            if (moment == Moment::InGlobal) {
                if (visual) s.sendRaw("\r"); // past "[Press <RETURN> to continue]"
                s.sendRaw(script.global());
                states.push_back(joined(script.text()));
                // Before the global or after it: never a part of it.
                allowed.push_back(states.back());
                s.settle(std::uniform_int_distribution<int>(1, 60)(timing), 400);
            } else {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 15)(timing)));
            }
        }
        end(s, used);
        // An editor waiting on the disk (a sync of its temporary file) takes the signal only
        // when the disk answers; on a busy machine that can take many seconds.
        e2e::ExitStatus status = s.waitExit(90000);
        if (used == SIGKILL) {
            EXPECT_EQ(status.signal, SIGKILL);
        } else if (killAfter >= 0 || status.exited) {
            EXPECT_TRUE(status.exited)
                << "signal " << status.signal << "\n"
                << (status.exited || status.signal ? "" : e2e::describeProcess(s.pid()));
            EXPECT_EQ(status.code, signalOf(used));
        } else {
            // Killed before start-up routed the signals: the default action ended it.
            EXPECT_EQ(status.signal, signalOf(used));
        }
        // Only an editor killed outright leaves its temporary file, for tmzrec to find.
        if (used != SIGKILL) {
            EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
        }

        bool found, ends;
        std::string text = f.recover(found, ends, fileCrLf);
        if (found) {
            EXPECT_TRUE(ends) << "line ends of the recovered file";
            const std::vector<std::string>& known = allowed.empty() ? states : allowed;
            // Killed at a random moment, the editor may have been in an insert: what was typed
            // of it comes back.
            bool typedInPart = allowed.empty() && script.isPartOfAnInsert(text);
            EXPECT_TRUE(std::find(known.begin(), known.end(), text) != known.end() || typedInPart)
                << "recovered a text that was never the text at the end of a finished change "
                   "group nor of a key typed in an insert ("
                << text.size() << " bytes, " << states.size() << " states, "
                << (allowed.empty() ? "any of them" : "the last ones only") << ")";
            ++preservedRuns;
            if (text != states.front()) ++changedRuns;
            if (moment == Moment::InGlobal && text != states.back()) ++killedInGlobal;
        } else {
            // Only a session killed before it had a text may give nothing back.
            EXPECT_TRUE(allowed.empty()) << "nothing recovered after a finished change";
        }
        EXPECT_EQ(f.listing(), "");
        EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
    }
    // The runs must really have handed texts over, edited ones among them.
    EXPECT_GE(preservedRuns, Runs / 2);
    EXPECT_GE(changedRuns, Runs / 3);
    std::printf("%d of %d runs preserved a text, %d of them an edited one; %d killed in a global\n",
                preservedRuns, Runs, changedRuns, killedInGlobal);
}

// An insert left open when the session ends: its keys, typed as a person types them (some
// characters backed over with Backspace, some of more than one byte), and the text as Escape
// would leave it. The last line typed is a fresh one that ends in the marker, so that the screen
// shows when every key has been taken.
struct OpenInsert {
    std::string keys;
    Lines text;
    std::string marker;
};

OpenInsert openInsert(const Lines& start, int run, std::mt19937& rng) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    static const char* const Characters[] = {"a", "b",        "c",        "d",           "e",
                                             "k", "m",        "q",        "x",           " ",
                                             " ", "\xc3\xa9", "\xc3\xbc", "\xe2\x82\xac"};
    OpenInsert insert;
    insert.text = start;
    int size = static_cast<int>(start.size());
    int n = pick(1, size);
    int kind = pick(0, 3); // o, O, A, cc on line n
    static const char* const Commands[] = {"o", "O", "A", "cc"};
    insert.keys = std::to_string(n) + "G" + Commands[kind];
    insert.marker = "Mk" + std::to_string(run) + "q";
    // Each typed line as characters; the first continues line n for A.
    std::vector<std::vector<std::string>> typed;
    int lineCount = pick(kind >= 2 ? 2 : 1, 4);
    for (int l = 0; l < lineCount; ++l) {
        if (l > 0) insert.keys += "\r";
        std::vector<std::string> line;
        int backable = 0; // characters typed on this line that Backspace may take back
        int length = pick(0, l + 1 == lineCount ? 20 : 40);
        for (int i = 0; i < length; ++i) {
            if (backable > 0 && pick(0, 7) == 0) {
                insert.keys += "\b";
                line.pop_back();
                --backable;
                continue;
            }
            std::string c = Characters[pick(0, 13)];
            insert.keys += c;
            line.push_back(c);
            ++backable;
        }
        if (l + 1 == lineCount) {
            for (char c : insert.marker) {
                insert.keys += c;
                line.push_back(std::string(1, c));
            }
            // Backspace over the end of the marker: the characters stay on the screen until
            // the entry ends, but are not in the text.
            for (int back = pick(0, 2); back > 0; --back) {
                insert.keys += "\b";
                line.pop_back();
            }
        }
        typed.push_back(line);
    }
    Lines lines;
    for (const auto& line : typed) {
        std::string text;
        for (const std::string& c : line) text += c;
        lines.push_back(text);
    }
    Lines& text = insert.text;
    switch (kind) {
    case 0:
        text.insert(text.begin() + n, lines.begin(), lines.end());
        break;
    case 1:
        text.insert(text.begin() + (n - 1), lines.begin(), lines.end());
        break;
    case 2:
        text[n - 1] += lines[0];
        text.insert(text.begin() + n, lines.begin() + 1, lines.end());
        break;
    default:
        text[n - 1] = lines[0];
        text.insert(text.begin() + n, lines.begin() + 1, lines.end());
        break;
    }
    return insert;
}

// Sessions that end in the middle of an insert, after some finished edits: every key the editor
// has taken comes back. A signal the editor catches may come as soon as the screen shows the
// keys; after SIGKILL the editor has had a second without keys.
void killWhileTyping(bool reduced, const std::vector<int>& endings, unsigned seedBase) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    const int Runs = 16;
    for (int run = 0; run < Runs; ++run) {
        unsigned seed = seedBase + static_cast<unsigned>(run);
        const int ending = endings[static_cast<size_t>(run) % endings.size()];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", ending " + std::to_string(ending));
        std::mt19937 rng(seed);
        Folders f;
        Lines start = baseText(std::uniform_int_distribution<int>(5, 400)(rng));
        const bool fileCrLf = run % 2 == 1;
        e2e::writeFile(f.root.path + "/text.txt",
                       fileCrLf ? e2e::withCrLf(joined(start)) : joined(start));
        e2e::SessionOptions o;
        o.reduced = reduced;
        o.folder = f.root.path;
        o.arguments = {"text.txt"};
        o.environment = f.environment();
        e2e::Session s(o);
        ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
        s.sendRaw(":set report=127\r");
        EditScript script(seed, start, true);
        int edits = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < edits; ++i) s.sendRaw(script.next(i));
        OpenInsert insert = openInsert(script.text(), run, rng);
        s.sendRaw(insert.keys);
        ASSERT_TRUE(s.waitForText(insert.marker, 20000)) << s.screenText();
        s.settle(100, 1000);
        if (ending == SIGKILL) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        end(s, ending);
        e2e::ExitStatus status = s.waitExit(90000);
        if (ending == SIGKILL) {
            EXPECT_EQ(status.signal, SIGKILL);
        } else {
            EXPECT_TRUE(status.exited) << "signal " << status.signal;
            EXPECT_EQ(status.code, signalOf(ending));
        }
        bool found, ends;
        std::string text = f.recover(found, ends, fileCrLf);
        ASSERT_TRUE(found) << "nothing came back";
        EXPECT_TRUE(ends) << "line ends of the recovered file";
        EXPECT_EQ(text, joined(insert.text)) << "keys " << insert.keys;
        EXPECT_EQ(f.listing(), "");
        EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
    }
}

class TypedText : public ::testing::TestWithParam<bool> {};

TEST_P(TypedText, EveryKeyTakenComesBackWhenTheEditorIsKilledInAnInsert) {
    const bool reduced = GetParam();
    killWhileTyping(reduced, {SIGKILL, SIGTERM, HangUp, SIGKILL, SIGSEGV, SIGUSR1},
                    9000u + (reduced ? 500u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Configurations, TypedText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "reduced" : "full");
                         });

// The text entry is kept on disk while it runs (a pause makes sure of it), yet undo takes the
// whole insert back as one step, and the text written is the file as it was; redo brings it back.
TEST(TypedTextKept, UndoStillTakesTheWholeInsertBack) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    Folders f;
    const std::string original = joined(baseText(30));
    e2e::writeFile(f.root.path + "/text.txt", original);
    e2e::SessionOptions o = f.session({"text.txt"});
    e2e::Session s(o);
    ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
    s.sendRaw("5GAone");
    ASSERT_TRUE(s.waitForText("hereone", 5000)) << s.screenText();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    s.sendRaw("\rtwo\rthree");
    ASSERT_TRUE(s.waitForText("three", 5000)) << s.screenText();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    s.sendRaw("\x1bu:w! copy.txt\r");
    ASSERT_TRUE(waitForOutput(s, "copy.txt", 5000)) << s.screenText();
    s.settle(200, 2000);
    EXPECT_EQ(e2e::readFile(f.root.path + "/copy.txt"), original);
    s.sendRaw("\x12:w! redone.txt\r:q!\r"); // Ctrl-R: redo
    EXPECT_TRUE(s.waitExit(20000).exited);
    Lines redone = baseText(30);
    redone[4] += "one";
    redone.insert(redone.begin() + 5, {"two", "three"});
    EXPECT_EQ(e2e::readFile(f.root.path + "/redone.txt"), joined(redone));
}

// After every kind of hand-off, the next editor of the file says that tmzrec holds its text;
// once tmzrec has given it back, the next one says nothing.
TEST(ReopeningTells, EveryKindOfHandOffIsToldAndNamesTmzrec) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    for (int ending : {SIGTERM, HangUp, SIGUSR1, SIGUSR2, SIGSEGV, SIGKILL}) {
        SCOPED_TRACE("ending " + std::to_string(ending));
        Folders f;
        const std::string original = joined(baseText(20));
        e2e::writeFile(f.root.path + "/text.txt", original);
        e2e::SessionOptions o = f.session({"text.txt"});
        {
            e2e::Session s(o);
            ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
            s.sendRaw("1GOthe change\x1b");
            ASSERT_TRUE(s.waitForText("the change", 5000)) << s.screenText();
            s.settle(100, 1000);
            end(s, ending);
            s.waitExit(30000);
        }
        {
            e2e::Session s(o);
            // The file's own message comes first; at start-up the next one takes its place.
            EXPECT_TRUE(s.waitForText("tmzrec holds a text of", 20000)) << s.screenText();
            s.sendRaw(":q\r");
            EXPECT_TRUE(s.waitExit(20000).exited);
        }
        EXPECT_EQ(e2e::readFile(f.root.path + "/text.txt"), original);
        bool found, crlf;
        EXPECT_EQ(f.recover(found, crlf, false), "the change\n" + original);
        {
            e2e::Session s(o);
            ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
            s.settle(300, 2000);
            EXPECT_EQ(s.screenText().find("tmzrec"), std::string::npos) << s.screenText();
            s.sendRaw(":q\r");
            EXPECT_TRUE(s.waitExit(20000).exited);
        }
    }
}

// The old contents a write in place kept, of an editor that is gone: the next editor of that
// file says that tmzrec holds them, and tmzrec writes them back over the file byte for byte.
TEST(ReopeningTells, OldContentsKeptByACutShortWriteInPlace) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    Folders f;
    const std::string file = f.root.path + "/text.txt";
    e2e::writeFile(file, "half of the new tex");
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    char name[64];
    std::snprintf(name, sizeof name, "/tmz_o%lx_1", static_cast<unsigned long>(gone));
    const std::string old = f.temp + name;
    e2e::writeFile(old, "the old text\n");
    if (setxattr(old.c_str(), "user.tamzo.file", file.data(), file.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder keeps no attributes";
    e2e::SessionOptions o = f.session({"-e", "text.txt"});
    {
        e2e::Session s(o);
        EXPECT_TRUE(s.waitForText("tmzrec holds the old contents", 20000)) << s.screenText();
        s.sendRaw("q\r");
        EXPECT_TRUE(s.waitExit(20000).exited);
    }
    EXPECT_EQ(f.listing(), file + "\n");
    ASSERT_EQ(f.tmzrec("text.txt 2>/dev/null"), 0);
    EXPECT_EQ(e2e::readFile(file), "the old text\n");
    EXPECT_EQ(f.listing(), "");
}

// The names in the folder that begin with the prefix.
std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool waitForFile(const std::string& folder, const std::string& prefix, int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (filesIn(folder, prefix).empty()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An editor killed with SIGKILL while a command's output is captured (":r !cmd") or a filter
// runs leaves its capture and filter files; tmzrec, or else the next editor started, removes
// them, and leaves the killed editor's text to be got back.
TEST(NoLitter, CaptureAndFilterFilesOfAKilledEditorGo) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    struct Case {
        const char* command;
        const char* made; // a file the command's run makes in the temporary folder
        bool byTmzrec;    // removed by tmzrec, else by the next editor
    };
    const Case cases[] = {
        {"r !sleep 2; echo captured", "si", true},
        {"r !sleep 2; echo captured", "si", false},
        {"%!sleep 2; cat", "so", true},
        {"%!sleep 2; cat", "so", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.byTmzrec ? ", tmzrec" : ", next editor"));
        Folders f;
        const std::string original = joined(baseText(10));
        e2e::writeFile(f.root.path + "/text.txt", original);
        e2e::SessionOptions o = f.session({"-e", "text.txt"});
        {
            e2e::Session s(o);
            ASSERT_TRUE(s.waitForText("text.txt", 20000)) << s.screenText();
            s.sendRaw(std::string(c.command) + "\r");
            ASSERT_TRUE(waitForFile(f.temp, c.made, 10000));
            s.kill(SIGKILL);
            EXPECT_EQ(s.waitExit(20000).signal, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // the command's end
        ASSERT_FALSE(filesIn(f.temp, c.made).empty());
        if (c.byTmzrec) {
            EXPECT_EQ(f.listing(), f.root.path + "/text.txt\n");
        } else {
            e2e::Session s(o);
            ASSERT_TRUE(s.waitForText("tmzrec holds", 20000)) << s.screenText();
            s.sendRaw("q\r");
            EXPECT_TRUE(s.waitExit(20000).exited);
        }
        EXPECT_EQ(filesIn(f.temp, "si"), std::vector<std::string>{});
        EXPECT_EQ(filesIn(f.temp, "so"), std::vector<std::string>{});
        EXPECT_EQ(tempFilesIn(f.temp).size(), 1u); // the killed editor's text stays
        bool found, crlf;
        EXPECT_EQ(f.recover(found, crlf, false), original);
        EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
    }
}

// A file too large for the temporary folder (a small tmpfs) is loaded in part; a hang-up then
// keeps the temporary file (the part is not handed off). Unchanged it holds nothing the file
// lacks and goes, by tmzrec or by the next editor; changed, it is listed and kept until it is got
// back.
TEST(NoLitter, AnUnchangedTextLoadedInPartGoesAChangedOneIsKept) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small temporary folder needs root";
    Lines big;
    for (int i = 1; joined(big).size() < 2600000u; i += 1000)
        for (int k = i; k < i + 1000; ++k)
            big.push_back("line " + std::to_string(k) + " of a text too large for the folder");
    const std::string onDisk = joined(big);
    for (int round = 0; round < 3; ++round) {
        const bool changed = round == 2;
        const bool byTmzrec = round == 0;
        SCOPED_TRACE("round " + std::to_string(round));
        Folders f;
        if (mount("tmpfs", f.temp.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
        struct Unmount {
            std::string path;
            ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
        } unmount{f.temp};
        e2e::writeFile(f.root.path + "/big.txt", onDisk);
        e2e::SessionOptions o = f.session({"big.txt"});
        {
            e2e::Session s(o);
            ASSERT_TRUE(s.waitForText("does not fit", 30000)) << s.screenText();
            if (changed) {
                s.sendRaw("1GOthe change\x1b");
                ASSERT_TRUE(s.waitForText("the change", 5000)) << s.screenText();
            }
            s.settle(100, 1000);
            s.hangUp();
            EXPECT_EQ(s.waitExit(30000).code, SIGHUP);
        }
        ASSERT_EQ(tempFilesIn(f.temp).size(), 1u);
        if (byTmzrec || changed) {
            EXPECT_EQ(f.listing(), changed ? f.root.path + "/big.txt\n" : "");
        } else {
            e2e::SessionOptions next = o;
            next.arguments = {"-e", "other.txt"};
            e2e::Session s(next);
            ASSERT_TRUE(s.waitForText("other.txt", 20000)) << s.screenText();
            s.sendRaw("q\r");
            EXPECT_TRUE(s.waitExit(20000).exited);
        }
        EXPECT_EQ(tempFilesIn(f.temp).size(), changed ? 1u : 0u);
        EXPECT_TRUE(e2e::readFile(f.root.path + "/big.txt") == onDisk);
    }
}

class CrashReliability : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(CrashReliability, EveryRecoveryIsTheTextAtTheEndOfAFinishedChangeGroup) {
    const bool reduced = std::get<0>(GetParam());
    const bool visual = std::get<1>(GetParam());
    killSessions(reduced, visual, {std::begin(Endings), std::end(Endings)},
                 1000u + (reduced ? 500u : 0u) + (visual ? 2000u : 0u));
}

TEST(KilledOutright, AtRandomMomentsEveryTextComesBackAsOfAFinishedChangeGroup) {
    killSessions(false, false, {SIGKILL}, 7000u);
}

// The same sessions on texts past every old limit of the store, with lines longer than its old
// blocks. They run where TAMZO_LARGE_TEXTS is set, which the ctest entry
// e2e.crash_reliability_large does (configured with -DTAMZO_LARGE_TEXT_TESTS=ON).
bool largeTextsOn() {
    const char* on = std::getenv("TAMZO_LARGE_TEXTS");
    return on && std::string(on) == "1";
}

class LargeTexts : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(LargeTexts, EveryRecoveryIsTheTextAtTheEndOfAFinishedChangeGroup) {
    if (!largeTextsOn())
        GTEST_SKIP() << "texts past the old store's limits: configure with "
                        "-DTAMZO_LARGE_TEXT_TESTS=ON and run e2e.crash_reliability_large";
    const bool reduced = std::get<0>(GetParam());
    const bool visual = std::get<1>(GetParam());
    killSessions(reduced, visual, {std::begin(Endings), std::end(Endings)},
                 9000u + (reduced ? 500u : 0u) + (visual ? 2000u : 0u), Large);
}

TEST(LargeTextsKilledOutright, AtRandomMomentsEveryTextComesBackAsOfAFinishedChangeGroup) {
    if (!largeTextsOn())
        GTEST_SKIP() << "texts past the old store's limits: configure with "
                        "-DTAMZO_LARGE_TEXT_TESTS=ON and run e2e.crash_reliability_large";
    killSessions(false, false, {SIGKILL}, 17000u, Large);
}

std::string configurationName(const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
    return std::string(std::get<0>(info.param) ? "reduced" : "full") +
           (std::get<1>(info.param) ? "_visual" : "_ex");
}

INSTANTIATE_TEST_SUITE_P(Configurations, CrashReliability,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(false, true)),
                         configurationName);
INSTANTIATE_TEST_SUITE_P(Configurations, LargeTexts,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(false, true)),
                         configurationName);

// Threads that keep every processor busy while they live: a loaded machine.
class Load {
  public:
    explicit Load(int threads) {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] {
                unsigned long spin = 0;
                while (!stop_) spin = spin * 31 + 1;
                (void)spin;
            });
    }
    ~Load() {
        stop_ = true;
        for (std::thread& t : workers_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// The process id in the name of the one temporary file in the folder; 0 when there is none.
pid_t editorOfTempFile(const std::string& folder) {
    std::vector<std::string> names = tempFilesIn(folder);
    return names.size() == 1 ? static_cast<pid_t>(std::stol(names[0].substr(4), nullptr, 16)) : 0;
}

// Waits for a process that was handed to this one (as the subreaper) when its parent died.
e2e::ExitStatus waitForOrphan(pid_t pid, int maxMs) {
    e2e::ExitStatus status;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < end) {
        int st;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            status.exited = WIFEXITED(st);
            status.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            status.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

TEST(HangUp, ClosingTheTerminalUnderLoadNeverLosesTheText) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    // An editor started from a shell becomes this process's child when the shell dies.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // A text of 2 MB on disk (CR LF line ends), near the most the temporary file's header holds.
    Lines start;
    for (int i = 1; joined(start).size() + start.size() < 2000000u; i += 1000)
        for (int k = i; k < i + 1000; ++k)
            start.push_back("line " + std::to_string(k) + " of a long text, padded out to length");
    Lines edited = start;
    edited.insert(edited.begin(), {"edit 2", "edit 1"});
    const std::string onDisk = e2e::withCrLf(joined(start));
    const std::string expected = e2e::withCrLf(joined(edited));
    const int Runs = 50;
    for (int run = 0; run < Runs; ++run) {
        // Every other run the editor is started by a shell that leads the terminal's session:
        // the shell dies of the hang-up, and its death hangs up the editor's process group
        // again while the hand-off runs.
        const bool underShell = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (underShell ? " under a shell" : ""));
        Folders f;
        e2e::writeFile(f.root.path + "/text.txt", onDisk);
        e2e::SessionOptions o;
        o.folder = f.root.path;
        if (underShell) {
            o.program = "/bin/sh";
            o.arguments = {"-c", "\"$0\" text.txt; exit $?", e2e::editorPath(false)};
        } else {
            o.arguments = {"text.txt"};
        }
        o.environment = f.environment();
        e2e::Session s(o);
        ASSERT_TRUE(s.waitForText("text.txt", 30000)) << s.screenText();
        // Two finished edits; the marker shows once both are taken.
        s.sendRaw("1GOedit 1\x1b");
        s.sendRaw("1GOedit 2\x1b");
        s.sendRaw(":!echo DONE$((" + std::to_string(run) + "+100))\r");
        ASSERT_TRUE(waitForOutput(s, "DONE" + std::to_string(run + 100), 30000)) << s.screenText();
        pid_t editor = editorOfTempFile(f.temp);
        ASSERT_GT(editor, 0);
        e2e::ExitStatus status;
        {
            Load load(static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 4)));
            s.hangUp();
            if (underShell) {
                EXPECT_EQ(s.waitExit(30000).signal, SIGHUP); // the shell
                status = waitForOrphan(editor, 60000);
            } else {
                status = s.waitExit(60000);
            }
        }
        EXPECT_TRUE(status.exited) << "signal " << status.signal;
        EXPECT_EQ(status.code, SIGHUP);
        EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
        // Got back byte for byte as the editor would have written it.
        ASSERT_EQ(f.tmzrec("text.txt recovered.txt"), 0);
        std::string text = e2e::readFile(f.root.path + "/recovered.txt");
        EXPECT_TRUE(text == expected) << "recovered " << text.size() << " bytes, not the text "
                                      << "after both edits (" << expected.size() << " bytes)";
    }
}

TEST(KilledOutright, TheNextEditorSaysSoAndTmzrecGetsTheLastChangeBack) {
    ASSERT_NE(std::getenv("TAMZO_BUILD_DIR"), nullptr);
    Folders f;
    Lines start = baseText(50);
    e2e::writeFile(f.root.path + "/text.txt", e2e::withCrLf(joined(start)));
    e2e::SessionOptions o = f.session({"-e", "text.txt"});
    {
        e2e::Session s(o);
        ASSERT_TRUE(s.waitForText("text.txt", 20000));
        s.sendRaw("3,10d\r1a\rthe last change\r.\r!echo DONE$((40+2))\r");
        ASSERT_TRUE(waitForOutput(s, "DONE42", 20000)) << s.screenText();
        s.kill(SIGKILL);
        EXPECT_EQ(s.waitExit(20000).signal, SIGKILL);
    }
    ASSERT_EQ(tempFilesIn(f.temp).size(), 1u);
    // The next editor of the same file tells of the text and of tmzrec, and leaves it be.
    {
        e2e::Session s(o);
        ASSERT_TRUE(s.waitForText("tmzrec", 20000)) << s.screenText();
        s.sendRaw("q\r");
        EXPECT_TRUE(s.waitExit(20000).exited);
    }
    Lines expected = start;
    expected.erase(expected.begin() + 2, expected.begin() + 10);
    expected.insert(expected.begin() + 1, "the last change");
    bool found, crlf;
    std::string text = f.recover(found, crlf);
    ASSERT_TRUE(found);
    EXPECT_TRUE(crlf);
    EXPECT_EQ(text, joined(expected));
    EXPECT_EQ(tempFilesIn(f.temp), std::vector<std::string>{});
    EXPECT_EQ(f.listing(), "");
}

} // namespace
