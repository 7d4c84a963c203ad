// The host's system services: paths, shell quoting, running commands and capturing output.
#include "host/console.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies text into an option's fixed array. snprintf cuts what does not fit and still ends it with
// a NUL, and the "%s" keeps a percent sign in the text from being read as a format.
template <size_t N> void setString(std::array<char, N>& option, const char* text) {
    std::snprintf(option.data(), option.size(), "%s", text);
}

// The first line of a file a command wrote ("" when there is none).
std::string firstLineOf(const std::string& path) {
    char line[256] = {};
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        // fgets keeps the newline, so callers compare with "\n" at the end when the command wrote
        // one. An empty file gives "" just as a missing one does.
        if (!std::fgets(line, sizeof line, in)) line[0] = '\0';
        std::fclose(in);
    }
    return line;
}

// A fresh folder for the test's files, removed afterwards.
class HostSystem : public ::testing::Test {
  protected:
    // Every test starts with both options set anew, so a test may point the shell or the directory
    // elsewhere and leave it so. The capture files land in the test's own folder, where TearDown
    // removes them.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tzh-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setString(options::state.shell, "/bin/sh");
        setString(options::state.directory, folder.c_str());
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Runs command with its output captured; returns the output and the exit status.
    std::string capture(const char* command, int* status = nullptr, int input = 0) {
        // The input handle is given away here: openCommandOutput takes it over and the caller must
        // not close it. With 0 the command keeps the test's own standard input.
        int handle = openCommandOutput(command, input);
        EXPECT_GE(handle, 0);
        // On this path *status is not written, so a caller that set it to -1 beforehand still sees
        // -1.
        if (handle < 0) return "<no capture>";
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = read(handle, buffer, sizeof buffer)) > 0) out.append(buffer, n);
        // The exit status is only to be had by closing the capture, which also removes its file,
        // so the output has to be read to its end first.
        int s = closeCommandOutput(handle);
        if (status) *status = s;
        return out;
    }
    std::string folder;
};

// A slash is added only when the folder is not empty and does not already end in one. Slashes
// already there are not reduced, so "home//" and "x" give "home//x", and an empty name still gets
// the slash: "a/".
TEST(HostPaths, JoinPathPutsOneSlashBetween) {
    struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/tmp", "tamzo.rc", "/tmp/tamzo.rc"},
        {"/tmp/", "tamzo.rc", "/tmp/tamzo.rc"},
        {"/", "x", "/x"},
        {"", "tamzo.rc", "tamzo.rc"},
        {"home//", "x", "home//x"},
        {"a", "", "a/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        char out[64];
        EXPECT_TRUE(joinPath(c.folder, c.name, out, sizeof out));
        EXPECT_STREQ(out, c.joined);
    }
}

TEST(HostPaths, JoinPathRefusesWhatDoesNotFit) {
    char out[8];
    std::memset(out, 'z', sizeof out);
    EXPECT_TRUE(joinPath("abc", "def", out, 8)); // "abc/def" and the NUL: exactly 8
    EXPECT_STREQ(out, "abc/def");
    // The array is 16 bytes but joinPath is told of 8. "abcd/def" takes 8 characters and a NUL,
    // one too many, so the result must be empty and bytes 8 to 15 must keep their 'z'.
    char guard[16];
    std::memset(guard, 'z', sizeof guard);
    EXPECT_FALSE(joinPath("abcd", "def", guard, 8));
    EXPECT_STREQ(guard, "");
    for (int i = 8; i < 16; ++i) EXPECT_EQ(guard[i], 'z') << "written past the end at " << i;
}

// Inside single quotes the shell treats no character as special except the closing quote. A quote
// in the name therefore ends the quoted part, stands escaped by a backslash, and opens a new part:
// it's becomes 'it', \' and 's' written together.
TEST(HostQuoting, QuotedNamesAreOneWord) {
    struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"plain", "'plain'"},   {"", "''"},       {"two words", "'two words'"},
        {"it's", "'it'\\''s'"}, {"'", "''\\'''"},
    };
    for (auto& c : cases) {
        char out[64];
        EXPECT_TRUE(quoteForShell(c.name, out, sizeof out));
        EXPECT_STREQ(out, c.quoted);
    }
    char small[6];
    EXPECT_TRUE(quoteForShell("abc", small, sizeof small)); // 'abc' + NUL = 6
    EXPECT_FALSE(quoteForShell("abcd", small, sizeof small));
    // A refused name leaves an empty string and not a cut one, which would lack its closing quote
    // and swallow whatever followed it in a command.
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(quoteForShell("a'", small, sizeof small)); // 'a'\''' needs 9
}

