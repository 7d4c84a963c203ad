// Output of commands starts on a fresh line of the screen it goes to, and the key that answers
// "[Press <RETURN> to continue]" leaves the shell's screen on a fresh line, so that the next
// program's output (or the shell's prompt after the editor exits) is not glued to the prompt.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

constexpr char Prompt[] = "[Press <RETURN> to continue]";
constexpr char HitPrompt[] = "[Hit <RETURN> to continue]"; // below ex output on the editor's screen

class FreshLine : public e2e::VisualFixture {
  protected:
    FreshLine() : VisualFixture("tamzo-fresh") {}
    // The row of the screen that holds the prompt the cursor waits at.
    int promptRow(const char* prompt = Prompt) {
        EXPECT_TRUE(session->waitForText(prompt)) << session->screenText();
        session->settle();
        int r = session->cursorRow();
        EXPECT_EQ(session->row(r), prompt) << session->screenText();
        return r;
    }
    // Nothing on the screen is glued behind a prompt or a command line.
    void expectNothingGlued() {
        for (int r = 0; r < 25; r++) {
            std::string row = session->row(r);
            size_t at = row.find("continue]");
            EXPECT_TRUE(at == std::string::npos || at + 9 == row.size()) << "row " << r << "\n"
                                                                         << session->screenText();
        }
    }
};

TEST_P(FreshLine, WritingToACommandShowsItsOutputOnALineOfItsOwn) {
    start("alpha\nbeta\n");
    type(":w !cat\r");
    int r = promptRow(HitPrompt);
    EXPECT_EQ(session->row(r - 1), "beta") << session->screenText();
    EXPECT_EQ(session->row(r - 2), "alpha") << session->screenText();
    EXPECT_EQ(session->row(r - 3), ":w !cat") << session->screenText();
    expectNothingGlued();
    type("\r");
    EXPECT_EQ(session->row(0), "alpha");
    EXPECT_EQ(quit(), withCrLf("alpha\nbeta\n"));
}

TEST_P(FreshLine, ListingsStartBelowTheirCommandLine) {
    start("alpha\n");
    type(":set all\r");
    promptRow(HitPrompt);
    int typed = -1;
    for (int r = 0; r < 25; r++)
        if (session->row(r) == ":set all") typed = r;
    ASSERT_GE(typed, 0) << session->screenText();
    EXPECT_NE(session->row(typed + 1).find("autoindent"), std::string::npos)
        << session->screenText();
    type("\r");
    EXPECT_EQ(quit(), withCrLf("alpha\n"));
}

TEST_P(FreshLine, TheNextProgramsOutputIsNotGluedToTheOldPrompt) {
    start("alpha\n");
    type(":!echo one\r");
    promptRow();
    type("\r");
    type(":!echo two\r");
    int r = promptRow();
    EXPECT_EQ(session->row(r - 1), "two") << session->screenText();
    expectNothingGlued();
    type("\r");
    EXPECT_EQ(quit(), withCrLf("alpha\n"));
    // The shell's screen after the exit: the cursor at the start of a row of its own.
    EXPECT_EQ(session->cursorColumn(), 0) << session->screenText();
    EXPECT_EQ(session->row(session->cursorRow()), "") << session->screenText();
}

INSTANTIATE_TEST_SUITE_P(Setups, FreshLine, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
