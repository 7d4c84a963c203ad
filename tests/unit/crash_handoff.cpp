// The crash hand-off: each fatal signal runs the preserve helper with its reason and the
// temporary file's name, deletes the run's temporary files and exits with the signal number.
// Every case runs in a child process that really receives the signal.
#include "host/files.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/crash.h"
#include "textstore/files.h"
#include "textstore/lines.h"
#include "textstore/leftover_layout.h"
#include "textstore_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// A scratch folder holding the fake preserve helper and the temporary files. The folder name
// holds a blank, a quote and a command substitution: quoting must keep each name one word.
class CrashHandoff : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/crash_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        // The shell runs in the scratch folder, so an injected command would leave a file here.
        ASSERT_NE(getcwd(savedFolder, sizeof savedFolder), nullptr);
        ASSERT_EQ(chdir(base.c_str()), 0);
        folder = base + "/it's $(touch injected) `touch injected` a";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        helper = base + "/tmzprsv";
        record = base + "/record";
        // Records each argument on a line of its own, then exits with the status in $FAKE.
        writeFile(helper,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                      "\"\nexit ${FAKE:-0}\n",
                  0700);
        std::snprintf(options::state.shell.data(), options::state.shell.size(), "/bin/sh");
        options::state.textmode = 0;
        textstore::crash = {};
    }
    void TearDown() override {
        ASSERT_EQ(chdir(savedFolder), 0);
        std::string command = "rm -rf '" + base + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string tempName(unsigned number) const {
        char name[64];
        std::snprintf(name, sizeof name, "/tmz_%lx.%x", static_cast<unsigned long>(getpid()),
                      number);
        return folder + name;
    }

    // Makes the run's temporary files 1..count in the folder; the last one is open, as the
    // current text's, unless closed is set (the text was given up).
    void makeTempFiles(unsigned count, bool closed) {
        for (unsigned n = 1; n <= count; ++n) writeFile(tempName(n), std::string(4096, '\0'));
        textstore::blocks.tempNumber = static_cast<uint16_t>(count);
        std::string current = count > 0 ? tempName(count) : "";
        std::snprintf(textstore::blocks.tempName.data(), textstore::blocks.tempName.size(), "%s",
                      current.c_str());
        textstore::blocks.tempHandle = count > 0 && !closed ? open(current.c_str(), O_RDWR) : -1;
        quoteForShell(helper.c_str(), textstore::crash.program.data(),
                      static_cast<int>(textstore::crash.program.size()));
        prepareCrashHandoff();
    }

    struct Outcome {
        int exitStatus;        // -1 when the child did not exit normally
        std::string errorText; // what the child wrote on standard error
    };

    // Runs the hand-off in a child process sent the signal; fakeStatus is the helper's exit.
    Outcome crashChild(int signalNumber, int fakeStatus) {
        std::string errors = base + "/stderr";
        pid_t child = fork();
        if (child == 0) {
            int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            close(fd);
            setenv("FAKE", std::to_string(fakeStatus).c_str(), 1);
            routeFatalSignals(onFatalSignal);
            raise(signalNumber);
            _exit(100); // not reached when the hand-off works
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors)};
    }

    std::string base, folder, helper, record;
    char savedFolder[4096];
};

struct SignalCase {
    int signalNumber;
    const char* reason;
};

const SignalCase SignalCases[] = {
    {SIGILL, "-Tamzo hit an illegal instruction"},
    {SIGSEGV, "-Tamzo died"},
    {SIGTERM, "-Tamzo was terminated"},
    {SIGUSR1, "-Tamzo was killed via SIGUSR1"},
    {SIGUSR2, "-Tamzo was killed via SIGUSR2"},
    {SIGHUP, "-Tamzo died"},
};

TEST_F(CrashHandoff, EachSignalRunsTheHelperWithItsReasonAndExitsWithItsNumber) {
    bool crLf = false;
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.reason);
        makeTempFiles(2, false);
        crLf = !crLf; // the text's line ends, told to the helper, taken both ways
        options::state.textmode = crLf;
        Outcome outcome = crashChild(c.signalNumber, 0);
        EXPECT_EQ(outcome.exitStatus, c.signalNumber);
        // The helper got exactly three arguments: the reason, the temporary file's name and the
        // text's line ends.
        EXPECT_EQ(readFile(record), std::string(c.reason) + "\n" + tempName(2) + "\n" +
                                        (crLf ? "crlf" : "lf") + "\n");
        // After a successful hand-off no temporary file of the run is left, the earlier one
        // (a cut buffer's) included.
        EXPECT_FALSE(exists(tempName(2)));
        EXPECT_FALSE(exists(tempName(1)));
        EXPECT_EQ(outcome.errorText, "");
        EXPECT_FALSE(exists(base + "/injected"));
        unlink(record.c_str());
    }
}

