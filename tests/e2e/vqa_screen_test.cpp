// The bottom row and the screen size in visual mode: mode labels and the ruler where they
// belong, and a resize that repaints at once for the new size, in command mode and in text
// entry, on both output paths and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using e2e::Session;
using e2e::SessionOptions;

std::string numbered(int count) {
    std::string out;
    for (int i = 1; i <= count; i++)
        out += "line " + std::to_string(i) +
               " with some words here to be long enough for a row of sixty columns ok\r\n";
    return out;
}

std::string lineOf(int n) {
    return "line " + std::to_string(n) +
           " with some words here to be long enough for a row of sixty columns ok";
}

class Screen : public ::testing::TestWithParam<e2e::Setup> {
  protected:
    void start(const std::string& contents) {
        e2e::writeFile(folder.path + "/text.txt", contents);
        SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "text.txt");
        session = std::make_unique<Session>(o);
        ASSERT_TRUE(session->waitForText("text.txt")) << session->screenText();
        session->settle();
    }
    void type(const std::string& keys) {
        session->type(keys);
        session->settle();
    }
    // n characters of a row from column c, blanks included.
    std::string at(int r, int c, int n) const {
        std::string row = session->row(r);
        row.resize(static_cast<size_t>(c + n), ' ');
        return row.substr(static_cast<size_t>(c), static_cast<size_t>(n));
    }
    // The reduced console writes characters as a teletype, without the role's attribute.
    bool rolesShown() const {
        return !(GetParam().reduced && std::string(GetParam().term) == "xterm");
    }
    bool standout(int r, int c) const {
        e2e::CellInfo a = session->cell(r, c);
        e2e::CellInfo normal = session->cell(0, 0);
        return a.foreground != normal.foreground || a.background != normal.background ||
               a.reverse != normal.reverse || a.bold != normal.bold;
    }
    e2e::TempFolder folder{"tamzo-vqa"};
    std::unique_ptr<Session> session;
};

