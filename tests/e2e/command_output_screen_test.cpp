// What the user sees around a program run from visual mode (":!", ":sh", ":make", "K"): its
// output stays on the shell's screen with "[Press <RETURN> to continue]" below it, one key
// brings the editor's screen back whole, on both output paths and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <tuple>

namespace {

using e2e::Session;
using e2e::withCrLf;

constexpr int Rows = 25;
constexpr int Bottom = Rows - 1;
constexpr char Prompt[] = "[Press <RETURN> to continue]";

struct ProgramCase {
    const char* name;
    const char* setup; // ex commands typed first, each ending in a return; may be ""
    const char* keys;  // what runs the program
    const char* last;  // the last line on the shell's screen above the prompt
};

// The shell, the keyword program and the build are small scripts in the test's folder; make's
// output shows as it comes and goes to the error list too.
const ProgramCase programCases[] = {
    {"bang", "", ":!seq 1 30\r", "30"},
    {"shell", ":set shell=./fakesh\r", ":sh\r", "in the shell"},
    {"keyword", ":set kp=./lookup\r", "K", "looked up alpha"},
    {"make", ":set mk=./build\r", ":make\r", "built"},
    {"modified", "x", ":!echo hi\r", "hi"},
};

// The editor in visual mode on text.txt, with the scripts the programs run beside it.
class ProgramFixture {
  protected:
    void start(const e2e::Setup& setup) {
        e2e::writeFile(folder.path + "/fakesh", "#!/bin/sh\necho in the shell\n");
        e2e::writeFile(folder.path + "/lookup", "#!/bin/sh\necho looked up \"$1\"\n");
        e2e::writeFile(folder.path + "/build", "#!/bin/sh\necho built\n");
        for (const char* script : {"fakesh", "lookup", "build"})
            ASSERT_EQ(chmod((folder.path + "/" + script).c_str(), 0755), 0);
        e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha one\nbeta two\ngamma three\n"));
        e2e::SessionOptions o = e2e::optionsFor(setup, folder.path, "text.txt");
        o.rows = Rows;
        console = std::string(setup.term) == "xterm";
        session = e2e::startEditor(o, "text.txt");
    }
    void type(const std::string& keys) { e2e::typeAndSettle(*session, keys); }

    e2e::TempFolder folder{"tamzo-cmdout"};
    std::unique_ptr<Session> session;
    bool console = false; // the console path, which has the alternate screen
};

class CommandOutput : public ProgramFixture,
                      public ::testing::TestWithParam<std::tuple<e2e::Setup, ProgramCase>> {
  protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
};

TEST_P(CommandOutput, OutputStaysOnTheShellScreenUntilOneKey) {
    const ProgramCase& c = std::get<1>(GetParam());
    const bool modified = std::string(c.name) == "modified";
    type(c.setup);
    type(c.keys);
    ASSERT_TRUE(session->waitForText(Prompt)) << session->screenText();
    session->settle();
    // The prompt waits on the screen that holds the output: the shell's own, not the editor's.
    EXPECT_FALSE(session->alternateScreen());
    int promptRow = session->cursorRow();
    EXPECT_EQ(session->row(promptRow), Prompt) << session->screenText();
    ASSERT_GT(promptRow, 0);
    EXPECT_EQ(session->row(promptRow - 1), c.last) << session->screenText();
    if (modified) {
        // The warning about the unsaved change stands above the output.
        ASSERT_GT(promptRow, 1);
        EXPECT_EQ(session->row(promptRow - 2),
                  "Warning: \"text.txt\" has been modified but not yet saved")
            << session->screenText();
    }
    if (std::string(c.name) == "bang") {
        // Thirty lines scrolled the screen: the prompt is on the bottom row below "30".
        EXPECT_EQ(promptRow, Bottom);
        EXPECT_EQ(session->row(Bottom - 2), "29");
    }

    // One key: the editor's screen comes back whole, with nothing left to acknowledge.
    type("\r");
    EXPECT_EQ(session->alternateScreen(), console);
    const std::string first = modified ? "lpha one" : "alpha one";
    EXPECT_EQ(session->row(0), first) << session->screenText();
    EXPECT_EQ(session->row(1), "beta two");
    EXPECT_EQ(session->row(2), "gamma three");
    for (int r = 3; r < Bottom; ++r) EXPECT_EQ(session->row(r), "~") << "row " << r;
    EXPECT_EQ(session->screenText().find("RETURN"), std::string::npos) << session->screenText();
    // The next key is a command at once, on the line the cursor is shown on.
    type("jx");
    EXPECT_EQ(session->row(1), "eta two") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 1);
    session->type(":wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"),
              withCrLf(first + "\neta two\ngamma three\n"));
}

class ColonAtPrompt : public ProgramFixture, public ::testing::TestWithParam<e2e::Setup> {
  protected:
    void SetUp() override { start(GetParam()); }
};

// ":" at the prompt reads another command line on the editor's screen, and a command that
// prints nothing there needs no further key.
TEST_P(ColonAtPrompt, ReadsACommandLineOnTheEditorsScreen) {
    type(":!seq 1 30\r");
    ASSERT_TRUE(session->waitForText(Prompt)) << session->screenText();
    type(":");
    EXPECT_EQ(session->alternateScreen(), console);
    EXPECT_EQ(session->row(0), "alpha one") << session->screenText();
    EXPECT_EQ(session->row(Bottom), ":");
    type("2d\r");
    EXPECT_EQ(session->row(1), "gamma three") << session->screenText();
    EXPECT_EQ(session->row(Bottom).find("RETURN"), std::string::npos) << session->screenText();
    session->type(":wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("alpha one\ngamma three\n"));
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandOutput,
                         ::testing::Combine(::testing::ValuesIn(e2e::allSetups),
                                            ::testing::ValuesIn(programCases)),
                         e2e::SetupAndCaseName());

// A resize while the prompt waits leaves the output and the prompt alone; the key brings the
// editor's screen back at the new size.
TEST_P(ColonAtPrompt, ResizeWhileThePromptWaits) {
    type(":!echo hi\r");
    ASSERT_TRUE(session->waitForText(Prompt)) << session->screenText();
    session->settle();
    int promptRow = session->cursorRow();
    session->resize(Rows + 5, 90);
    session->settle();
    EXPECT_NE(session->screenText().find(std::string("hi\n") + Prompt), std::string::npos)
        << session->screenText();
    EXPECT_EQ(session->row(promptRow), Prompt) << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(0), "alpha one") << session->screenText();
    EXPECT_EQ(session->row(3), "~");
    EXPECT_EQ(session->row(Rows + 3), "~") << session->screenText();
    EXPECT_EQ(session->row(Rows + 4).find("RETURN"), std::string::npos);
    session->type(":q\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

INSTANTIATE_TEST_SUITE_P(Setups, ColonAtPrompt, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
