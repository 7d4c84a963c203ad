// The visual loop end to end: counts, "0", ".", the inputmode option, keys above 127, the
// alternate file and the repaint keys, on both output paths and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using e2e::withCrLf;

// Runs each test once for every entry of e2e::allSetups. A test calls start() with the text, types
// keys and reads rows from the session, then ends the editor either through quit(), which also
// yields the file for comparison, or with ":q" where nothing was changed.
class Loop : public e2e::VisualFixture {
  protected:
    Loop() : VisualFixture("tamzo-vloop") {}
    // Needs command mode, as the keys are an ex command. The result keeps its CR LF line ends, so
    // tests compare it with withCrLf().
    std::string quit() { return quitWith(":wq\r"); }
};

TEST_P(Loop, CountOfTenAndColumnZero) {
    start("abcdefghijklmn\n");
    type("10x");
    // After the 1, the 0 is a digit of the count, so ten characters, "a" to "j", are gone.
    EXPECT_EQ(session->row(0), "klmn");
    type("$0x");
    // With no digit before it, 0 is the move to the first column, and x removes the "k".
    EXPECT_EQ(session->row(0), "lmn");
    EXPECT_EQ(session->cursorColumn(), 0);
    EXPECT_EQ(quit(), withCrLf("lmn\n"));
}

TEST_P(Loop, DotRepeatsWithItsOwnOrANewCount) {
    start("a b c d e f g h i\n");
    type("dw");
    EXPECT_EQ(session->row(0), "b c d e f g h i");
    // The new count applies to this repeat: "b", "c" and "d" go.
    type("3.");
    EXPECT_EQ(session->row(0), "e f g h i");
    type("."); // the remembered count is still 1
    EXPECT_EQ(session->row(0), "f g h i");
    EXPECT_EQ(quit(), withCrLf("f g h i\n"));
}

TEST_P(Loop, DoubledOperatorWithCountAfterIt) {
    start("1\n2\n3\n4\n");
    type("d3d");
    EXPECT_EQ(session->row(0), "4");
    EXPECT_EQ(session->row(1), "~");
    EXPECT_EQ(quit(), withCrLf("4\n"));
}

TEST_P(Loop, KeysAbove127AreIgnored) {
    start("abc\n");
    int bells = session->bells();
    type("\xc3\xa9"); // arrives as one byte above 127
    // Shows that the ignored key left no half-read command behind, which would have taken the "x"
    // as its argument.
    type("x");
    EXPECT_EQ(session->row(0), "bc");
    EXPECT_EQ(session->bells(), bells);
    EXPECT_EQ(quit(), withCrLf("bc\n"));
}

TEST_P(Loop, InputmodeStartsInTextEntry) {
    // The option comes from the environment, so it is set before the first key. The text is then
    // typed with no "i" in front.
    start("abc\n", {{"EXINIT", "set inputmode"}});
    type("new ");
    type("\x1b");
    EXPECT_EQ(session->row(0), "new abc");
    EXPECT_EQ(quit(), withCrLf("new abc\n"));
}

TEST_P(Loop, AlternateFileAndRepaint) {
    e2e::writeFile(folder.path + "/other.txt", withCrLf("other text\n"));
    start("main text\n");
    type(":e other.txt\r");
    ASSERT_TRUE(session->waitForText("other text")) << session->screenText();
    // Control-caret returns to the first file. A failure stops the test here, since the repaint
    // checks below rely on that text.
    type("\x1e");
    ASSERT_TRUE(session->waitForText("main text")) << session->screenText();
    type("\x0c");
    EXPECT_EQ(session->row(0), "main text");
    EXPECT_EQ(session->row(1), "~");
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Loop, ControlCaretWithoutAlternateFile) {
    // Just one file has been opened, so there is nothing to go back to. The ":q" that follows also
    // shows that the editor still takes commands.
    start("abc\n");
    type("\x1e");
    EXPECT_TRUE(session->waitForText("No previous file")) << session->screenText();
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Loop, FileStatusOnControlG) {
    start("a\nb\nc\nd\n");
    type("jj\x07");
    EXPECT_TRUE(session->waitForText("line 3")) << session->screenText();
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

INSTANTIATE_TEST_SUITE_P(Paths, Loop, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
