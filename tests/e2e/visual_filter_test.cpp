// The visual filters and the keys that reach the tags file and the error list, end to end:
// "!" and "=" through real programs, control-] and "*", checked on the screen and on disk.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::withCrLf;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

constexpr const char* CtrlRightBracket = "\x1d";
constexpr const char* CtrlG = "\x07";

class Filter : public e2e::VisualFixture {
  protected:
    Filter() : VisualFixture("tamzo-vfilter") {}
    bool shows(const std::string& text) const {
        return session->screenText().find(text) != std::string::npos;
    }
    void abandon() {
        session->type(":q!\r");
        EXPECT_TRUE(session->waitExit().exited);
    }
};

TEST_P(Filter, BangParagraphThroughSort) {
    start("cherry\napple\nbanana\n\nzulu\nyankee\n");
    session->type("!}");
    session->settle();
    // The command is read on the bottom line after the "!" prompt.
    type("sort");
    EXPECT_EQ(session->row(24), "!sort") << session->screenText();
    type("\r");
    // The paragraph and its closing blank line went through sort; the rest is untouched.
    EXPECT_EQ(session->row(0), "");
    EXPECT_EQ(session->row(1), "apple");
    EXPECT_EQ(session->row(2), "banana");
    EXPECT_EQ(session->row(3), "cherry");
    EXPECT_EQ(session->row(4), "zulu");
    EXPECT_EQ(session->row(5), "yankee");
    EXPECT_EQ(quit(), withCrLf("\napple\nbanana\ncherry\nzulu\nyankee\n"));
}

TEST_P(Filter, DoubledBangFiltersOneLineAndUndoesAtOnce) {
    start("first line\nhello world\nlast line\n");
    type("j!!tr a-z A-Z\r");
    EXPECT_EQ(session->row(0), "first line");
    EXPECT_EQ(session->row(1), "HELLO WORLD");
    EXPECT_EQ(session->row(2), "last line");
    EXPECT_EQ(session->cursorRow(), 1);
    type("u");
    EXPECT_EQ(session->row(1), "hello world");
    type("\x12"); // redo
    // A command with a count covers that many lines; its output may be longer.
    type("2!!sed p\r");
    EXPECT_EQ(session->row(1), "HELLO WORLD");
    EXPECT_EQ(session->row(2), "HELLO WORLD");
    EXPECT_EQ(session->row(3), "last line");
    EXPECT_EQ(session->row(4), "last line");
    EXPECT_EQ(quit(), withCrLf("first line\nHELLO WORLD\nHELLO WORLD\nlast line\nlast line\n"));
}

TEST_P(Filter, CancelledOrEmptyCommandChangesNothing) {
    start("one\ntwo\n");
    type("!!\x1b");
    EXPECT_EQ(session->row(0), "one");
    EXPECT_EQ(session->row(24).find('!'), std::string::npos) << session->screenText();
    type("!j\r");
    EXPECT_EQ(session->row(0), "one");
    EXPECT_EQ(session->row(1), "two");
    EXPECT_EQ(quit(), withCrLf("one\ntwo\n"));
}

TEST_P(Filter, ReportsLinesOutAndBack) {
    start("1\n2\n3\n4\n5\n6\n7\n8\n");
    type(":set report=5\r");
    type("6!!head -2\r");
    EXPECT_TRUE(shows("6 lines out, 2 lines back")) << session->screenText();
    // The loop's own report of the change follows after a key.
    type(" ");
    EXPECT_EQ(session->row(0), "1");
    EXPECT_EQ(session->row(1), "2");
    EXPECT_EQ(session->row(2), "7");
    // Below the report option nothing is said.
    type("!!cat\r");
    EXPECT_FALSE(shows("lines out")) << session->screenText();
    EXPECT_EQ(quit(), withCrLf("1\n2\n7\n8\n"));
}