TEST_P(Screen, ModeLabelsAndRulerOnTheBottomRow) {
    start(numbered(30));
    type(":set showmode ruler\r");
    type("12G4l");
    std::string bottom = session->row(24);
    EXPECT_EQ(at(24, 58, 12), "     12,5   ") << bottom;
    EXPECT_EQ(at(24, 70, 7), "Command") << bottom;
    if (rolesShown()) {
        EXPECT_TRUE(standout(24, 70));
        EXPECT_FALSE(standout(24, 63)); // the ruler is in the normal role
    }
    struct Case {
        const char* keys;
        const char* label;
    };
    const Case cases[] = {
        {"i", " Input "},  {"R", "Replace"}, {"r", " Rep 1 "},
        {"\"", "BufName"}, {"m", "Mark AZ"}, {"f", "Dest Ch"},
    };
    for (const Case& c : cases) {
        type(c.keys);
        bottom = session->row(24);
        EXPECT_EQ(at(24, 70, 7), c.label) << c.keys << ": " << bottom;
        type("\x1b");
        bottom = session->row(24);
        EXPECT_EQ(at(24, 70, 7), "Command") << c.keys << ": " << bottom;
    }
    // Nothing was changed by the cancelled commands.
    type(":q\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// Lines as wide as the screen: scrolling down shows each line once, one row per line. (The
// capability path is left out: the built-in "ansi" entry says the terminal wraps at once,
// which the emulator the tests read back through does not.)
TEST_P(Screen, ScrollingOverLinesThatFillTheRow) {
    if (std::string(GetParam().term) != "xterm") GTEST_SKIP() << "console path only";
    std::string text;
    auto wide = [](int n) {
        std::string line = "line " + std::to_string(n) + " ";
        line.resize(80, 'x');
        return line;
    };
    for (int i = 1; i <= 60; i++) text += wide(i) + "\r\n";
    start(text);
    type("24Gj");
    EXPECT_EQ(session->row(0), wide(2)) << session->screenText();
    EXPECT_EQ(session->row(23), wide(25)) << session->screenText();
    EXPECT_EQ(session->cursorRow(), 23);
    type("1G40G");
    for (int r = 0; r < 24; r++) EXPECT_EQ(session->row(r), wide(17 + r)) << session->screenText();
    type("x:wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    EXPECT_NE(e2e::readFile(folder.path + "/text.txt").find("\r\nine 40 x"), std::string::npos);
}

// A command line or a message wider than the screen stays on the bottom row: the text rows
// still show the lines they showed.
TEST_P(Screen, LongBottomRowTextDoesNotScrollTheScreen) {
    start(numbered(40));
    type(":set " + std::string(100, 'q') + "\r");
    EXPECT_EQ(session->row(0), lineOf(1)) << session->screenText();
    EXPECT_EQ(session->row(23), lineOf(24)) << session->screenText();
    type(":s/line/" + std::string(90, 'L') + "/\r");
    EXPECT_EQ(session->row(0), std::string(80, 'L')) << session->screenText();
    EXPECT_EQ(session->row(1), lineOf(2)) << session->screenText();
    EXPECT_EQ(session->row(23), lineOf(24)) << session->screenText();
    type("j:q!\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// A filter's error output lands on the screen; the screen is painted anew afterwards.
TEST_P(Screen, FilterErrorsDoNotLeaveTheScreenOff) {
    if (std::string(GetParam().term) != "xterm") GTEST_SKIP() << "console path only";
    start("keep me\r\nline2\r\nline3\r\n");
    type("!!sh -c 'echo oops >&2; tr a-z A-Z'\r");
    EXPECT_EQ(session->row(0), "KEEP ME") << session->screenText();
    EXPECT_EQ(session->row(1), "line2") << session->screenText();
    EXPECT_EQ(session->row(2), "line3") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 0);
    type(":q!\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// A smaller size set with "lines" or "columns" leaves nothing of the old picture outside it.
TEST_P(Screen, SmallerSizeSetByOptionsClearsTheRest) {
    start(numbered(40));
    type(":set lines=10\r");
    for (int r = 0; r < 9; r++) EXPECT_EQ(session->row(r), lineOf(r + 1)) << session->screenText();
    for (int r = 10; r < 25; r++) EXPECT_EQ(session->row(r), "") << session->screenText();
    EXPECT_EQ(session->row(9).find("line"), std::string::npos) << session->screenText();
    type("5G:set co=40\r");
    for (int r = 0; r < 9; r++)
        EXPECT_EQ(session->row(r), lineOf(r + 1).substr(0, 40)) << session->screenText();
    type(":q\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// A complete repaint clears the bottom row; the label comes back with it.
TEST_P(Screen, ModeLabelSurvivesARepaint) {
    start(numbered(30));
    type(":set showmode\r");
    ASSERT_EQ(at(24, 70, 7), "Command") << session->screenText();
    for (const char* keys : {"\x0c", ":set number\r", ":set nonumber\r", ":set ts=4\r"}) {
        type(keys);
        EXPECT_EQ(at(24, 70, 7), "Command") << keys << ":\n" << session->screenText();
    }
    type(":q\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

// The screen is repainted for the new size as soon as the terminal changes size, without a key.
TEST_P(Screen, ResizeRepaintsAtOnce) {
    start(numbered(60));
    type(":set showmode\r");
    type("10j");
    session->resize(15, 60);
    session->settle();
    EXPECT_EQ(at(0, 0, 60), lineOf(1).substr(0, 60)) << session->screenText();
    EXPECT_EQ(at(13, 0, 60), lineOf(14).substr(0, 60)) << session->screenText();
    EXPECT_EQ(at(14, 50, 7), "Command") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 10);
    EXPECT_EQ(session->cursorColumn(), 0);
    session->resize(30, 100);
    session->settle();
    EXPECT_EQ(session->row(10), lineOf(11)) << session->screenText();
    EXPECT_EQ(session->row(28), lineOf(29)) << session->screenText();
    EXPECT_EQ(at(29, 90, 7), "Command") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 10);
    // The window keeps the new height: moving down shows real lines, not "@".
    type("25j");
    EXPECT_EQ(session->screenText().find("\n@"), std::string::npos) << session->screenText();
    type("x:wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    std::string file = e2e::readFile(folder.path + "/text.txt");
    EXPECT_NE(file.find("\r\nine 36 with"), std::string::npos);
}

TEST_P(Screen, ResizeWhileACommandLineIsTyped) {
    start(numbered(60));
    type(":s/line/LINE");
    session->resize(15, 60);
    session->settle();
    EXPECT_EQ(session->row(14), ":s/line/LINE") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 14);
    EXPECT_EQ(session->cursorColumn(), 12);
    type("/\r:wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    std::string file = e2e::readFile(folder.path + "/text.txt");
    EXPECT_EQ(file.rfind("LINE 1 with", 0), 0u) << file.substr(0, 80);
}

TEST_P(Screen, ResizeDuringTextEntry) {
    start(numbered(60));
    type(":set showmode\r");
    type("10jA XY");
    session->resize(15, 60);
    session->settle();
    EXPECT_EQ(at(14, 50, 7), " Input ") << session->screenText();
    EXPECT_EQ(session->cursorRow(), 10);
    EXPECT_NE(session->row(10).find("ok XY"), std::string::npos) << session->screenText();
    type("Z\x1b:wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    std::string file = e2e::readFile(folder.path + "/text.txt");
    EXPECT_NE(file.find(lineOf(11) + " XYZ\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, Screen, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
