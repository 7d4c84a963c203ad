// Three visual faults, end to end on every setup and checked on the file left on disk: "t" and
// "T" with the target right next to the cursor, "c w" on a blank, and a change refused while
// typing (the temporary folder full), which must not keep the user in input mode.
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
    // The temporary folder is a small tmpfs that the test fills once the text is loaded: the
    // typing then runs out of room for the text's blocks.
    e2e::SmallTempFolder temp;
    if (temp.path.empty()) GTEST_SKIP() << temp.why;
    const std::string line(5000, 'x');
    start(line + "\n", {{"TMPDIR", temp.path}});
    temp.fill();
    int bells = session->bells();
    // One burst (a paste without the markers) of two-byte characters, longer than the room
    // left: the first refused character rings the bell and the message shows without waiting
    // for a key.
    type("A");
    std::string burst;
    for (int i = 0; i < 3000; i++) burst += "\xC3\xA9";
    session->sendRaw(burst);
    session->settle(500, 60000);
    EXPECT_TRUE(session->waitForText("The temporary folder is full: change refused"))
        << session->screenText();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos) << session->screenText();
    EXPECT_GT(session->bells(), bells);
    // More typing is refused the same way, still without a prompt.
    session->sendRaw("zzz");
    session->settle();
    EXPECT_EQ(session->screenText().find("[More...]"), std::string::npos) << session->screenText();
    // The next Escape ends the input: ":wq" is a command, not text. The file is written to its
    // own folder, which has room.
    type("\033");
    std::string file = quitWith(":wq\r");
    // The line as it was, then the characters that went in before the refusal, each whole.
    ASSERT_GE(file.size(), line.size() + 2);
    EXPECT_EQ(file.substr(0, line.size()), line);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    std::string typed = file.substr(line.size(), file.size() - 2 - line.size());
    EXPECT_LT(typed.size(), burst.size());
    EXPECT_EQ(typed, burst.substr(0, typed.size()));
    EXPECT_EQ(typed.size() % 2, 0u) << "a character was cut";
}

INSTANTIATE_TEST_SUITE_P(Paths, Entry, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
