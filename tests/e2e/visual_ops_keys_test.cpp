// Visual operators and editing commands end to end: the real editor on a pseudo-terminal,
// keys typed as a person types them, the screen read back and the file written to disk.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::withCrLf;

class Ops : public e2e::VisualFixture {
  protected:
    Ops() : VisualFixture("tamzo-vops") {}
};

TEST_P(Ops, DeleteLinesAndWordsShowsAndWrites) {
    start("one\ntwo words here\nthree\nfour\n");
    type("jdw");
    EXPECT_EQ(session->row(1), "words here");
    type("dd");
    EXPECT_EQ(session->row(0), "one");
    EXPECT_EQ(session->row(1), "three");
    EXPECT_EQ(session->row(2), "four");
    EXPECT_EQ(session->row(3), "~");
    EXPECT_EQ(quit(), withCrLf("one\nthree\nfour\n"));
}

TEST_P(Ops, CountsDotAndUndo) {
    start("a\nb\nc\nd\ne\nf\n");
    type("2dd");
    EXPECT_EQ(session->row(0), "c");
    type(".");
    EXPECT_EQ(session->row(0), "e");
    type("u");
    EXPECT_EQ(session->row(0), "c");
    EXPECT_EQ(session->row(1), "d");
    EXPECT_EQ(quit(), withCrLf("c\nd\ne\nf\n"));
}

TEST_P(Ops, CharacterCommands) {
    start("abcdef\nhello world\nlast\n");
    type("3x");
    EXPECT_EQ(session->row(0), "def");
    type("rZ");
    EXPECT_EQ(session->row(0), "Zef");
    type("j0~~");
    EXPECT_EQ(session->row(1), "HEllo world");
    type("kJ");
    EXPECT_EQ(session->row(0), "Zef HEllo world");
    EXPECT_EQ(session->row(1), "last");
    EXPECT_EQ(quit(), withCrLf("Zef HEllo world\nlast\n"));
}

TEST_P(Ops, YankPutAndNamedBuffers) {
    start("first\nsecond\n");
    type("\"ayyjyy");
    type("\"ap");
    EXPECT_EQ(session->row(2), "first");
    type("P"); // the unnamed buffer holds the last yank
    EXPECT_EQ(session->row(2), "second");
    EXPECT_EQ(session->row(3), "first");
    EXPECT_EQ(quit(), withCrLf("first\nsecond\nsecond\nfirst\n"));
}

TEST_P(Ops, BellForFailedCommands) {
    start("abc\n");
    int before = session->bells();
    type("dfz");
    type("X");
    type("Zq");
    session->settle(300);
    EXPECT_GE(session->bells(), before + 3);
    EXPECT_EQ(session->row(0), "abc");
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Ops, ReportAndLineRestore) {
    start("1\n2\n3\n4\n5\n6\n7\n");
    type("5dd");
    EXPECT_NE(session->screenText().find("5 lines deleted"), std::string::npos)
        << session->screenText();
    // Away from the line and back: the next change saves the line for "U".
    type("jkx");
    EXPECT_EQ(session->row(0), "");
    type("U");
    EXPECT_EQ(session->row(0), "6");
    EXPECT_EQ(quit(), withCrLf("6\n7\n"));
}

TEST_P(Ops, ColonCommandWithOutputWaitsForReturn) {
    start("alpha\nbeta\n");
    type(":1,2p\r");
    ASSERT_TRUE(session->waitForText("[Hit <RETURN> to continue]")) << session->screenText();
    type(":");
    type("2d\r");
    // The second command was read below the output; a key brings the text back.
    session->settle();
    type("\r");
    ASSERT_TRUE(session->waitForText("alpha"));
    EXPECT_EQ(session->row(1), "~");
    EXPECT_EQ(quit(), withCrLf("alpha\n"));
}

TEST_P(Ops, ColonSubstituteNeedsNoReturn) {
    start("alpha\nbeta\n");
    type(":s/a/o/g\r");
    EXPECT_EQ(session->row(0), "olpho");
    EXPECT_EQ(session->screenText().find("[Hit"), std::string::npos);
    EXPECT_EQ(quit(), withCrLf("olpho\nbeta\n"));
}

TEST_P(Ops, ShiftAndNumber) {
    start("x 41\ny\n");
    type(">>");
    EXPECT_EQ(session->row(0), "        x 41");
    type("$#+");
    EXPECT_EQ(session->row(0), "        x 42");
    type("<<");
    EXPECT_EQ(quit(), withCrLf("x 42\ny\n"));
}

