// The console and the terminal paths end to end: the real editor on a pseudo-terminal,
// driven from the keyboard, its screen read back through libvterm.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vterm.h>

namespace {

using e2e::Session;
using e2e::SessionOptions;

// Builds the options for a session that opens text.txt in ex mode. The folder stays as
// SessionOptions has it, so a test that needs the file must write it and set folder before it
// creates the Session.
SessionOptions exOn(const std::string& term, bool reduced = false) {
    SessionOptions o;
    // An empty name stands for no TERM at all, which is not the same as TERM set to an empty
    // string; hence the reset instead of an assignment.
    if (term.empty())
        o.term.reset();
    else
        o.term = term;
    o.reduced = reduced;
    o.arguments = {"-e", "text.txt"};
    return o;
}

// One terminal name and the path it must lead to. The alternate flag also decides which message
// row and which colours the test expects.
struct PathCase {
    const char* name;
    const char* term; // "" = TERM unset
    bool alternate;   // the console path uses the alternate screen
};

class BothPaths : public ::testing::TestWithParam<PathCase> {};

// Follows one session from start-up to exit. What each path must show differs at start-up; the
// printing and the restored state at the end are checked alike for both.
TEST_P(BothPaths, ExModeFromTheKeyboardAndACleanExit) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "alpha\nbeta\ngamma\n");
    SessionOptions o = exOn(GetParam().term);
    o.folder = f.path;
    Session s(o);
    s.settle();
    EXPECT_EQ(s.alternateScreen(), GetParam().alternate);
    // After start-up: the ":" prompt on the bottom row, the file's message above it on the
    // console (whose screen starts empty), at the terminal's cursor (the top) otherwise.
    EXPECT_EQ(s.cursorRow(), 24);
    EXPECT_EQ(s.row(24), ":");
    // Rows count from 0, so on this 25-row screen the prompt is on row 24 and the console's
    // message on row 23.
    int messageRow = GetParam().alternate ? 23 : 0;
    // With a start position of 0, rfind can match at column 0 and nowhere else, so this is a
    // prefix test; the rest of the message is left open.
    EXPECT_EQ(s.row(messageRow).rfind("\"text.txt\"", 0), 0u) << s.screenText();
    if (GetParam().alternate) {
        // Direct video: the normal role's colours, green on black.
        EXPECT_EQ(s.cell(23, 0).foreground, 2);
        EXPECT_EQ(s.cell(23, 0).background, 0);
    } else {
        EXPECT_EQ(s.cell(0, 0).foreground, -1); // the terminal's own colours
    }
    s.type("2p\r");
    ASSERT_TRUE(s.waitForText("beta")) << s.screenText();
    s.type("1,3p\r");
    ASSERT_TRUE(s.waitForText("gamma")) << s.screenText();
    s.settle();
    // The three printed lines stand one below the other, each from column 0.
    std::string screen = s.screenText();
    // The newlines in the pattern do the checking: beta and gamma must each begin a row directly
    // below the line before. The beta printed earlier cannot match, having no alpha above it.
    size_t a = screen.rfind("alpha\nbeta\ngamma\n");
    EXPECT_NE(a, std::string::npos) << screen;
    s.type("q\r");
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_TRUE(s.modesRestored());
    EXPECT_FALSE(s.alternateScreen());
}

INSTANTIATE_TEST_SUITE_P(Terminals, BothPaths,
                         ::testing::Values(PathCase{"console_xterm", "xterm", true},
                                           PathCase{"console_unset", "", true},
                                           PathCase{"console_pcbios", "pcbios", true},
                                           PathCase{"capabilities_ansi", "ansi", false},
                                           PathCase{"capabilities_nansi", "nansi", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown command serves to provoke a message. Its wording is not fixed here: the row above the
// cursor just has to hold something.
TEST(ConsoleStartup, MessagesAreWrittenAtTheCursorAsLines) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    Session s(o);
    s.settle();
    s.type("nosuchcommand\r");
    s.settle();
    std::string screen = s.screenText();
    // Some message about the command stands on its own line, the prompt below it.
    int row = s.cursorRow();
    EXPECT_GT(row, 0);
    EXPECT_FALSE(s.row(row - 1).empty()) << screen;
    s.type("q\r");
    EXPECT_EQ(s.waitExit().code, 0);
}

TEST(ConsoleStartup, CursorShapeAtExitIsTheStartupShape) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    Session s(o);
    s.settle();
    s.type("q\r");
    EXPECT_EQ(s.waitExit().code, 0);
    // Read after the exit, so it is the shape the editor left behind, not one it used while
    // running.
    EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK); // the terminal's default
}

