// The real editor running a script from a file: the first failure it reports, or the first bell,
// ends the script. Nothing after the failing line runs, not even a piece of a later line, the
// file is left as it was, the exit status is 1, and standard error says at which line and why.
// Each script is longer than one read of the keyboard (1000 bytes), so that what the failure
// drops is only a part of it.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t FirstRead = 1000; // the type-ahead buffer: one read of the keyboard

using support::readFile;
using support::writeFile;

// Comment lines, which run as commands that do nothing, up to length bytes in all; the last
// one ends without its line end when the length says so.
std::string commentLines(size_t length) {
    std::string out;
    while (out.size() < length) {
        std::string line = "\" " + std::string(97, 'x') + "\n";
        out += line.substr(0, length - out.size());
    }
    return out;
}

// After the failing line: a mark on the output, a deletion and a write that must never run.
constexpr const char* Tail = "!echo TAIL-RAN\n1d\nw\nq\n";

struct Case {
    const char* name;
    const char* first;   // the lines up to the failing one
    const char* errlist; // the error list beside the file, or null
    const char* message; // what the failure says, on the output (when shown) and after "line N: "
    int line;            // the line of the script it stops at
    bool shown = true;   // the message is shown too (some failures show none)
    bool atReadBoundary = false;   // the first read ends just before a line end
    const char* sourced = nullptr; // the file "cmds" beside the script, or null
};

const Case cases[] = {
    {"NoErrorList", "errlist\n", nullptr, "There is no errlist file", 1},
    {"NoMoreErrors", "er\ner\n", "notes 2: bad\n", "No more errors", 2},
    // Going on after the bell would end the long line at the line end that starts the second
    // read, run what was read of it, and then the lines after it.
    {"LineTooLong",
     "s/one/nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
     "3d\n",
     nullptr, "Line too long to read (more than 149 characters)", 1, false, true},
    {"UnknownCommand", "1d\nxyz\n", nullptr, "Unknown command \"xyz\"", 2},
    {"BadAddress", "9p\n", nullptr, "Invalid line number -- must be from 1 to 3", 1},
    {"BadAddressWithoutAMessage", "+1000+1p\n", nullptr,
     "Invalid line number -- must be from 1 to 3", 1, false},
    {"UnsetMark", "'ap\n", nullptr, "mark 'a is unset", 1},
    {"NoMark", "'1p\n", nullptr, "'1 names no mark", 1, false},
    {"SubstituteFoundNothing", "s/zzz/y/\n", nullptr, "Substitution failed", 1},
    {"RefusedQuit", "1d\nq\n", nullptr, "Use q! to abort changes, or wq to save changes", 2},
    {"RefusedPartialWrite", "2,3w notes\n", nullptr, "File already exists - Use :w! to overwrite",
     1},
    {"FailedWrite", "1d\nw nofolder/notes\n", nullptr,
     "Can't write to \"nofolder/notes\" -- NOT WRITTEN", 2},
    {"ReadOnlyWrite", "set ro\n1d\nw\n", nullptr, "\"notes\" [READONLY] -- NOT WRITTEN", 3},
    {"RefusedChange", "1,3m2\n", nullptr, "invalid destination address", 1},
    {"NothingToUndo", "u\n", nullptr, "You haven't modified this file yet.", 1},
    {"BadOption", "set ai xyz sm\n", nullptr, "invalid option name \"xyz\"", 1},
    {"FailedFilter", "1,2!exit 3\n", nullptr, "\"exit 3\" failed with exit status 3", 1},
    {"FailedCd", "cd! nowhere\n", nullptr, "nowhere: No such file or directory", 1, false},
    // A command of a sourced file or a cut buffer fails: nothing after it runs, in the file or
    // after it.
    {"InASourcedFile", "so cmds\n", nullptr, "Unknown command \"xyz\"", 1, true, false,
     "set ai\nxyz\n1d\nw\n"},
    {"InACutBuffer", "1y a\n@a\n", nullptr, "Unknown command \"one\"", 2},
    // The global command fails when its command fails on every line.
    {"GlobalCommandFailsEverywhere", "g/o/w nofolder/x\n", nullptr,
     "Can't write to \"nofolder/x\" -- NOT WRITTEN", 1},
    {"UnsetVariableInAName", "e $TAMZO_SURELY_UNSET\n", nullptr,
     "environment variable $TAMZO_SURELY_UNSET not set", 1},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ScriptStops : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptStops, AtItsFirstFailure) {
#ifdef TAMZO_REDUCED
    const char* binary = std::getenv("TAMZO_REDUCED_BIN");
#else
    const char* binary = std::getenv("TAMZO_BIN");
#endif
    if (!binary) GTEST_SKIP() << "TAMZO_BIN and TAMZO_REDUCED_BIN name the editors under test";
    const Case& c = GetParam();
    char pattern[] = "/tmp/tamzo-script-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    // The third line is longer than a line of the old store could be.
    const std::string text = "one\r\ntwo\r\nthrd" + std::string(2040, 'x') + "\r\n";
    writeFile(folder + "/notes", text);
    if (c.errlist) writeFile(folder + "/errlist", c.errlist);
    if (c.sourced) writeFile(folder + "/cmds", c.sourced);

    std::string script = c.first;
    if (c.atReadBoundary)
        script += commentLines(FirstRead - script.size()) + "\n";
    else
        script += commentLines(2 * FirstRead) + "\n";
    script += Tail;
    ASSERT_GT(script.size(), FirstRead);
    writeFile(folder + "/script", script);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int in = open((folder + "/script").c_str(), O_RDONLY);
        int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("HOME", folder.c_str(), 1);
        setenv("TMP", folder.c_str(), 1);
        unsetenv("TERM");
        unsetenv("EXINIT");
        unsetenv("TAMZO_SURELY_UNSET");
        alarm(20); // a hang fails the test instead of stopping it
        execl(binary, binary, "-e", "notes", static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string out = readFile(folder + "/out");
    std::string err = readFile(folder + "/err");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    if (c.shown) {
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("TAIL-RAN"), std::string::npos) << out;
    EXPECT_EQ(out.find("Wrote"), std::string::npos) << out;
    EXPECT_EQ(out.find("Unknown command \"n"), std::string::npos) << out;
    // The report is the last line of the error output (a failed cd writes its own line first).
    std::string report = "line " + std::to_string(c.line) + ": " + c.message + "\n";
    ASSERT_GE(err.size(), report.size()) << err;
    EXPECT_EQ(err.substr(err.size() - report.size()), report) << err;
    EXPECT_EQ(readFile(folder + "/notes"), text) << out;
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, ScriptStops, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