TEST_P(Ops, KeywordProgramRunsThroughTheShell) {
    start("lookup\n");
    // The keyword program writes its argument into a file: the word arrives as one argument.
    e2e::writeFile(folder.path + "/kw.sh",
                   "#!/bin/sh\necho \"[$1]\" > \"$HOME/kw.out\"\necho shown\n");
    type(":set kp=sh\\ kw.sh\r");
    type("K");
    ASSERT_TRUE(session->waitForText("[Press <RETURN> to continue]")) << session->screenText();
    type("\r");
    ASSERT_TRUE(session->waitForText("lookup"));
    EXPECT_EQ(e2e::readFile(folder.path + "/kw.out"), "[lookup]\n");
    // A program that fails is reported before the prompt.
    type(":set kp=false\r");
    type("K");
    ASSERT_TRUE(session->waitForText("<<< failed >>>")) << session->screenText();
    type("\r");
    ASSERT_TRUE(session->waitForText("lookup"));
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Ops, QuitToExModeAndBack) {
    start("abc\n");
    type("Q");
    ASSERT_TRUE(session->waitForText(":")) << session->screenText();
    type("vis\r");
    ASSERT_TRUE(session->waitForText("abc")) << session->screenText();
    session->settle();
    type("x");
    EXPECT_EQ(session->row(0), "bc");
    EXPECT_EQ(quit(), withCrLf("bc\n"));
}

TEST_P(Ops, NewFileSurvivesEditingCommands) {
    SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "new.txt");
    session = std::make_unique<Session>(o);
    session->settle();
    type("x");
    type("dd");
    type("p");
    type("J");
    type("~");
    type("U");
    type("#+");
    type("ihello\x1b");
    // The put added the deleted empty line below the one left: the text goes on line 2.
    EXPECT_EQ(session->row(0), "");
    EXPECT_EQ(session->row(1), "hello");
    session->type("ZZ");
    EXPECT_EQ(session->waitExit().code, 0);
    // A new file takes host line ends.
    EXPECT_EQ(e2e::readFile(folder.path + "/new.txt"), "\nhello\n");
}

TEST_P(Ops, AnEmptyTextsOneLineTakesWhatIsTyped) {
    // Typed into the one empty line of a new text, or opened below it: the line stays a line.
    const struct {
        const char* keys;
        const char* written;
    } cases[] = {{"ihello\x1b", "hello\n"}, {"ohello\x1b", "\nhello\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ::unlink((folder.path + "/new.txt").c_str());
        SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "new.txt");
        session = std::make_unique<Session>(o);
        session->settle();
        type(c.keys);
        session->type("ZZ");
        EXPECT_EQ(session->waitExit().code, 0);
        EXPECT_EQ(e2e::readFile(folder.path + "/new.txt"), c.written);
    }
}

// A global typed after ":" paints the screen once, at its end: the screen shows the text the
// whole command left, and undo takes it back in one step.
TEST_P(Ops, GlobalAfterAColonShowsTheTextItLeft) {
    std::string lines;
    for (int i = 1; i <= 40; i++)
        lines += (i % 3 == 0 ? "drop " : "keep ") + std::to_string(i) + "\n";
    start(lines);
    type(":g/drop/d\r");
    // The cursor is on the line after the last deleted one, and the screen shows it.
    EXPECT_NE(session->screenText().find("keep 40"), std::string::npos) << session->screenText();
    EXPECT_EQ(session->screenText().find("drop"), std::string::npos) << session->screenText();
    type(":1\r");
    EXPECT_EQ(session->row(0), "keep 1");
    EXPECT_EQ(session->row(2), "keep 4");
    EXPECT_EQ(session->row(23), "keep 35");
    type("u");
    EXPECT_EQ(session->row(2), "drop 3");
    type(":g/drop/s//gone/\r:1\r");
    EXPECT_EQ(session->row(2), "gone 3");
    EXPECT_EQ(session->row(5), "gone 6");
    std::string expected;
    for (int i = 1; i <= 40; i++)
        expected += (i % 3 == 0 ? "gone " : "keep ") + std::to_string(i) + "\n";
    EXPECT_EQ(quit(), withCrLf(expected));
}

INSTANTIATE_TEST_SUITE_P(Paths, Ops, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
