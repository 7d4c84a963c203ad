// Reliability of the crash hand-off: an editing session on the pseudo-terminal is killed with
// SIGTERM, SIGHUP, SIGUSR1, SIGUSR2 or SIGSEGV at a random moment, many times over. Every text
// got back with tmzrec must be exactly the text as it stood at the start of one of the
// session's change groups (each ex command below is one group), never a mix and never
// garbage, and no temporary file may be left behind.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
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

// One random edit as an ex command line (or a few lines, for append and change), applied to
// the model at the same time.
class EditScript {
  public:
    EditScript(unsigned seed, Lines start) : rng_(seed), text_(std::move(start)) {}

    std::string next(int serial) {
        int size = static_cast<int>(text_.size());
        int kind = pick(0, canUndo_ ? 5 : 4);
        if (size > 1500 && (kind == 0 || kind == 2)) kind = 1; // keep the text in bounds
        Lines before = text_;
        std::string command;
        switch (kind) {
        case 0: { // append one to three lines after line n
            int n = pick(0, size);
            int count = pick(1, 3);
            Lines added;
            command = std::to_string(n) + "a\r";
            for (int k = 0; k < count; ++k) {
                added.push_back(newLine(serial, k));
                command += added.back() + "\r";
            }
            command += ".\r";
            text_.insert(text_.begin() + n, added.begin(), added.end());
            break;
        }
        case 1: { // delete a range, never the whole text
            if (size < 2) return next(serial);
            int a = pick(1, size - 1);
            int b = std::min(size - 1, a + pick(0, 20));
            command = std::to_string(a) + "," + std::to_string(b) + "d\r";
            text_.erase(text_.begin() + (a - 1), text_.begin() + b);
            break;
        }
        case 2: { // copy a range after line n
            int a = pick(1, size);
            int b = std::min(size, a + pick(0, 30));
            int n = pick(0, size);
            command = std::to_string(a) + "," + std::to_string(b) + "t" + std::to_string(n) + "\r";
            Lines copied(text_.begin() + (a - 1), text_.begin() + b);
            text_.insert(text_.begin() + n, copied.begin(), copied.end());
            break;
        }
        case 3: { // move a range after a line outside it
            int a = pick(1, size);
            int b = std::min(size, a + pick(0, 30));
            int n = pick(0, size);
            if (n >= a - 1 && n <= b) return next(serial);
            command = std::to_string(a) + "," + std::to_string(b) + "m" + std::to_string(n) + "\r";
            Lines moved(text_.begin() + (a - 1), text_.begin() + b);
            text_.erase(text_.begin() + (a - 1), text_.begin() + b);
            int at = n < a ? n : n - (b - a + 1);
            text_.insert(text_.begin() + at, moved.begin(), moved.end());
            break;
        }
        case 4: { // change one line
            int a = pick(1, size);
            std::string line = newLine(serial, 0);
            command = std::to_string(a) + "c\r" + line + "\r.\r";
            text_[a - 1] = line;
            break;
        }
        default: // undo: back to the text before the last change (a second undo redoes it)
            command = "u\r";
            text_ = undoText_;
            break;
        }
        undoText_ = before;
        canUndo_ = true;
        return command;
    }

    const Lines& text() const { return text_; }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::string newLine(int serial, int k) {
        std::string line = "e" + std::to_string(serial) + "." + std::to_string(k) + " ";
        int length = pick(0, 10) == 0 ? pick(200, 900) : pick(0, 60);
        for (int i = 0; i < length; ++i) line += static_cast<char>('a' + pick(0, 25));
        return line;
    }

    std::mt19937 rng_;
    Lines text_;
    Lines undoText_;
    bool canUndo_ = false;
};

class CrashReliability : public ::testing::TestWithParam<bool> {};