TEST(ConsoleStartup, HighBytesShowAsCodePage437Glyphs) {
    e2e::TempFolder f;
    // The letter t is no hex digit, so it ends the escape before it and stays a plain character.
    // Each byte must come out as one glyph: 0x82, for example, as é, which is C3 A9 in UTF-8.
    e2e::writeFile(f.path + "/text.txt", "\xC4\xC4\xB3\x82t\xE9\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    o.environment["EXINIT"] = "set nou8"; // code page 437 text on a UTF-8 terminal
    Session s(o);
    s.settle();
    s.type("1p\r");
    ASSERT_TRUE(s.waitForText("\xE2\x94\x80\xE2\x94\x80\xE2\x94\x82\xC3\xA9t\xCE\x98"))
        << s.screenText();
    s.type("q\r");
    s.waitExit();
}

TEST(ConsoleKeys, CharacterWithoutAGlyphRingsTheBell) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    o.environment["EXINIT"] = "set nou8"; // code page 437 text on a UTF-8 terminal
    Session s(o);
    s.settle();
    // Start-up may have rung the bell already, so the test compares with a count taken just before
    // the key.
    int before = s.bells();
    s.type("\xE2\x82\xAC"); // the euro sign: code page 437 has none
    s.settle();
    // The key arrives as three bytes but must ring once: the bell belongs to the whole character,
    // not to each byte.
    EXPECT_EQ(s.bells(), before + 1);
    s.type("q\r");
    EXPECT_EQ(s.waitExit().code, 0);
}

TEST(ConsoleResize, NewSizeIsUsedAndTheScreenKept) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "alpha\nbeta\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    // Both numbers differ from the later 30 by 100, so finding the new values in the option list
    // proves that the resize reached the editor.
    o.rows = 20;
    o.columns = 60;
    Session s(o);
    s.settle();
    s.type("1p\r");
    ASSERT_TRUE(s.waitForText("alpha"));
    s.settle();
    s.resize(30, 100);
    s.settle();
    EXPECT_NE(s.screenText().find("alpha"), std::string::npos) << s.screenText();
    // The new size is the `lines` and `columns` options.
    s.type("set all\r");
    ASSERT_TRUE(s.waitForText("columns=100")) << s.screenText();
    EXPECT_NE(s.screenText().find("lines=30"), std::string::npos) << s.screenText();
    s.type("q\r");
    EXPECT_EQ(s.waitExit().code, 0);
}

// A terminal the editor must refuse, with the exit status and the message that go with the reason.
struct ExitCase {
    const char* name;
    const char* term;
    const char* termcap; // nullptr: not set
    int rows, columns;
    int status;
    const char* text; // on the screen after the exit
};

class FatalTerminal : public ::testing::TestWithParam<ExitCase> {};

// No key is sent and no file is written: the editor has to give up by itself during start-up.
TEST_P(FatalTerminal, ReportsAndExitsWithItsStatus) {
    const ExitCase& c = GetParam();
    SessionOptions o = exOn(c.term);
    o.rows = c.rows;
    o.columns = c.columns;
    // Without an entry of its own the case adds nothing to the environment, so the terminal's name
    // alone decides.
    if (c.termcap) o.environment["TERMCAP"] = c.termcap;
    Session s(o);
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, c.status);
    // On a one-row screen the newline scrolls the text away: look at what was written.
    EXPECT_NE(s.output().find(std::string(c.text) + "\r\n"), std::string::npos) << s.output();
    EXPECT_TRUE(s.modesRestored());
    EXPECT_FALSE(s.alternateScreen());
}