TEST_F(CrashHandoff, FailedHelperKeepsTheTemporaryFileAndNamesIt) {
    for (int fakeStatus : {1, 2, 127}) {
        SCOPED_TRACE(fakeStatus);
        makeTempFiles(2, false);
        Outcome outcome = crashChild(SIGTERM, fakeStatus);
        EXPECT_EQ(outcome.exitStatus, SIGTERM);
        EXPECT_TRUE(exists(tempName(2)));
        EXPECT_NE(outcome.errorText.find(tempName(2)), std::string::npos) << outcome.errorText;
        // Only the handed-over file is kept; the cut buffers' earlier file still goes.
        EXPECT_FALSE(exists(tempName(1)));
        unlink(tempName(2).c_str());
    }
}

TEST_F(CrashHandoff, HelperThatCannotBeStartedKeepsTheTemporaryFile) {
    makeTempFiles(1, false);
    std::string missing = base + "/no such helper";
    quoteForShell(missing.c_str(), textstore::crash.program.data(),
                  static_cast<int>(textstore::crash.program.size()));
    Outcome outcome = crashChild(SIGUSR1, 0);
    EXPECT_EQ(outcome.exitStatus, SIGUSR1);
    EXPECT_TRUE(exists(tempName(1)));
    EXPECT_NE(outcome.errorText.find(tempName(1)), std::string::npos);
}

TEST_F(CrashHandoff, TextThatIsNotWholeIsKeptNotPreserved) {
    // A text loaded only in part, or one that lost a block in the temporary file, would be
    // written back over the whole file: the helper is not run, and the file stays for the user.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "loaded in part" : "lost a block");
        makeTempFiles(2, false);
        textstore::files.partialLoad = which == 0;
        textstore::blocks.damaged = which == 1;
        Outcome outcome = crashChild(SIGHUP, 0);
        textstore::files.partialLoad = false;
        textstore::blocks.damaged = false;
        EXPECT_EQ(outcome.exitStatus, SIGHUP);
        EXPECT_FALSE(exists(record));
        EXPECT_TRUE(exists(tempName(2)));
        EXPECT_NE(outcome.errorText.find(tempName(2)), std::string::npos) << outcome.errorText;
        EXPECT_FALSE(exists(tempName(1)));
        unlink(tempName(2).c_str());
    }
}

TEST_F(CrashHandoff, TransientFilesOfTheMomentGoToo) {
    // A copy being written beside a file and a filter's input exist at the moment of the
    // signal; a capture file that was noted and forgotten again is not the hand-off's.
    std::string copy = base + "/.tmz_w1_1", input = folder + "/soABCDEF",
                capture = folder + "/siABCDEF";
    for (const std::string& name : {copy, input, capture}) writeFile(name, "text\n");
    makeTempFiles(1, false);
    host::noteTransientFile(host::ReplacementCopy, copy.c_str());
    host::noteTransientFile(host::FilterInput, input.c_str());
    host::noteTransientFile(host::CommandCapture, capture.c_str());
    host::noteTransientFile(host::CommandCapture, nullptr);
    Outcome outcome = crashChild(SIGTERM, 0);
    host::noteTransientFile(host::ReplacementCopy, nullptr);
    host::noteTransientFile(host::FilterInput, nullptr);
    EXPECT_EQ(outcome.exitStatus, SIGTERM);
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(exists(input));
    EXPECT_TRUE(exists(capture));
}

TEST_F(CrashHandoff, NoTextLoadedRunsNothing) {
    makeTempFiles(0, false);
    Outcome outcome = crashChild(SIGTERM, 0);
    EXPECT_EQ(outcome.exitStatus, SIGTERM);
    EXPECT_FALSE(exists(record));
}

TEST_F(CrashHandoff, GivenUpTextRunsNothingButDeletesTheRunsFiles) {
    // Between two texts: the current file is closed; a named cut buffer still held file 1.
    makeTempFiles(2, true);
    unlink(tempName(2).c_str());
    Outcome outcome = crashChild(SIGHUP, 0);
    EXPECT_EQ(outcome.exitStatus, SIGHUP);
    EXPECT_FALSE(exists(record));
    EXPECT_FALSE(exists(tempName(1)));
}