TEST_P(Filter, EqualThroughEqualprg) {
    start("alpha\nbeta\ngamma\ndelta\n");
    type(":set ep=tr\\ a-z\\ A-Z\r");
    type("=j");
    EXPECT_EQ(session->row(0), "ALPHA");
    EXPECT_EQ(session->row(1), "BETA");
    EXPECT_EQ(session->row(2), "gamma");
    // "=" changes text, so "." repeats it.
    type("jj==");
    EXPECT_EQ(session->row(2), "GAMMA");
    type("j.");
    EXPECT_EQ(session->row(3), "DELTA");
    EXPECT_EQ(quit(), withCrLf("ALPHA\nBETA\nGAMMA\nDELTA\n"));
}

TEST_P(Filter, EqualprgScriptSeesTheLinesOnItsInput) {
    start("  b second\n  a first\nrest\n");
    // The program gets exactly the lines of the range on its standard input.
    e2e::writeFile(folder.path + "/fmt.sh",
                   "#!/bin/sh\ncat > \"$HOME/seen\"\nsort \"$HOME/seen\" | sed 's/^ *//'\n");
    type(":set ep=sh\\ fmt.sh\r");
    type("=j");
    EXPECT_EQ(e2e::readFile(folder.path + "/seen"), "  b second\n  a first\n");
    EXPECT_EQ(session->row(0), "a first");
    EXPECT_EQ(session->row(1), "b second");
    EXPECT_EQ(session->row(2), "rest");
    EXPECT_EQ(quit(), withCrLf("a first\nb second\nrest\n"));
}

TEST_P(Filter, FilterThatCannotStartLeavesTheText) {
    // The filter's files go to the directory option's folder, which is gone once the editor
    // has made its temporary file there.
    const std::string work = folder.path + "/work"; // the option holds 29 characters
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    e2e::writeFile(folder.path + "/text.txt", withCrLf("keep me\nand me\n"));
    SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "text.txt");
    o.environment["EXINIT"] = "set dir=work";
    session = std::make_unique<Session>(o);
    ASSERT_TRUE(session->waitForText("text.txt")) << session->screenText();
    session->settle();
    ASSERT_EQ(rename(work.c_str(), (work + "-away").c_str()), 0);
    type("!jsort\r");
    EXPECT_TRUE(shows("Can't run \"sort\"")) << session->screenText();
    EXPECT_EQ(session->row(0), "keep me");
    EXPECT_EQ(session->row(1), "and me");
    type(":set ep=tr\\ a-z\\ A-Z\r");
    type("==");
    EXPECT_TRUE(shows("Can't run \"tr a-z A-Z\"")) << session->screenText();
    EXPECT_EQ(session->row(0), "keep me");
    ASSERT_EQ(rename((work + "-away").c_str(), work.c_str()), 0);
    EXPECT_EQ(quit(), withCrLf("keep me\nand me\n"));
}