// The shell must see exactly the name, whatever it holds, and run nothing from it.
TEST_F(HostSystem, QuotedNamesReachTheShellUnchanged) {
    const char* names[] = {
        "simple",
        "with space",
        "semi;colon",
        "$(touch pwned)",
        "`touch pwned`",
        "it's",
        "'$(touch pwned)'",
        "back\\slash",
        "star*?",
        "new\nline",
        "-n",
        "$HOME",
        "a\"b",
    };
    // The names that try to run "touch pwned" would create the file in the current folder, so the
    // test moves to its own, where the check after the loop looks for it.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        char quoted[256];
        ASSERT_TRUE(quoteForShell(name, quoted, sizeof quoted));
        // printf with '%s' adds no newline and takes the name as data, even "-n" or one with a
        // backslash, so the captured output must equal the name byte for byte.
        std::string command = std::string("printf '%s' ") + quoted;
        int status = -1;
        EXPECT_EQ(capture(command.c_str(), &status), name);
        EXPECT_EQ(status, 0);
    }
    EXPECT_NE(access("pwned", F_OK), 0) << "a name ran a command";
    // The test program must not stay in a folder that TearDown is about to delete.
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(HostSystem, RunShellCommandReturnsTheExitStatus) {
    // The crash hand-off's way of running a command must give the same results.
    for (auto run : {runShellCommand, runShellCommandFromHandler}) {
        EXPECT_EQ(run("exit 0"), 0);
        EXPECT_EQ(run("exit 3"), 3);
        // $$ is the shell's own process id, so the shell itself dies of the signal. That is
        // reported as 128 plus the signal's number, here 143, as shells do.
        EXPECT_EQ(run("kill -TERM $$"), 128 + 15);
        std::string marker = folder + "/ran";
        // The second runner uses the same marker name, and a file left by the first would make its
        // check pass without the command having run.
        unlink(marker.c_str());
        EXPECT_EQ(run(("touch '" + marker + "'").c_str()), 0);
        EXPECT_EQ(access(marker.c_str(), F_OK), 0);
        setString(options::state.shell, "/no/such/shell");
        // A shell that cannot be started gives 127, the status shells use for a command not found,
        // and not an error value of its own.
        EXPECT_EQ(run("exit 0"), 127);
        // A shell named without a folder is looked for on PATH.
        setString(options::state.shell, "sh");
        EXPECT_EQ(run("exit 4"), 4);
        // The next runner in the loop starts with "exit 0" and needs a working shell again.
        setString(options::state.shell, "/bin/sh");
    }
}

TEST_F(HostSystem, CommandFromTheHandlerRunsWithNoSignalBlocked) {
    // The handler runs with the fatal signals blocked; the command must not inherit that.
    sigset_t fatal, before;
    sigemptyset(&fatal);
    sigaddset(&fatal, SIGTERM);
    sigaddset(&fatal, SIGUSR1);
    // The old mask is saved because a blocked signal stays blocked across fork and exec, and in
    // this process for the tests that follow.
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &fatal, &before), 0);
    std::string blocked = folder + "/blocked";
    std::string command = "grep '^SigBlk' /proc/self/status > '" + blocked + "'";
    EXPECT_EQ(runShellCommandFromHandler(command.c_str()), 0);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // The mask is printed as 16 hexadecimal digits with a bit for each signal, so all zeros means
    // that not one is blocked. grep reads its own status, which it inherited through the shell.
    EXPECT_EQ(firstLineOf(blocked), "SigBlk:\t0000000000000000\n");
}

