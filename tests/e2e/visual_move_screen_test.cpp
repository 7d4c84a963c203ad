// Movements that need the screen, end to end: H, M, L, the scrolling keys, "z" and control-A,
// plus movements under an operator, checked on the screen and in the file written to disk.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Session;
using e2e::SessionOptions;

// Puts in the CR LF itself, because Screen writes the bytes it is given unchanged. Numbering
// starts at 1, so row r of an unscrolled screen shows "line r+1".
std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// A 25-row screen (24 text rows) over a file of numbered lines.
struct Screen {
    explicit Screen(const std::string& bytes, bool reduced = false) {
        e2e::writeFile(folder.path + "/text.txt", bytes);
        SessionOptions o;
        o.folder = folder.path;
        o.reduced = reduced;
        o.arguments = {"text.txt"};
        session = std::make_unique<Session>(o);
        session->waitForText("text.txt");
        session->settle();
    }
    // Settles after each batch of keys, so a test can read rows and the cursor straight after the
    // call.
    void type(const std::string& keys) {
        session->type(keys);
        session->settle();
    }
    std::string written() {
        // Must be called in command mode. CRs are dropped from the result, which is why the
        // expected texts use LF while the input texts have CR LF.
        type(":w\r");
        std::string out;
        for (char c : e2e::readFile(folder.path + "/text.txt"))
            if (c != '\r') out += c;
        return out;
    }
    // Comes before the session so that it is destroyed after it.
    e2e::TempFolder folder{"tamzo-vmv"};
    std::unique_ptr<Session> session;
};

struct ScreenCase {
    const char* keys;
    const char* topRow; // the text of row 0 afterwards
    // Counted from 0, so the last of the 24 text rows is 23.
    int cursorRow;
};

class Window : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Window, PlacesTheWindowAndTheCursor) {
    const ScreenCase& c = GetParam();
    Screen s(numberedLines(100));
    s.type(c.keys);
    EXPECT_EQ(s.session->row(0), c.topRow) << c.keys;
    EXPECT_EQ(s.session->cursorRow(), c.cursorRow) << c.keys << "\n" << s.session->screenText();
}

INSTANTIATE_TEST_SUITE_P(
    VisualMove, Window,
    ::testing::Values(ScreenCase{"L", "line 1", 23}, ScreenCase{"M", "line 1", 12},
                      ScreenCase{"LH", "line 1", 0}, ScreenCase{"3H", "line 1", 2},
                      ScreenCase{"3L", "line 1", 21},
                      // A page is 24 - 2 lines: the new bottom is line 46.
                      ScreenCase{"\x06", "line 23", 0}, ScreenCase{"\x06\x02", "line 1", 22},
                      ScreenCase{"\x06\x06", "line 45", 0}, ScreenCase{"5\x04", "line 6", 0},
                      ScreenCase{"5\x04\x15", "line 1", 5}, ScreenCase{"\x05", "line 2", 0},
                      ScreenCase{"\x05\x05\x19", "line 2", 1}, ScreenCase{"20z\r", "line 20", 0},
                      ScreenCase{"50z.", "line 38", 12}, ScreenCase{"1z.", "line 1", 0},
                      ScreenCase{"50z\r\x19", "line 49", 1}));

TEST(VisualMove, ZMinusPutsTheLineAtTheBottom) {
    Screen s(numberedLines(100));
    s.type("50z-");
    // Reads the row the cursor is in, because the check below accepts either of the last two text
    // rows.
    EXPECT_EQ(s.session->row(s.session->cursorRow()), "line 50");
    EXPECT_GE(s.session->cursorRow(), 22);
}

// "z" reads digits as a window size before the placement character.
TEST(VisualMove, ZTakesAWindowSizeBeforeThePlacement) {
    Screen s(numberedLines(100));
    s.type("40z5\r");
    EXPECT_EQ(s.session->row(0), "line 40");
}

TEST(VisualMove, GPastTheEndShowsTheLineCountAndRings) {
    Screen s(numberedLines(10));
    s.type("99G");
    EXPECT_TRUE(s.session->waitForText("Only 10 lines"));
    EXPECT_GE(s.session->bells(), 1);
}

TEST(VisualMove, ControlASearchesForTheWordUnderTheCursor) {
    Screen s("one two\r\nfoo ones\r\nbar one\r\n");
    s.type("\x01");
    // The search starts on "one" in row 0 and must pass over "ones" in row 1, since the pattern
    // asks for a whole word. It stops at "one" in row 2, behind "bar ".
    EXPECT_EQ(s.session->cursorRow(), 2);
    EXPECT_EQ(s.session->cursorColumn(), 4);
    EXPECT_NE(s.session->screenText().find("/\\<one\\>"), std::string::npos);
}

struct EditCase {
    const char* text;
    const char* keys;
    const char* expected;
};

// Each case starts a new editor with the cursor on the first character, so the keys include any
// move to the place of the change.
class UnderOperator : public ::testing::TestWithParam<EditCase> {};

TEST_P(UnderOperator, ChangesTheExpectedText) {
    const EditCase& c = GetParam();
    Screen s(c.text);
    s.type(c.keys);
    EXPECT_EQ(s.written(), c.expected) << c.keys << "\n" << s.session->screenText();
}

// "dfx." first removes "a x", then the dot removes " b x" and leaves " c". "fbd%" works backwards:
// the match is the "(" before the cursor, and "(b" goes. In "d/c/+1" the offset makes the range
// whole lines, "a" to "d". A sentence needs two spaces after its full stop here, so "wd)" removes
// "one.  " in the first case but leaves the text with a single space as it was. "$d0" keeps the
// character under the cursor.
INSTANTIATE_TEST_SUITE_P(
    VisualMove, UnderOperator,
    ::testing::Values(
        EditCase{"one two\r\nthree\r\n", "wdw", "one \nthree\n"}, // stays on its line
        EditCase{"one two\r\nthree\r\n", "dl", "ne two\nthree\n"},
        EditCase{"ab\r\n", "ldl", "a\n"},                         // the last character
        EditCase{"a\r\nb\r\nc\r\nd\r\ne\r\n", "d/c/+1\r", "e\n"}, // line-wise offset
        EditCase{"a x b x c\r\n", "dtx", "x b x c\n"}, EditCase{"a x b x c\r\n", "dfx.", " c\n"},
        EditCase{"a (b) c\r\n", "f(d%", "a  c\n"}, EditCase{"a (b) c\r\n", "fbd%", "a ) c\n"},
        EditCase{"p1\r\np1\r\n\r\np2\r\n", "d}", "\np2\n"},
        EditCase{"x one.  Two\r\n", "wd)", "x Two\n"},
        EditCase{"x one. Two\r\n", "wd)", "x one. Two\n"}, EditCase{"abc\r\n", "$d0", "c\n"}));

} // namespace