TEST_P(Filter, TagUnderTheCursor) {
    e2e::writeFile(folder.path + "/tags", "alpha\tother.txt\t/^int alpha/\nbeta\ttext.txt\t3\n");
    e2e::writeFile(folder.path + "/other.txt", withCrLf("// head\n\nint alpha;\nint alphabet;\n"));
    start("call alpha and beta\nsecond\nthird beta\n");
    // A tag in this file: the cursor goes to its address.
    type("wwwl");
    type(CtrlRightBracket);
    EXPECT_EQ(session->cursorRow(), 2);
    EXPECT_EQ(session->cursorColumn(), 0);
    // A tag in another file loads that file.
    type("1G0w");
    type(CtrlRightBracket);
    ASSERT_TRUE(session->waitForText("int alphabet")) << session->screenText();
    EXPECT_EQ(session->row(2), "int alpha;");
    EXPECT_EQ(session->cursorRow(), 2);
    type(CtrlG);
    EXPECT_TRUE(shows("other.txt")) << session->screenText();
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Filter, TagFailures) {
    e2e::writeFile(folder.path + "/tags",
                   "alpha\tother.txt\t/^int alpha/\nstale\ttext.txt\t/^gone/\n");
    e2e::writeFile(folder.path + "/other.txt", withCrLf("int alpha;\n"));
    start("alpha missing stale\n");
    type("w");
    type(CtrlRightBracket);
    EXPECT_TRUE(shows("tag \"missing\" not found")) << session->screenText();
    type("w");
    type(CtrlRightBracket);
    // The search reports first, then the tag command.
    EXPECT_TRUE(shows("Not found [More...]")) << session->screenText();
    type(" ");
    EXPECT_TRUE(shows("Tag's address is out of date")) << session->screenText();
    // Changed text is not abandoned for a tag in another file.
    type("0xP");
    type(CtrlRightBracket);
    EXPECT_TRUE(shows("Use :tag! to abort changes, or :w to save changes"))
        << session->screenText();
    EXPECT_EQ(session->row(0), "alpha missing stale");
    // Not on a word: the bell, and nothing is looked up.
    type("$a \x1b");
    int before = session->bells();
    type(CtrlRightBracket);
    EXPECT_GT(session->bells(), before);
    std::remove((folder.path + "/tags").c_str());
    type("0");
    type(CtrlRightBracket);
    EXPECT_TRUE(shows("No tags file")) << session->screenText();
    abandon();
}

TEST_P(Filter, HostileTextNeverReachesAShell) {
    // The tags file names a file whose name is shell syntax; the text around the cursor is too.
    e2e::writeFile(folder.path + "/tags", "touch\t$(touch pwned1)`touch pwned2`;touch pwned3\t1\n");
    start("$(touch pwned4);touch pwned5 `touch pwned6`|touch pwned7\n");
    type("2l");
    type(CtrlRightBracket);
    session->settle(300);
    type(CtrlG);
    EXPECT_TRUE(shows("$(touch pwned1)")) << session->screenText();
    type(":q!\r");
    EXPECT_TRUE(session->waitExit().exited);
    for (int i = 1; i <= 7; i++)
        EXPECT_FALSE(exists(folder.path + "/pwned" + std::to_string(i))) << i;
}

TEST_P(Filter, StarWalksTheErrorList) {
    e2e::writeFile(folder.path + "/errlist", "text.txt:4: undefined name\nnoise without a place\n"
                                             "text.txt(2) : error C2065: missing semicolon\n");
    start("one\n  two\nthree\nfour\n");
    type("*");
    EXPECT_EQ(session->cursorRow(), 3);
    EXPECT_TRUE(shows("line 4: undefined name")) << session->screenText();
    type("*");
    EXPECT_EQ(session->cursorRow(), 1);
    // The cursor goes to the first non-blank.
    EXPECT_EQ(session->cursorColumn(), 2);
    EXPECT_TRUE(shows("line 2: missing semicolon")) << session->screenText();
    int before = session->bells();
    type("*");
    EXPECT_TRUE(shows("No more errors")) << session->screenText();
    EXPECT_GT(session->bells(), before);
    abandon();
}

TEST_P(Filter, StarLoadsTheFileOfTheErrorAndFailsWithoutAList) {
    start("here\n");
    int before = session->bells();
    type("*");
    EXPECT_TRUE(shows("There is no errlist file")) << session->screenText();
    EXPECT_GT(session->bells(), before);
    e2e::writeFile(folder.path + "/errlist", "other.c:2: unused variable\n");
    e2e::writeFile(folder.path + "/other.c", withCrLf("int main() {\n    int x;\n}\n"));
    type("*");
    ASSERT_TRUE(session->waitForText("int main()")) << session->screenText();
    // The file's status comes first, then the error.
    EXPECT_TRUE(shows("[More...]")) << session->screenText();
    type(" ");
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 4);
    EXPECT_TRUE(shows("line 2: unused variable")) << session->screenText();
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

INSTANTIATE_TEST_SUITE_P(Paths, Filter, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
