// The visual loop end to end: counts, "0", ".", the inputmode option, keys above 127, the
// alternate file and the repaint keys, on both output paths and in both configurations.
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using e2e::Session;
using e2e::SessionOptions;

struct Folder {
    Folder() {
        char pattern[] = "/tmp/tamzo-vloop-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        std::string cmd = "rm -rf '" + path + "'";
        int r = std::system(cmd.c_str());
        (void)r;
    }
    std::string path;
};

struct Setup {
    const char* name;
    const char* term;
    bool reduced;
};

const Setup setups[] = {
    {"console_full", "xterm", false},
    {"capabilities_full", "ansi", false},
    {"console_reduced", "xterm", true},
    {"capabilities_reduced", "ansi", true},
};

std::string onDisk(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class Loop : public ::testing::TestWithParam<Setup> {
  protected:
    void start(const std::string& lines, std::map<std::string, std::string> environment = {}) {
        e2e::writeFile(folder.path + "/text.txt", onDisk(lines));
        SessionOptions o;
        o.term = GetParam().term;
        o.reduced = GetParam().reduced;
        o.folder = folder.path;
        o.arguments = {"text.txt"};
        o.environment = std::move(environment);
        session = std::make_unique<Session>(o);
        ASSERT_TRUE(session->waitForText("text.txt")) << session->screenText();
        session->settle();
    }
    void type(const std::string& keys) {
        session->type(keys);
        session->settle();
    }
    std::string quit() {
        session->type(":wq\r");
        e2e::ExitStatus st = session->waitExit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 0);
        return e2e::readFile(folder.path + "/text.txt");
    }
    Folder folder;
    std::unique_ptr<Session> session;
};

TEST_P(Loop, CountOfTenAndColumnZero) {
    start("abcdefghijklmn\n");
    type("10x");
    EXPECT_EQ(session->row(0), "klmn");
    type("$0x");
    EXPECT_EQ(session->row(0), "lmn");
    EXPECT_EQ(session->cursorColumn(), 0);
    EXPECT_EQ(quit(), onDisk("lmn\n"));
}

TEST_P(Loop, DotRepeatsWithItsOwnOrANewCount) {
    start("a b c d e f g h i\n");
    type("dw");
    EXPECT_EQ(session->row(0), "b c d e f g h i");
    type("3.");
    EXPECT_EQ(session->row(0), "e f g h i");
    type("."); // the remembered count is still 1
    EXPECT_EQ(session->row(0), "f g h i");
    EXPECT_EQ(quit(), onDisk("f g h i\n"));
}

TEST_P(Loop, DoubledOperatorWithCountAfterIt) {
    start("1\n2\n3\n4\n");
    type("d3d");
    EXPECT_EQ(session->row(0), "4");
    EXPECT_EQ(session->row(1), "~");
    EXPECT_EQ(quit(), onDisk("4\n"));
}

TEST_P(Loop, KeysAbove127AreIgnored) {
    start("abc\n");
    int bells = session->bells();
    type("\xc3\xa9"); // arrives as one byte above 127
    type("x");
    EXPECT_EQ(session->row(0), "bc");
    EXPECT_EQ(session->bells(), bells);
    EXPECT_EQ(quit(), onDisk("bc\n"));
}

TEST_P(Loop, InputmodeStartsInTextEntry) {
    start("abc\n", {{"EXINIT", "set inputmode"}});
    type("new ");
    type("\x1b");
    EXPECT_EQ(session->row(0), "new abc");
    EXPECT_EQ(quit(), onDisk("new abc\n"));
}

TEST_P(Loop, AlternateFileAndRepaint) {
    e2e::writeFile(folder.path + "/other.txt", onDisk("other text\n"));
    start("main text\n");
    type(":e other.txt\r");
    ASSERT_TRUE(session->waitForText("other text")) << session->screenText();
    type("\x1e");
    ASSERT_TRUE(session->waitForText("main text")) << session->screenText();
    type("\x0c");
    EXPECT_EQ(session->row(0), "main text");
    EXPECT_EQ(session->row(1), "~");
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Loop, ControlCaretWithoutAlternateFile) {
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

INSTANTIATE_TEST_SUITE_P(Paths, Loop, ::testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
