// ":make" on the screen: the build's output shows while the build runs, the error list keeps
// it, and the first error puts the cursor on the line and column the compiler gave. The tag
// stack: ^] jumps, ^T comes back to the very place, across files. ":help" on the shell's screen.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

using e2e::withCrLf;

constexpr char Prompt[] = "[Press <RETURN> to continue]";

class MakeAndTags : public e2e::VisualFixture {
  protected:
    MakeAndTags() : VisualFixture("tamzo-make") {}
    void script(const std::string& name, const std::string& text) {
        e2e::writeFile(folder.path + "/" + name, "#!/bin/sh\n" + text);
        ASSERT_EQ(chmod((folder.path + "/" + name).c_str(), 0755), 0);
    }
};

// The build prints a line, waits, then prints an error with a column: the first line is on the
// screen before the build ends; after it the cursor stands on the error's column, counted as
// gcc counts it (the tab before "foo" reaches column 9, so column 10 is its "o").
TEST_P(MakeAndTags, BuildOutputShowsWhileItRunsAndTheErrorSetsTheColumn) {
    script("build", "echo compiling now\nsleep 2\n"
                    "echo 'text.txt:2:10: error: bar undeclared'\n");
    start("int x;\n\tfoo(bar);\n}\n");
    type(":set mk=./build\r");
    const auto before = std::chrono::steady_clock::now();
    session->type(":make\r");
    ASSERT_TRUE(session->waitForText("compiling now", 1500)) << session->screenText();
    // Seen while the build still sleeps: its last line has not come yet.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1800));
    EXPECT_EQ(session->screenText().find("bar undeclared"), std::string::npos);
    ASSERT_TRUE(session->waitForText(Prompt, 5000)) << session->screenText();
    EXPECT_NE(session->screenText().find("text.txt:2:10: error: bar undeclared"),
              std::string::npos);
    type("\r");
    EXPECT_NE(session->row(24).find("line 2: error: bar undeclared"), std::string::npos)
        << session->screenText();
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 9);
    EXPECT_EQ(e2e::readFile(folder.path + "/errlist"),
              "compiling now\ntext.txt:2:10: error: bar undeclared\n");
    EXPECT_EQ(quitWith(":q\r"), withCrLf("int x;\n\tfoo(bar);\n}\n"));
}

// ^] on a word jumps to its tag in another file; ^T comes back to the line and column where
// the jump started; a ^T with nothing to go back to rings the bell and moves nothing.
TEST_P(MakeAndTags, ControlTGoesBackToWhereTheTagJumpStarted) {
    e2e::writeFile(folder.path + "/tags", "helper\tother.c\t/^int helper/\n");
    e2e::writeFile(folder.path + "/other.c", "// other\nint helper(void);\n");
    start("first line\ncall the helper now\nlast\n");
    type("j2w"); // on "helper"
    ASSERT_EQ(session->cursorColumn(), 9);
    type("\x1d");
    EXPECT_EQ(session->row(0), "// other") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 0);
    type("\x14");
    EXPECT_EQ(session->row(1), "call the helper now") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 9);
    int bells = session->bells();
    type("\x14");
    EXPECT_GT(session->bells(), bells);
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 9);
    EXPECT_EQ(quitWith(":q\r"), withCrLf("first line\ncall the helper now\nlast\n"));
}

// ":help" runs the keyword program on the manual page beside the program, on the shell's
// screen, and one key brings the editor's screen back.
TEST_P(MakeAndTags, HelpShowsTheManualPageThroughTheKeywordProgram) {
    script("lookup", "echo \"looked up $1\"\n");
    start("text\n");
    type(":set kp=./lookup\r:help\r");
    ASSERT_TRUE(session->waitForText(Prompt, 5000)) << session->screenText();
    const char* program = std::getenv(GetParam().reduced ? "TAMZO_REDUCED_BIN" : "TAMZO_BIN");
    ASSERT_NE(program, nullptr);
    std::string folder = program;
    folder.resize(folder.rfind('/'));
    EXPECT_NE(session->screenText().find("looked up " + folder + "/man/tamzo.1"), std::string::npos)
        << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(0), "text") << session->screenText();
    EXPECT_EQ(quitWith(":q\r"), withCrLf("text\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, MakeAndTags, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