TEST_F(HostSystem, RunShellCommandUsesTheShellOption) {
    // A shell of our own that records its arguments: it must get "-c" and the command.
    std::string shell = folder + "/myshell";
    std::string log = folder + "/log";
    FILE* f = std::fopen(shell.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The doubled percent signs leave '%s|' in the script, which prints each argument followed by
    // a bar. "-c|echo hi there|" thus shows that the command arrives as one argument and is not
    // split at its spaces.
    std::fprintf(f, "#!/bin/sh\nprintf '%%s|' \"$@\" > '%s'\nexit 5\n", log.c_str());
    std::fclose(f);
    // A file made by fopen has no execute permission, and without it the shell option would name
    // something that cannot be run.
    ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
    setString(options::state.shell, shell.c_str());
    EXPECT_EQ(runShellCommand("echo hi there"), 5);
    EXPECT_EQ(firstLineOf(log), "-c|echo hi there|");
}

TEST_F(HostSystem, CommandsFindTheWriteSignalsAtTheirDefault) {
    // The editor ignores SIGPIPE and SIGXFSZ; a command must not inherit that. The mask of
    // ignored signals has bit 12 for SIGPIPE (13) and bit 24 for SIGXFSZ (25).
    ignoreWriteFailureSignals();
    // Ignored signals, unlike handled ones, stay ignored across exec, so the command would inherit
    // them unless they are put back before it starts.
    std::string ignored = folder + "/ignored";
    std::string command = "grep '^SigIgn' /proc/self/status > '" + ignored + "'";
    for (auto run : {runShellCommand, runShellCommandFromHandler}) {
        ASSERT_EQ(run(command.c_str()), 0);
        std::string got = firstLineOf(ignored);
        ASSERT_EQ(got.rfind("SigIgn:", 0), 0u) << got;
        // strtoull skips the tab after the colon and stops at the newline. Signal n is bit n - 1
        // of the mask.
        unsigned long long mask = std::strtoull(got.c_str() + std::strlen("SigIgn:"), nullptr, 16);
        // Only these two bits are tested, since whatever started the test may have left other
        // signals ignored.
        EXPECT_EQ(mask & ((1ull << 12) | (1ull << 24)), 0u) << got;
    }
    restoreSignalsForCommand();
}

TEST_F(HostSystem, CapturedOutputComesBackAndTheFileGoes) {
    int status = -1;
    int handle = openCommandOutput("echo hello; echo world >&1; exit 2", 0);
    ASSERT_GE(handle, 0);
    // Kept as a copy of its own, because the name is needed again after closeCommandOutput to see
    // that the file is gone.
    std::string name = host::services.captureName.data();
    // "si", the editor's process id, "_" and six characters of mkstemp.
    char stem[40];
    // The process id is in hexadecimal: process 4660 gives "/si1234_". removeLeftFiles reads the
    // id from such names to tell whether the editor is gone, so the form must not change on one
    // side only.
    std::snprintf(stem, sizeof stem, "/si%lx_", static_cast<unsigned long>(getpid()));
    EXPECT_EQ(name.rfind(folder + stem, 0), 0u) << name;
    EXPECT_EQ(name.size(), folder.size() + std::strlen(stem) + 6);
    struct stat info;
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    char buffer[64] = {};
    // One read must give all 12 bytes, 6 for each line. This expects the command to have finished
    // and the handle to stand at the start of the file when openCommandOutput returns.
    ASSERT_EQ(read(handle, buffer, sizeof buffer - 1), 12);
    EXPECT_STREQ(buffer, "hello\nworld\n");
    status = closeCommandOutput(handle);
    EXPECT_EQ(status, 2);
    EXPECT_NE(access(name.c_str(), F_OK), 0) << "capture file left behind";
}

TEST_F(HostSystem, CaptureRestoresStandardInputAndOutput) {
    struct stat before0, before1, after0, after1;
    // Handles 0 and 1 are open both before and after in any case, so the test compares the files
    // behind them by inode number.
    ASSERT_EQ(fstat(0, &before0), 0);
    ASSERT_EQ(fstat(1, &before1), 0);
    std::string input = folder + "/input";
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("b\na\n", f);
    std::fclose(f);
    int in = open(input.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    // The lines go in as b, a and come back sorted, which shows that the command read the given
    // handle and not the test's standard input.
    EXPECT_EQ(capture("sort", nullptr, in), "a\nb\n");
    EXPECT_EQ(fcntl(in, F_GETFD), -1) << "the input handle was not closed";
    ASSERT_EQ(fstat(0, &after0), 0);
    ASSERT_EQ(fstat(1, &after1), 0);
    EXPECT_EQ(before0.st_ino, after0.st_ino);
    EXPECT_EQ(before1.st_ino, after1.st_ino);
    EXPECT_EQ(before1.st_dev, after1.st_dev);
}

TEST_F(HostSystem, CaptureFailsCleanlyWithoutAFolder) {
    // The capture file cannot be created in a folder that does not exist, so the call must fail
    // with -1 and leave no file name behind.
    setString(options::state.directory, (folder + "/missing").c_str());
    EXPECT_EQ(openCommandOutput("echo x", 0), -1);
    EXPECT_STREQ(host::services.captureName.data(), "");
}

TEST_F(HostSystem, HelpersAreFoundBesideTheEditorFirstThenOnPath) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink does not end its result with a NUL, hence the byte held back in the call above and
    // the NUL set here.
    self[n] = '\0';
    std::string selfPath = self;
    std::string selfFolder = selfPath.substr(0, selfPath.rfind('/'));
    std::string selfName = selfPath.substr(selfPath.rfind('/') + 1);

    char out[4096];
    ASSERT_TRUE(executableFolder(out, sizeof out));
    EXPECT_EQ(std::string(out), selfFolder);

    // A helper on PATH, and one of the same name beside the executable would win.
    std::string helper = folder + "/tamzo-test-helper";
    FILE* f = std::fopen(helper.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\n", f);
    std::fclose(f);
    ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
    // Copied into a string because the pointer from getenv may no longer hold the old value once
    // setenv has changed PATH.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The first entry does not exist, so the search must pass over it and go on to the next.
    setenv("PATH", ("/nonexistent:" + folder + ":/bin").c_str(), 1);
    ASSERT_TRUE(findHelperProgram("tamzo-test-helper", out, sizeof out));
    EXPECT_EQ(std::string(out), helper);
    // Beside the running program comes first, even when PATH has one too.
    std::string copy = folder + "/" + selfName;
    // An executable with the test program's own name now stands in a folder on PATH, so the name
    // has two candidates, and the one beside the running program must be chosen.
    ASSERT_EQ(std::system(("cp /bin/true '" + copy + "'").c_str()), 0);
    ASSERT_TRUE(findHelperProgram(selfName.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), selfPath);
    // A file that is not executable does not count.
    std::string plain = folder + "/not-a-program";
    f = std::fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(findHelperProgram("not-a-program", out, sizeof out));
    // When nothing is found the call still succeeds and gives the bare name. Only a buffer too
    // small for the result makes it fail, as the 4 bytes below do.
    EXPECT_STREQ(out, "not-a-program");
    setenv("PATH", oldPath.c_str(), 1);

    char tiny[4];
    EXPECT_FALSE(findHelperProgram("no-such-tamzo-helper", tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}

// An installed editor sits in bin/ and its helpers in libexec/tamzo/; a build folder has them
// beside the editor. Each layout names where the helper is put; the first found wins.
TEST_F(HostSystem, HelpersBesideTheEditorThenInstalledThenOnPath) {
    const struct {
        bool beside, installed, onPath;
        const char* found; // relative to the test's folder; "" for the bare name
    } layouts[] = {
        {true, true, true, "bin/tamzo-test-helper"},
        {false, true, true, "bin/../libexec/tamzo/tamzo-test-helper"},
        {false, false, true, "path/tamzo-test-helper"},
        {false, false, false, ""},
    };
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const auto& layout : layouts) {
        std::string top = folder + "/layout";
        // Each layout starts from empty folders, otherwise a helper put there for the layout
        // before would still be found.
        ASSERT_EQ(std::system(("rm -rf '" + top + "'; mkdir -p '" + top + "/bin' '" + top +
                               "/libexec/tamzo' '" + top + "/path'")
                                  .c_str()),
                  0);
        // ASSERT_ macros return from the function they stand in, so this lambda must return void,
        // and a failure in it ends only the lambda.
        auto put = [&](const std::string& where) {
            std::string name = top + "/" + where + "/tamzo-test-helper";
            FILE* f = std::fopen(name.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("#!/bin/sh\n", f);
            std::fclose(f);
            ASSERT_EQ(chmod(name.c_str(), 0755), 0);
        };
        if (layout.beside) put("bin");
        if (layout.installed) put("libexec/tamzo");
        if (layout.onPath) put("path");
        setenv("PATH", (top + "/path:/bin").c_str(), 1);
        char out[4096];
        // The editor's folder is passed in, so the installed layout can be tried without moving
        // the test program.
        ASSERT_TRUE(
            findHelperProgramFrom((top + "/bin").c_str(), "tamzo-test-helper", out, sizeof out));
        // Paths are compared as text: the installed helper is expected with "bin/.." still in it,
        // not shortened.
        std::string expected =
            layout.found[0] ? top + "/" + layout.found : std::string("tamzo-test-helper");
        EXPECT_EQ(std::string(out), expected) << "layout " << &layout - layouts;
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(HostEnvironment, ValuesAndProcess) {
    setenv("TAMZO_TEST_VALUE", "abc", 1);
    ASSERT_NE(environmentValue("TAMZO_TEST_VALUE"), nullptr);
    EXPECT_STREQ(environmentValue("TAMZO_TEST_VALUE"), "abc");
    unsetenv("TAMZO_TEST_VALUE");
    // A variable that is not set gives a null pointer, which callers can tell from one set to an
    // empty value.
    EXPECT_EQ(environmentValue("TAMZO_TEST_VALUE"), nullptr);
    EXPECT_EQ(processId(), static_cast<long>(getpid()));
    // The value stays below the hundredths of a second in one day, 8640000.
    EXPECT_LT(clockHundredths(), 24u * 60 * 60 * 100);
}

} // namespace
