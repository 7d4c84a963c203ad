// Control-C while a command the editor started is running, end to end: the real break key on the
// pseudo-terminal stops the program; the text stays as it was, the interrupt is dealt with once
// ("[Press <RETURN> to continue]"), and nothing of it is left over to stop a later command.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::withCrLf;

constexpr const char* BreakKey = "\x03";
constexpr const char* PressReturn = "[Press <RETURN> to continue]";

// A program that says it runs (on the terminal itself: make and cc capture both its standard
// output and its standard error) and then waits far longer than any test: only the break key
// ends it in time.
constexpr const char* SlowProgram = "#!/bin/sh\necho running >/dev/tty\nexec sleep 60\n";

struct Case {
    const char* name;
    const char* keys;    // typed on the text; they start the slow program
    bool waitsForText;   // the program's "running" shows before the break key is sent
    bool exMode = false; // the editor starts in ex mode (the interrupt still ends in visual mode)
};

const Case cases[] = {
    {"FilterOperator", "!G./slow\r", true},
    {"ExFilter", ":%!./slow\r", true},
    {"ShellCommand", ":!./slow\r", true},
    {"ReadCommand", ":r !./slow\r", true},
    {"WriteToCommand", ":w !./slow\r", true},
    {"Make", ":make\r", true},
    {"Cc", ":cc\r", true},
    {"KeywordProgram", "wK", true},
    // Not a program: a write to a named pipe that nobody reads waits in its open.
    {"WriteToNamedPipe", ":w! pipe\r", false},
    {"ExModeFilter", "%!./slow\r", true, true},
};

struct Param {
    Case command;
    bool reduced;
};

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.command.name << (p.reduced ? " reduced" : " full");
}

std::vector<Param> allParams() {
    std::vector<Param> out;
    for (const Case& c : cases) {
        out.push_back({c, false});
        out.push_back({c, true});
    }
    return out;
}

class BreakKeyInCommand : public ::testing::TestWithParam<Param> {
  protected:
    e2e::TempFolder folder{"tamzo-intcmd"};
};

TEST_P(BreakKeyInCommand, LeavesTheTextAndFiresOnce) {
    const Param& p = GetParam();
    ASSERT_FALSE(folder.path.empty());
    const std::string text = withCrLf("alpha\nbeta\ngamma\n");
    e2e::writeFile(folder.path + "/text.txt", text);
    e2e::writeFile(folder.path + "/slow", SlowProgram);
    ASSERT_EQ(chmod((folder.path + "/slow").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder.path + "/pipe").c_str(), 0600), 0);

    SessionOptions o;
    o.folder = folder.path;
    o.reduced = p.reduced;
    o.arguments = {"text.txt"};
    if (p.command.exMode) o.arguments.insert(o.arguments.begin(), "-e");
    o.environment["EXINIT"] = "set make=./slow cc=./slow kp=./slow";
    Session s(o);
    ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
    s.settle();

    s.type(p.command.keys);
    if (p.command.waitsForText)
        ASSERT_TRUE(s.waitForText("running")) << s.screenText();
    else
        s.settle(500);
    s.sendRaw(BreakKey);
    // The program (or the wait) ended at once; the interrupt asks for a key, once. A break key
    // that came before the editor began to wait in the open is only noted, as a person's would
    // be: the next one ends the wait.
    bool asked = s.waitForText(PressReturn, 10000);
    if (!asked && !p.command.waitsForText) {
        s.sendRaw(BreakKey);
        asked = s.waitForText(PressReturn, 10000);
    }
    ASSERT_TRUE(asked) << s.screenText();
    s.type("\r");
    s.settle();
    EXPECT_EQ(s.screenText().find(PressReturn), std::string::npos) << s.screenText();
    EXPECT_EQ(s.row(0), "alpha") << s.screenText();
    EXPECT_EQ(s.row(1), "beta");
    EXPECT_EQ(s.row(2), "gamma");

    // Nothing of the interrupt is left: the global command walks every line, and the write and
    // quit that follow both happen.
    s.type(":g/a/s/$/!/\r");
    s.settle();
    EXPECT_EQ(s.row(0), "alpha!") << s.screenText();
    EXPECT_EQ(s.row(1), "beta!");
    EXPECT_EQ(s.row(2), "gamma!");
    s.type(":wq\r");
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited) << s.screenText();
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("alpha!\nbeta!\ngamma!\n"));
}