TEST_P(CrashReliability, EveryRecoveryIsTheTextAtTheStartOfSomeChangeGroup) {
    const bool reduced = GetParam();
    const char* buildDir = std::getenv("TAMZO_BUILD_DIR");
    ASSERT_NE(buildDir, nullptr);
    const std::string tmzrec = std::string(buildDir) + "/tmzrec";
    const int Signals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGSEGV};
    const int Runs = 30;

    Lines start;
    for (int i = 1; i <= 300; ++i)
        start.push_back("base line " + std::to_string(i) + " of the text being edited here");

    int preservedRuns = 0;
    int changedRuns = 0;
    for (int run = 0; run < Runs; ++run) {
        unsigned seed = 1000u + static_cast<unsigned>(run) + (reduced ? 500u : 0u);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 timing(seed * 7919u);
        e2e::TempFolder f{"tamzo-crash"};
        const std::string home = f.path + "/home";
        const std::string temp = f.path + "/tmp";
        mkdir(home.c_str(), 0700);
        mkdir(temp.c_str(), 0700);
        // Half the runs edit a file of CR LF line ends: the recovered file keeps the file's own.
        const bool fileCrLf = run % 2 == 1;
        std::string original = joined(start);
        if (fileCrLf) {
            std::string withReturns;
            for (char c : original)
                withReturns += c == '\n' ? std::string("\r\n") : std::string(1, c);
            original = withReturns;
        }
        e2e::writeFile(f.path + "/text.txt", original);

        EditScript script(seed, start);
        std::vector<std::string> states{joined(start)};
        const int edits = std::uniform_int_distribution<int>(3, 40)(timing);
        const int killAfter = std::uniform_int_distribution<int>(-1, edits - 1)(timing);
        // A kill during start-up may come before the signals are routed, when a sanitizer's
        // own fault handler would still answer a SIGSEGV: that case uses SIGTERM.
        const int signalNumber = killAfter < 0 ? SIGTERM : Signals[run % 5];

        e2e::SessionOptions o;
        o.reduced = reduced;
        o.folder = f.path;
        o.arguments = {"-e", "text.txt"};
        o.environment = {{"HOME", home}, {"TMP", temp}, {"TEMP", temp}, {"TMPDIR", temp}};
        e2e::Session s(o);
        if (killAfter >= 0) {
            ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
            for (int i = 0; i <= killAfter; ++i) {
                s.sendRaw(script.next(i));
                states.push_back(joined(script.text()));
                int quiet = std::uniform_int_distribution<int>(0, 25)(timing);
                if (quiet > 0) s.settle(quiet, 200);
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 15)(timing)));
        }
        s.kill(signalNumber);
        e2e::ExitStatus status = s.waitExit(20000);
        if (killAfter >= 0 || status.exited) {
            EXPECT_TRUE(status.exited) << "signal " << status.signal;
            EXPECT_EQ(status.code, signalNumber);
        } else {
            // Killed before start-up routed the signals: the default action ended it.
            EXPECT_EQ(status.signal, signalNumber);
        }
        EXPECT_EQ(tempFilesIn(temp), std::vector<std::string>{}) << s.screenText();

        // Get the text back, by its relative name in the folder where it was edited.
        const std::string out = f.path + "/recovered.txt";
        std::string command = "cd '" + f.path + "' && HOME='" + home + "' '" + tmzrec +
                              "' text.txt recovered.txt 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        struct stat info;
        if (stat(out.c_str(), &info) == 0) {
            std::string onDisk = e2e::readFile(out);
            std::string text;
            bool crlf = true, lf = true;
            for (size_t i = 0; i < onDisk.size(); ++i) {
                bool returnBefore = i > 0 && onDisk[i - 1] == '\r';
                if (onDisk[i] == '\n') (returnBefore ? lf : crlf) = false;
                if (fileCrLf && onDisk[i] == '\r' && i + 1 < onDisk.size() && onDisk[i + 1] == '\n')
                    continue;
                text += onDisk[i];
            }
            EXPECT_TRUE(fileCrLf ? crlf : lf) << "line ends of the recovered file";
            bool known = false;
            for (const std::string& state : states) known = known || state == text;
            EXPECT_TRUE(known) << "recovered a text that was never the text at the start of a "
                                  "change group ("
                               << text.size() << " bytes, " << states.size() << " states)";
            ++preservedRuns;
            if (text != states.front()) ++changedRuns;
        }
        // One hand-off gives one entry: after getting it back nothing more is listed.
        std::string listing = f.path + "/listing";
        command = "cd '" + f.path + "' && HOME='" + home + "' '" + tmzrec + "' > '" + listing + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(e2e::readFile(listing), "");
    }
    // The runs must really have handed texts over, edited ones among them.
    EXPECT_GE(preservedRuns, Runs / 2);
    EXPECT_GE(changedRuns, Runs / 3);
    std::printf("%d of %d runs preserved a text, %d of them an edited one\n", preservedRuns, Runs,
                changedRuns);
}

INSTANTIATE_TEST_SUITE_P(Configurations, CrashReliability, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "reduced" : "full";
                         });

} // namespace