TEST_F(CrashHandoff, FilesMadeAfterTheLastPreparationAreStillHandledRight) {
    // Prepared at start-up, before the options named the folder; files 1 and 2 came later
    // without a new preparation: the handler quotes the name and finds the stem itself.
    quoteForShell(helper.c_str(), textstore::crash.program.data(),
                  static_cast<int>(textstore::crash.program.size()));
    textstore::blocks.tempNumber = 0;
    textstore::blocks.tempName[0] = '\0';
    textstore::blocks.tempHandle = -1;
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "/nowhere");
    prepareCrashHandoff();
    for (unsigned n = 1; n <= 2; ++n) writeFile(tempName(n), std::string(4096, '\0'));
    textstore::blocks.tempNumber = 2;
    std::snprintf(textstore::blocks.tempName.data(), textstore::blocks.tempName.size(), "%s",
                  tempName(2).c_str());
    textstore::blocks.tempHandle = open(tempName(2).c_str(), O_RDWR);
    Outcome outcome = crashChild(SIGTERM, 0);
    EXPECT_EQ(outcome.exitStatus, SIGTERM);
    EXPECT_EQ(readFile(record), "-Tamzo was terminated\n" + tempName(2) + "\nlf\n");
    EXPECT_FALSE(exists(tempName(2)));
    EXPECT_FALSE(exists(tempName(1)));
}

TEST_F(CrashHandoff, ChangedDirectoryOptionStillFindsEarlierFiles) {
    makeTempFiles(1, true);
    // The next text lives in another folder.
    std::string other = base + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    char name[64];
    std::snprintf(name, sizeof name, "/tmz_%lx.2", static_cast<unsigned long>(getpid()));
    std::string second = other + name;
    writeFile(second, std::string(4096, '\0'));
    textstore::blocks.tempNumber = 2;
    std::snprintf(textstore::blocks.tempName.data(), textstore::blocks.tempName.size(), "%s",
                  second.c_str());
    textstore::blocks.tempHandle = open(second.c_str(), O_RDWR);
    prepareCrashHandoff();
    Outcome outcome = crashChild(SIGTERM, 0);
    EXPECT_EQ(outcome.exitStatus, SIGTERM);
    EXPECT_EQ(readFile(record), "-Tamzo was terminated\n" + second + "\nlf\n");
    EXPECT_FALSE(exists(second));
    EXPECT_FALSE(exists(tempName(1)));
}

TEST_F(CrashHandoff, HelperIsFoundOnThePathWhenNotBesideTheEditor) {
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (base + ":/bin:/usr/bin").c_str(), 1);
    textstore::crash = {};
    prepareCrashHandoff();
    setenv("PATH", savedPath.c_str(), 1);
    char expected[4200];
    ASSERT_TRUE(quoteForShell(helper.c_str(), expected, sizeof expected));
    EXPECT_STREQ(textstore::crash.program.data(), expected);
}

// What a hand-off gets: the text that block 0 of the temporary file names, read as the
// preserve helper reads it, and the marks it holds.
struct ListedText {
    std::string text;
    int marks;
};

ListedText listedOnDisk(const std::string& tempFile) {
    std::string all = readFile(tempFile);
    struct File {
        const std::string& bytes;
    } file{all};
    leftover::ReadAt read = [](void* f, uint64_t offset, void* out, size_t size) -> long {
        const std::string& bytes = static_cast<File*>(f)->bytes;
        if (offset >= bytes.size()) return 0;
        size_t n = std::min(size, bytes.size() - static_cast<size_t>(offset));
        std::memcpy(out, bytes.data() + offset, n);
        return static_cast<long>(n);
    };
    leftover::Leftover l{};
    if (!leftover::readLeftover(read, &file, l)) return {"<short>", -1};
    ListedText listed{"", static_cast<int>(l.marks)};
    static leftover::WalkSpace space;
    leftover::Sink sink = [](void* to, const char* bytes, size_t n) {
        static_cast<std::string*>(to)->append(bytes, n);
        return true;
    };
    if (leftover::walkText(l, read, &file, all.size(), space, sink, &listed.text, nullptr) !=
        leftover::Walk::Whole)
        return {"<damaged>", -1};
    return listed;
}

class FinishedText : public support::StoreTest {
  protected:
    // Loads the text and closes the empty group that start-up closes after loading.
    void start(const std::string& text) {
        load(text);
        beginChange(false);
        endChange();
    }
    std::string onDisk() const { return listedOnDisk(tempName()).text; }
};

// Lines of 60 characters, enough of them to fill several blocks, so that a change group
// writes blocks out while it runs (the cache holds five).
std::string manyLines(char letter, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += std::string(59, letter) + std::to_string(i % 10) + "\n";
    return text;
}

