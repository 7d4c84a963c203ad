// Tab on the ":" line as the user sees it: a file name, a command and an option name complete
// on the bottom row; a second Tab lists the choices above it; the command then runs on the
// completed line and the text window comes back whole.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

class Completion : public e2e::VisualFixture {
  protected:
    Completion() : VisualFixture("tamzo-complete") {}
    void SetUp() override {
        e2e::writeFile(folder.path + "/my notes.txt", withCrLf("the notes\n"));
        e2e::writeFile(folder.path + "/notebook", withCrLf("the book\n"));
        e2e::writeFile(folder.path + "/notes.txt", withCrLf("other notes\n"));
        start("first\nsecond\nthird\n");
    }
};

TEST_P(Completion, FileNameCompletesWithItsBlankEscaped) {
    type(":e my");
    type("\t");
    EXPECT_EQ(session->row(24), ":e my\\ notes.txt") << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(0), "the notes") << session->screenText();
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Completion, SecondTabListsAndTheScreenComesBackAfterTheCommand) {
    type(":e no\t");
    EXPECT_EQ(session->row(24), ":e note") << session->screenText();
    type("\t");
    EXPECT_EQ(session->row(23), "notebook   notes.txt") << session->screenText();
    EXPECT_EQ(session->row(24), ":e note");
    EXPECT_EQ(session->cursorRow(), 24);
    EXPECT_EQ(session->cursorColumn(), 7);
    // A command that leaves the text in place: the window is painted anew, the list is gone.
    type("\b\b\b\b\b\b1\r");
    EXPECT_EQ(session->row(0), "first") << session->screenText();
    EXPECT_EQ(session->row(1), "second");
    EXPECT_EQ(session->row(2), "third");
    EXPECT_EQ(session->row(23), "~") << session->screenText();
    EXPECT_EQ(session->screenText().find("notebook"), std::string::npos);
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Completion, CommandAndOptionNames) {
    type(":subs\t");
    EXPECT_EQ(session->row(24), ":substitute") << session->screenText();
    type("\x1b:set tabs\t");
    EXPECT_EQ(session->row(24), ":set tabstop=") << session->screenText();
    type("4\r:set noauto\t\t");
    EXPECT_NE(session->row(23).find("noautoindent"), std::string::npos) << session->screenText();
    // Escape leaves the line and the screen is painted anew.
    type("\x1b");
    EXPECT_EQ(session->row(0), "first") << session->screenText();
    EXPECT_EQ(session->row(23), "~") << session->screenText();
    // Where nothing completes, Tab is a tab: the search finds the line with one.
    type(":s/ir/\t/\r");
    EXPECT_EQ(quitWith(":wq\r"), withCrLf("f\tst\nsecond\nthird\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, Completion, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