// The break key typed to an interactive shell started with ":sh" is the shell's: back in the
// editor nothing of it is left. The shell runs without job control, so that it stays in the
// editor's process group and the editor sees the break key too.
TEST(BreakKeyInShell, IsTheShells) {
    e2e::TempFolder folder{"tamzo-intsh"};
    ASSERT_FALSE(folder.path.empty());
    e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha\nbeta\ngamma\n"));
    e2e::writeFile(folder.path + "/nojobs", "#!/bin/sh\nexec /bin/sh +m -i\n");
    ASSERT_EQ(chmod((folder.path + "/nojobs").c_str(), 0755), 0);
    SessionOptions o;
    o.folder = folder.path;
    o.arguments = {"text.txt"};
    o.environment["SHELL"] = folder.path + "/nojobs";
    o.environment["PS1"] = "shell> ";
    Session s(o);
    ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
    s.settle();
    s.type(":sh\r");
    ASSERT_TRUE(s.waitForText("shell>")) << s.screenText();
    s.sendRaw(BreakKey);
    s.settle();
    s.type("exit\r");
    ASSERT_TRUE(s.waitForText("RETURN> to continue]")) << s.screenText();
    // Back from the shell the editor asks for a key before it paints the text again.
    for (int i = 0; i < 3 && s.screenText().find("RETURN> to continue]") != std::string::npos;
         i++) {
        s.type("\r");
        s.settle();
    }
    s.type(":g/a/s/$/!/\r");
    s.settle();
    EXPECT_EQ(s.row(0), "alpha!") << s.screenText();
    EXPECT_EQ(s.row(2), "gamma!");
    s.type(":wq\r");
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("alpha!\nbeta!\ngamma!\n"));
}

// The break key during ":!" on a modified text, where the command writes its warning as a line
// below the screen first: the interrupt asks for its key once, the text shows again with no
// command line left open, and a later write and quit both happen.
class BreakKeyOnModifiedText : public ::testing::TestWithParam<bool /* reduced */> {
  protected:
    e2e::TempFolder folder{"tamzo-intmod"};
};

TEST_P(BreakKeyOnModifiedText, AsksOnceAndTheEditorGoesOn) {
    ASSERT_FALSE(folder.path.empty());
    e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha\nbeta\ngamma\n"));
    e2e::writeFile(folder.path + "/slow", SlowProgram);
    ASSERT_EQ(chmod((folder.path + "/slow").c_str(), 0755), 0);
    SessionOptions o;
    o.folder = folder.path;
    o.reduced = GetParam();
    o.arguments = {"text.txt"};
    Session s(o);
    ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
    s.settle();
    s.type("x");
    s.settle();
    s.type(":!./slow\r");
    ASSERT_TRUE(s.waitForText("running")) << s.screenText();
    s.sendRaw(BreakKey);
    ASSERT_TRUE(s.waitForText(PressReturn, 10000)) << s.screenText();
    s.type("\r");
    s.settle();
    EXPECT_EQ(s.screenText().find(PressReturn), std::string::npos) << s.screenText();
    EXPECT_EQ(s.row(0), "lpha") << s.screenText();
    EXPECT_EQ(s.row(1), "beta");
    EXPECT_EQ(s.row(24).find(':'), std::string::npos) << s.screenText();
    s.type(":wq\r");
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited) << s.screenText();
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("lpha\nbeta\ngamma\n"));
}

INSTANTIATE_TEST_SUITE_P(Configurations, BreakKeyOnModifiedText, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "reduced" : "full");
                         });

INSTANTIATE_TEST_SUITE_P(Commands, BreakKeyInCommand, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.command.name) +
                                    (info.param.reduced ? "_reduced" : "_full");
                         });

} // namespace
