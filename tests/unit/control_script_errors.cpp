// The real editor running a script from a file: the first error that rings the bell ends the
// script. Nothing after the failing line runs, not even a piece of a later line, the file is left
// as it was and the exit status is 1. Each script is longer than one read of the keyboard (1000
// bytes), so that what the bell drops is only a part of it.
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

// After the failing line: a deletion and a write that must never run.
constexpr const char* Tail = "1d\nw\nq\n";

struct Case {
    const char* name;
    const char* first;   // the lines up to the failing one
    const char* errlist; // the error list beside the file, or null
    const char* message; // what the error says
    bool atReadBoundary; // the first read ends just before a line end
};

const Case cases[] = {
    {"NoErrorList", "errlist\n", nullptr, "There is no errlist file", false},
    {"NoMoreErrors", "er\ner\n", "notes 2: bad\n", "No more errors", false},
    // Going on after the bell would end the long line at the line end that starts the second
    // read, run what was read of it, and then the lines after it.
    {"LineTooLong",
     "s/one/nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"
     "3d\n",
     nullptr, "", true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ScriptStops : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptStops, AtItsFirstBell) {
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
    const std::string text = "one\r\ntwo\r\nthree\r\n";
    writeFile(folder + "/notes", text);
    if (c.errlist) writeFile(folder + "/errlist", c.errlist);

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
        if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", folder.c_str(), 1);
        setenv("TMP", folder.c_str(), 1);
        unsetenv("TERM");
        unsetenv("EXINIT");
        alarm(20); // a hang fails the test instead of stopping it
        execl(binary, binary, "-e", "notes", static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string out = readFile(folder + "/out");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Wrote"), std::string::npos) << out;
    EXPECT_EQ(out.find("Unknown command"), std::string::npos) << out;
    EXPECT_EQ(readFile(folder + "/notes"), text) << out;
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Bells, ScriptStops, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
