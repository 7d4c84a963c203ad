// What the user sees around ex commands and messages in visual mode: command output below the
// screen and "[Hit <RETURN> to continue]", two messages and "[More...]", on both output paths
// and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::withCrLf;

constexpr int Rows = 25;
constexpr int Bottom = Rows - 1;

class ExOutput : public ::testing::TestWithParam<e2e::Setup> {
  protected:
    void start(const std::string& name, const std::string& contents) {
        e2e::writeFile(folder.path + "/" + name, contents);
        SessionOptions o = e2e::optionsFor(GetParam(), folder.path, name);
        o.rows = Rows;
        session = std::make_unique<Session>(o);
        ASSERT_TRUE(session->waitForText(name)) << session->screenText();
        session->settle();
    }
    void type(const std::string& keys) {
        session->type(keys);
        session->settle();
    }
    e2e::TempFolder folder{"tamzo-vqa"};
    std::unique_ptr<Session> session;
};

// The command line stays on the screen, the output comes below it, and the prompt below that.
TEST_P(ExOutput, PrintedLinesComeBelowTheCommandLine) {
    start("text.txt", withCrLf("alpha one\nbeta two\ngamma three\n"));
    type("j:p\r");
    ASSERT_TRUE(session->waitForText("[Hit <RETURN> to continue]")) << session->screenText();
    EXPECT_EQ(session->row(Bottom - 2), ":p") << session->screenText();
    EXPECT_EQ(session->row(Bottom - 1), "beta two") << session->screenText();
    EXPECT_EQ(session->row(Bottom), "[Hit <RETURN> to continue]");
    // The prompt is in the standout role, the output in the normal one (the reduced console
    // writes characters as a teletype, without the role's attribute).
    if (!(GetParam().reduced && std::string(GetParam().term) == "xterm")) {
        e2e::CellInfo prompt = session->cell(Bottom, 0);
        e2e::CellInfo text = session->cell(Bottom - 1, 0);
        EXPECT_TRUE(prompt.foreground != text.foreground || prompt.reverse != text.reverse ||
                    prompt.bold != text.bold)
            << "prompt and output look alike";
    }
    // Return brings the text back at the same place, cursor on the line it was on.
    type("\r");
    EXPECT_EQ(session->row(0), "alpha one");
    EXPECT_EQ(session->row(1), "beta two");
    EXPECT_EQ(session->row(3), "~");
    EXPECT_EQ(session->row(Bottom), "");
    EXPECT_EQ(session->cursorRow(), 1);
    type("x:wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"),
              withCrLf("alpha one\neta two\ngamma three\n"));
}

// A substitute that prints its line changes the text and writes below the screen: the output
// waits for a key, and the text comes back whole afterwards.
TEST_P(ExOutput, ChangingCommandThatPrintsWaitsForReturn) {
    start("text.txt", withCrLf("alpha one\nbeta two\ngamma three\n"));
    type(":s/alpha/ALPHA/p\r");
    ASSERT_TRUE(session->waitForText("[Hit <RETURN> to continue]")) << session->screenText();
    EXPECT_EQ(session->row(Bottom - 2), ":s/alpha/ALPHA/p") << session->screenText();
    EXPECT_EQ(session->row(Bottom - 1), "ALPHA one") << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(0), "ALPHA one") << session->screenText();
    EXPECT_EQ(session->row(1), "beta two");
    EXPECT_EQ(session->row(2), "gamma three");
    type(":wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"),
              withCrLf("ALPHA one\nbeta two\ngamma three\n"));
}

// A command that changes the text and prints nothing asks for no key, on either path, even
// when the change repaints and scrolls the window.
TEST_P(ExOutput, QuietCommandsAskForNoKey) {
    std::string lines;
    for (int i = 1; i <= 60; i++) lines += "line " + std::to_string(i) + "\n";
    start("text.txt", withCrLf(lines));
    const char* commands[] = {":3d\r", ":50\r", ":$\r", ":1\r", ":set nu\r"};
    for (const char* c : commands) {
        type(c);
        EXPECT_EQ(session->screenText().find("[Hit"), std::string::npos) << c << "\n"
                                                                         << session->screenText();
    }
    EXPECT_EQ(session->row(0), "     1 |line 1");
    EXPECT_EQ(session->row(2), "     3 |line 4");
    type(":q!\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// Two messages from one command: the first waits with "[More...]"; the key that acknowledges it
// is not a command; the second then stays until the next key.
TEST_P(ExOutput, SecondMessageShowsMoreFirst) {
    start("text.txt", withCrLf("plain\n"));
    e2e::writeFile(folder.path + "/nul.txt", std::string("ab\0cd\r\nxyz\r\n", 12));
    type(":e nul.txt\r");
    ASSERT_TRUE(session->waitForText("[More...]")) << session->screenText();
    std::string bottom = session->row(Bottom);
    EXPECT_NE(bottom.find("\"nul.txt\""), std::string::npos) << bottom;
    EXPECT_NE(bottom.find("2 lines"), std::string::npos) << bottom;
    EXPECT_EQ(bottom.find("NULs"), std::string::npos) << bottom;
    type("x"); // acknowledges only
    ASSERT_TRUE(session->waitForText("This file contained NULs")) << session->screenText();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos);
    EXPECT_EQ(session->row(1), "xyz");
    EXPECT_EQ(session->row(0).substr(0, 2), "ab");
    type("x"); // now a command
    EXPECT_EQ(session->row(0).substr(0, 1), "b");
    type(":q!\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// With more off the second message replaces the first at once.
TEST_P(ExOutput, SecondMessageReplacesTheFirstWithoutMore) {
    start("text.txt", withCrLf("plain\n"));
    e2e::writeFile(folder.path + "/nul.txt", std::string("ab\0cd\r\nxyz\r\n", 12));
    type(":set nomore\r");
    type(":e nul.txt\r");
    ASSERT_TRUE(session->waitForText("This file contained NULs")) << session->screenText();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos);
    type("x"); // a command at once
    EXPECT_EQ(session->row(0).substr(0, 1), "b") << session->screenText();
    type(":q!\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExOutput, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