// Each termcap entry lacks just what its case is about: no_up has cm and ce, no_ce has up and cm.
// The too_small entry has all three, so its size of 1 by 20 is what stops it. In no_ce the name
// mine is the second of three aliases, so the lookup must try more than the first.
INSTANTIATE_TEST_SUITE_P(
    Exits, FatalTerminal,
    ::testing::Values(
        ExitCase{"unknown", "no-such-terminal", nullptr, 25, 80, 3, "Unrecognized TERM type"},
        ExitCase{"dumb", "dumb", nullptr, 25, 80, 3, "Unrecognized TERM type"},
        ExitCase{"no_up", "mine", "mine:cm=\\E[%i%d;%dH:ce=\\E[K:", 25, 80, 1,
                 "This termcap entry lacks the :up=: capability"},
        ExitCase{"no_ce", "mine", "x|mine|y:up=\\E[A:cm=\\E[%i%d;%dH:", 25, 80, 1,
                 "This termcap entry lacks the :ce=: capability"},
        ExitCase{"too_small", "tiny", "tiny:up=\\E[A:cm=\\E[%i%d;%dH:ce=\\E[K:li#1:co#20:", 1, 20,
                 2, "Screen too small"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input file holds one print command and no quit, so the session ends because the keys run
// out. That must give status 1, with the terminal put back as after a normal quit.
TEST(ConsoleExit, EndOfKeyboardInputExitsWithOneAndRestores) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    e2e::writeFile(f.path + "/keys", "1p\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    o.inputFile = f.path + "/keys";
    Session s(o);
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 1);
    EXPECT_FALSE(s.alternateScreen());
    EXPECT_TRUE(s.modesRestored());
}

TEST(ConsolePrompt, InterruptShowsPressReturnInStandout) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    Session s(o);
    s.settle();
    s.type("\x03"); // Ctrl-C: the keyboard interrupt
    ASSERT_TRUE(s.waitForText("[Press <RETURN> to continue]")) << s.screenText();
    s.settle();
    EXPECT_EQ(s.row(24), "[Press <RETURN> to continue]");
    // The standout role of the console: bright red on black.
    EXPECT_EQ(s.cell(24, 0).foreground, 9);
    EXPECT_EQ(s.cell(24, 0).background, 0);
    s.type("\r");
    s.settle();
    // The answered prompt must not be left standing directly above a new command line.
    EXPECT_EQ(s.screenText().find("[Press <RETURN> to continue]\n:"), std::string::npos);
    s.type(":q\r");
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_TRUE(s.modesRestored());
    EXPECT_FALSE(s.alternateScreen());
}

TEST(ConsoleExit, TemporaryFileFailureExitsWithNineAndRestores) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    // Both variables name the missing folder, so neither can offer the editor a usable place for
    // its temporary file.
    o.environment["TMPDIR"] = "/nonexistent-tamzo-folder";
    o.environment["TMP"] = "/nonexistent-tamzo-folder";
    Session s(o);
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 9);
    EXPECT_TRUE(s.modesRestored());
    EXPECT_FALSE(s.alternateScreen());
}

// The hang-up on the path without the alternate screen. The editor must catch the signal and exit
// by itself with the signal's number as its status; death by the signal would leave exited false.
TEST(ConsoleExit, HangupRestoresTheTerminal) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("ansi");
    o.folder = f.path;
    Session s(o);
    s.settle();
    // Shows that the editor had changed the modes before the signal; without this the check after
    // the exit could pass with nothing restored.
    EXPECT_FALSE(s.modesRestored());
    s.kill(SIGHUP);
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, SIGHUP);
    EXPECT_TRUE(s.modesRestored());
}

TEST(ConsoleExit, FatalSignalRestoresTheTerminal) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "one\n");
    SessionOptions o = exOn("xterm");
    o.folder = f.path;
    Session s(o);
    // The signal must come after start-up has switched screen and modes, or there would be nothing
    // to restore; the two checks below confirm that it has.
    s.settle();
    EXPECT_TRUE(s.alternateScreen());
    EXPECT_FALSE(s.modesRestored()); // raw mode while it runs
    s.kill(SIGTERM);
    e2e::ExitStatus st = s.waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, SIGTERM);
    EXPECT_FALSE(s.alternateScreen());
    EXPECT_TRUE(s.modesRestored());
    EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

// Runs the reduced build through start, one print command and quit, expecting the console path's
// alternate screen and restored modes.
TEST(ConsoleExit, ReducedConfigurationStartsAndExitsTheSameWay) {
    e2e::TempFolder f;
    e2e::writeFile(f.path + "/text.txt", "alpha\n");
    SessionOptions o = exOn("xterm", true);
    o.folder = f.path;
    Session s(o);
    s.settle();
    EXPECT_TRUE(s.alternateScreen());
    s.type("1p\r");
    ASSERT_TRUE(s.waitForText("alpha"));
    s.type("q\r");
    EXPECT_EQ(s.waitExit().code, 0);
    EXPECT_TRUE(s.modesRestored());
}

} // namespace
