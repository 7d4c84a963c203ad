// Three visual faults, end to end on every setup and checked on the file left on disk: "t" and
// "T" with the target right next to the cursor, "c w" on a blank, and a refused change while
// typing, which must not keep the user in input mode.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

class Entry : public e2e::VisualFixture {
  protected:
    Entry() : VisualFixture("tamzo-vtce") {}
};

TEST_P(Entry, TillStopsAtATargetNextToTheCursor) {
    start("a-b-c\nab-c-d\na-b-c-d\nx-y-z\n");
    type("dt-"); // the "-" right after the cursor: only "a" goes
    EXPECT_EQ(session->row(0), "-b-c");
    type("j0t-;x"); // ";" with the target right after the cursor stays on "b"
    EXPECT_EQ(session->row(1), "a-c-d");
    type("j0d2t-"); // the adjacent "-" is the first of the two
    EXPECT_EQ(session->row(2), "-c-d");
    type("j$T-x"); // "T" with the "-" right before the cursor stays on "z"
    EXPECT_EQ(session->row(3), "x-y-");
    EXPECT_EQ(quit(), withCrLf("-b-c\na-c-d\n-c-d\nx-y-\n"));
}

TEST_P(Entry, ChangeWordOnABlankChangesThatBlankAlone) {
    start("a b c\none  two\n");
    type("lcwX\033");
    EXPECT_EQ(session->row(0), "aXb c");
    type("j03lcw-\033"); // the first of two blanks
    EXPECT_EQ(session->row(1), "one- two");
    EXPECT_EQ(quit(), withCrLf("aXb c\none- two\n"));
}

TEST_P(Entry, RefusalWhileTypingShowsTheMessageAndEscapeEndsTheInput) {
    // A line 4 characters short of the longest a line can be.
    start(std::string(2042, 'x') + "\n");
    int bells = session->bells();
    // One burst (a paste) longer than the line has room for: the first refused character
    // rings the bell and the message shows without waiting for a key.
    type("A");
    session->sendRaw(std::string(12, 'y'));
    session->settle();
    EXPECT_TRUE(session->waitForText("Line too long: change refused")) << session->screenText();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos) << session->screenText();
    EXPECT_GT(session->bells(), bells);
    // More typing is refused the same way, still without a prompt.
    session->sendRaw("zzz");
    session->settle();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos) << session->screenText();
    // The next Escape ends the input: ":wq" is a command, not text.
    type("\033");
    std::string file = quitWith(":wq\r");
    EXPECT_EQ(file, withCrLf(std::string(2042, 'x') + "yyyy\n"));
}

INSTANTIATE_TEST_SUITE_P(Paths, Entry, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