TEST_F(FinishedText, BlockZeroListsTheTextOfTheLastFinishedGroupAndBeforeARunningOne) {
    const std::string first = "one\ntwo\nthree\n";
    start(first);
    EXPECT_EQ(onDisk(), first);
    struct Step {
        const char* what;
        void (*change)();
    };
    const Step steps[] = {
        {"insert a line", [] { insertText(makePosition(1, 0), "zero\n"); }},
        {"delete a line", [] { deleteText(makePosition(2, 0), makePosition(3, 0)); }},
        {"insert blocks of text",
         [] { insertText(makePosition(2, 0), manyLines('m', 200).c_str()); }},
        {"change across blocks",
         [] { changeText(makePosition(3, 5), makePosition(150, 7), "joined"); }},
        {"nested groups", [] {
             beginChange(false);
             insertText(makePosition(1, 0), "inner\n");
             endChange(); // not the outermost: nothing is finished yet
             deleteText(makePosition(4, 0), makePosition(6, 0));
         }}};
    std::string before = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        beginChange(false);
        step.change();
        // Still running: the text as it stood before the change, even with blocks written.
        flushBlocks();
        EXPECT_EQ(onDisk(), before);
        endChange();
        std::string after = support::textOf();
        EXPECT_NE(after, before);
        EXPECT_EQ(onDisk(), after);
        before = after;
    }
}

TEST_F(FinishedText, UndoWorksAsBeforeAndItsResultIsWhatIsHandedOff) {
    const std::string first = manyLines('a', 100);
    start(first);
    beginChange(false);
    deleteText(makePosition(10, 0), makePosition(60, 0));
    insertText(makePosition(1, 0), "new first line\n");
    endChange();
    const std::string changed = support::textOf();
    ASSERT_TRUE(undoChange());
    EXPECT_EQ(support::textOf(), first);
    EXPECT_EQ(onDisk(), first);
    ASSERT_TRUE(redoChange()); // redo brings the change back
    EXPECT_EQ(support::textOf(), changed);
    EXPECT_EQ(onDisk(), changed);
    // A change after the undos still undoes to the text before it.
    beginChange(false);
    insertText(makePosition(3, 0), manyLines('z', 80).c_str());
    endChange();
    EXPECT_EQ(onDisk(), support::textOf());
    ASSERT_TRUE(undoChange());
    EXPECT_EQ(support::textOf(), changed);
    EXPECT_EQ(onDisk(), changed);
    support::checkStoreInvariants();
}

TEST_F(FinishedText, ATextThatIsNotWholeIsMarkedOnDisk) {
    start("a\nb\n");
    // A text of LF line ends, as its file holds it.
    EXPECT_EQ(listedOnDisk(tempName()).marks, LinesEndInLf | TextUnchanged);
    for (int which = 0; which < 2; ++which) {
        textstore::files.partialLoad = which == 0;
        textstore::blocks.damaged = which == 1;
        beginChange(false);
        insertText(makePosition(1, 0), "x\n");
        endChange();
        EXPECT_EQ(listedOnDisk(tempName()).marks, TextNotWhole | LinesEndInLf) << which;
    }
    textstore::files.partialLoad = false;
    textstore::blocks.damaged = false;
    // A text of CR LF line ends carries no line-end mark.
    options::state.textmode = 1;
    beginChange(false);
    insertText(makePosition(1, 0), "y\n");
    endChange();
    EXPECT_EQ(listedOnDisk(tempName()).marks, 0);
}

TEST_F(FinishedText, AVanishedTemporaryFileIsMadeAgainFromTheOpenOne) {
    for (int sync : {0, 1}) {
        SCOPED_TRACE(sync ? "sync on" : "sync off");
        start(manyLines('v', 120));
        options::state.sync = sync;
        ASSERT_EQ(unlink(tempName().c_str()), 0);
        std::string shown = support::messagesOf([] {
            beginChange(false);
            changeText(makePosition(1, 0), makePosition(5, 0), "replaced\n");
            endChange();
        });
        EXPECT_NE(shown.find("Temp file was removed; made it again"), std::string::npos) << shown;
        ASSERT_TRUE(exists(tempName()));
        EXPECT_EQ(onDisk(), support::textOf());
        // Later changes go on in the new file, and the text reads back whole from it.
        shown = support::messagesOf([] {
            for (int i = 0; i < 3; i++) {
                beginChange(false);
                insertText(makePosition(50, 0), manyLines('w', 40).c_str());
                endChange();
            }
        });
        EXPECT_EQ(shown, "");
        EXPECT_FALSE(textstore::blocks.damaged);
        EXPECT_EQ(onDisk(), support::textOf());
        options::state.sync = 0;
        support::messagesOf([] { textstore::resetForTests(); });
    }
}

TEST(CrashReason, TableBySignal) {
    for (const SignalCase& c : SignalCases) EXPECT_STREQ(crashReason(c.signalNumber), c.reason);
}

} // namespace
