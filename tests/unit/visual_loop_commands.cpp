// The visual loop with its operators and editing commands, in process: a real text store, the
// console grid, and keys fed one at a time. Each case starts on a loaded file with the cursor
// at a given place, types keys, leaves with "Q" and compares the text and the cursor.
#include "visual/operators.h"
#include "visual/visual.h"

#include "regex/search.h"
#include "screen/redraw.h"
#include "textstore_support.h"
// The screen helpers come second: their stand-ins give way to the real text store.
#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screentest;

namespace {

// The bottom row as it stood each time the loop waited for a key.
std::vector<std::string> bottomRows;

// Installed as the key source, so it runs at every wait of the loop. It samples the bottom row
// before handing over the next key, which catches what the previous command left there before a
// later command can overwrite it. What the last tested key shows is caught when the loop asks for
// the closing "Q".
int recordingKeys(char* buffer, int room, int timeoutTenths) {
    bottomRows.push_back(rowText(screenRows() - 1));
    // Setting VTRACE in the environment traces each read to standard error; the keys and the
    // recorded rows stay the same.
    if (getenv("VTRACE"))
        fprintf(stderr, "read: next=%s mode=%d\n",
                chunks.empty() ? "<end>" : chunks.front().c_str(), EditorMode);
    return scriptedKeys(buffer, room, timeoutTenths);
}

struct Case {
    const char* name;
    const char* text; // the file
    LineNumber line;  // the cursor before the keys
    int column;
    // The keys are a C string, so a NUL key cannot be given here. A hex escape takes in every hex
    // digit after it: "\x1bx" is Escape and then x, but "\x1bd" would be read as one number, so
    // such a key needs a split literal.
    const char* keys; // typed one at a time; "Q" is added
    const char* expected;
    LineNumber expectedLine;
    int expectedColumn;
};

// GoogleTest finds this by argument lookup, which needs it in the namespace of Case. Without it a
// failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Joins the store fixture to the console grid and the scripted keys. A test calls start() once and
// then type() as often as it likes: text, cursor, cut buffers and recorded rows carry over from
// one type() to the next, and only SetUp clears them.
class VisualTest : public support::StoreTest {
  protected:
    // The base goes first because it makes the folder that the directory option names below.
    void SetUp() override {
        StoreTest::SetUp();
        startGrid();
        resetScreenTest();
        // The base has set this option and the directory already; they are set again after the
        // grid and screen resets so that the tests run with these values whatever those calls
        // leave.
        options::state.exrefresh = 1;
        support::setString(options::state.directory, folder.c_str());
        // The report tests count on this threshold: four deleted lines stay silent, five are
        // reported.
        options::state.report.value = 5;
        // Without this source no row would be recorded and shown() would find nothing.
        keys::state.source = recordingKeys;
        redrawing::resetForTests();
        messages::resetForTests();
        visual::resetForTests();
        search::resetSearch();
        // The rows live outside the fixture and outlast a test, so a message from an earlier test
        // would otherwise still be found.
        bottomRows.clear();
    }
    // Ex mode comes back before the base resets the store, because the base captures messages from
    // standard output, where ex mode prints them. A test that calls start() without type() is
    // still in visual mode at this point.
    void TearDown() override {
        host::setEditorMode(Ex);
        StoreTest::TearDown();
    }
    // Loads the text, puts the cursor there and runs the loop over the keys.
    void start(const char* text, LineNumber line = 1, int column = 0) {
        // Loaded before the switch to visual mode, since load() collects its messages from
        // standard output as ex mode writes them. The messages are dropped here.
        load(text);
        host::setEditorMode(Visual);
        // Set after the load, so that the place asked for wins over wherever the load left the
        // cursor.
        cursor = makePosition(line, column);
    }
    // Replaces whatever is left of an earlier script, then runs the loop until "Q" ends it. An
    // empty string is valid and feeds "Q" alone.
    void type(const std::string& keys) {
        chunks.clear();
        // One chunk for each key, so an Escape and the key after it are separate entries in the
        // script.
        for (char c : keys) chunks.push_back(std::string(1, c));
        chunks.push_back("Q");
        // Needed on a second call in the same test, because the "Q" of the first one left the
        // editor in ex mode.
        host::setEditorMode(Visual);
        visualLoop();
    }
    // Searches every row recorded since SetUp, across all type() calls. A check that a text was
    // not shown must therefore come before the command that does show it.
    bool shown(const std::string& text) const {
        for (const auto& row : bottomRows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
};

// Takes the fixture from VisualTest and the table row from GoogleTest, so each row runs on a fresh
// folder and a reset store.
class VisualCases : public VisualTest, public ::testing::WithParamInterface<Case> {};

TEST_P(VisualCases, TextAndCursor) {
    const Case& c = GetParam();
    start(c.text, c.line, c.column);
    type(c.keys);
    // The three checks are EXPECTs, so a wrong text still lets the cursor be compared and one run
    // shows the whole difference.
    EXPECT_EQ(support::textOf(), c.expected);
    EXPECT_EQ(lineOf(cursor), c.expectedLine);
    EXPECT_EQ(columnOf(cursor), c.expectedColumn);
}

// Where a key is refused or cancelled, an "x" often follows to prove that the loop took the next
// key as a new command: "gx" on "abc" leaves "bc". In "Zx" the text stays "abc", because the x is
// used up as the second key of Z. Repeats are proved by their sum: "x3.." on "abcdefgh" deletes
// one, three and one character and leaves "fgh". In "Dj." the first line loses everything from
// column 3, and the dot cuts the second line from column 2, leaving "xy" with the cursor on column
// 1.
const Case cases[] = {
    // Doubled operators, counts before and after the operator.
    {"dd", "one\ntwo\nthree\nfour\n", 2, 1, "dd", "one\nthree\nfour\n", 2, 0},
    {"count_dd", "one\ntwo\nthree\nfour\n", 1, 0, "3dd", "four\n", 1, 0},
    {"d_count_d", "one\ntwo\nthree\nfour\n", 1, 0, "d3d", "four\n", 1, 0},
    {"dd_last_line", "one\ntwo\n", 2, 0, "dd", "one\n", 1, 0},
    {"yy_p", "one\ntwo\n", 1, 2, "yyp", "one\none\ntwo\n", 2, 0},
    {"yy_P_count", "one\ntwo\n", 1, 0, "2yyP", "one\ntwo\none\ntwo\n", 1, 0},
    {"yy_count_past_end_fails", "one\ntwo\n", 2, 0, "2yyP", "one\ntwo\n", 2, 0},
    // Character ranges.
    {"dw", "one two three\n", 1, 4, "dw", "one three\n", 1, 4},
    {"dw_last_word", "one two\nthree\n", 1, 4, "dw", "one \nthree\n", 1, 3},
    {"d3w", "a b c d e\n", 1, 0, "d3w", "d e\n", 1, 0},
    {"d_dollar", "abc def\n", 1, 3, "d$", "abc\n", 1, 2},
    {"D", "abc def\nxyz uvw\n", 1, 3, "D", "abc\nxyz uvw\n", 1, 2},
    {"D_dot", "abc def\nxyz uvw\n", 1, 3, "Dj.", "abc\nxy\n", 2, 1},
    {"df", "axbxcxd\n", 1, 0, "dfx", "bxcxd\n", 1, 0},
    {"df_dot", "axbxcxd\n", 1, 0, "dfx.", "cxd\n", 1, 0},
    {"df_missing", "abc\n", 1, 0, "dfz", "abc\n", 1, 0},
    {"dh_backward", "abcdef\n", 1, 4, "d2h", "abef\n", 1, 2},
    {"d_left_at_start_fails", "abc\n", 1, 0, "dh", "abc\n", 1, 0},
    // The pull-back: a sentence movement stops at the end of the line, not at the next
    // line's indentation.
    {"d_sentence_pull_back", "One.  Two three.\n    Next.\n", 1, 6, "d)", "One.  \n    Next.\n", 1,
     5},
    // Lines through a line movement and a mark.
    {"dj", "a\nb\nc\nd\n", 2, 0, "dj", "a\nd\n", 2, 0},
    {"dk_first_line_fails", "a\nb\n", 1, 0, "dk", "a\nb\n", 1, 0},
    {"dG", "a\nb\nc\n", 2, 0, "dG", "a\n", 1, 0},
    {"mark_d_quote", "a\nb\nc\nd\n", 1, 0, "majjd'a", "d\n", 1, 0},
    {"mark_upper_refused", "a\nb\n", 1, 0, "mAjd'A", "a\nb\n", 2, 0},
    // Counts and "0".
    {"count_10_x", "abcdefghijkl\n", 1, 0, "10x", "kl\n", 1, 0},
    {"zero_alone", "abc def\n", 1, 4, "0x", "bc def\n", 1, 0},
    // x and X.
    {"x", "abc\n", 1, 1, "x", "ac\n", 1, 1},
    {"x_count_cut_to_line", "abcde\n", 1, 3, "3x", "abc\n", 1, 2},
    {"x_empty_line_fails", "\nabc\n", 1, 0, "x", "\nabc\n", 1, 0},
    {"x_dot_count", "abcdefgh\n", 1, 0, "x3..", "fgh\n", 1, 0},
    {"X", "abcde\n", 1, 3, "2X", "ade\n", 1, 1},
    {"X_too_near_start", "abcde\n", 1, 1, "2X", "abcde\n", 1, 1},
    {"xp_swaps", "ab\n", 1, 0, "xp", "ba\n", 1, 1},
    // r.
    {"r", "abcd\n", 1, 1, "rx", "axcd\n", 1, 1},
    {"r_count", "abcd\n", 1, 1, "3rz", "azzz\n", 1, 3},
    {"r_count_too_large_fails", "abcd\n", 1, 1, "5rz", "abcd\n", 1, 1},
    {"r_return_splits", "ab cd\n", 1, 2, "r\r", "ab\ncd\n", 2, 0},
    {"r_escape_cancels", "abcd\n", 1, 1, "r\x1bx", "acd\n", 1, 1},
    {"r_dot", "abcd\n", 1, 0, "rxl.", "xxcd\n", 1, 1},
    // ~.
    {"tilde", "aBc1\n", 1, 0, "4~", "AbC1\n", 1, 3},
    {"tilde_walks", "abc\n", 1, 0, "~~", "ABc\n", 1, 2},
    {"tilde_count_past_end", "abc\n", 1, 1, "10~", "aBC\n", 1, 2},
    // J.
    {"J", "a\nb\nc\nd\n", 1, 0, "J", "a b\nc\nd\n", 1, 1},
    {"J_count", "a\nb\nc\nd\ne\n", 1, 0, "3J", "a b c d\ne\n", 1, 1},
    {"J_whole_text", "a\nb\n", 1, 0, "J", "a b\n", 1, 1},
    {"J_last_line_fails", "a\nb\n", 2, 0, "J", "a\nb\n", 2, 0},
    // Puts.
    {"yw_P", "one two\n", 1, 4, "ywP", "one twotwo\n", 1, 6},
    {"dd_p", "a\nb\nc\n", 1, 0, "ddp", "b\na\nc\n", 2, 0},
    {"p_empty_buffer_fails", "abc\n", 1, 0, "p", "abc\n", 1, 0},
    {"p_puts_first_non_blank", "a\n  b\n", 2, 0, "yykP", "  b\na\n  b\n", 1, 2},
    // Named cut buffers.
    {"named_buffer", "one\ntwo\n", 1, 0, "\"ayyj\"ap", "one\ntwo\none\n", 3, 0},
    {"named_buffer_after_operator", "one\ntwo\n", 1, 0, "d\"ad\"aP", "one\ntwo\n", 1, 0},
    // u and U.
    {"u", "a\nb\n", 1, 0, "ddu", "a\nb\n", 1, 0},
    {"U", "abcdef\nxyz\n", 1, 0, "xxxU", "abcdef\nxyz\n", 1, 0},
    {"U_other_line_fails", "abcdef\nxyz\n", 1, 0, "xjkU", "bcdef\nxyz\n", 1, 0},
    {"U_twice", "abc\n", 1, 0, "xUU", "abc\n", 1, 0},
    // #.
    {"number_plus", "n 41 x\n", 1, 3, "#+", "n 42 x\n", 1, 2},
    {"number_hash", "41\n", 1, 0, "##", "42\n", 1, 0},
    {"number_minus_count", "10\n", 1, 0, "5#-", "5\n", 1, 0},
    {"number_set", "123\n", 1, 1, "7#=", "7\n", 1, 0},
    {"number_other_key_fails", "10\n", 1, 0, "#x", "10\n", 1, 0},
    {"number_dot", "10\n", 1, 0, "#+.", "12\n", 1, 0},
    {"number_overflow_fails", "9223372036854775807\n", 1, 0, "#+", "9223372036854775807\n", 1, 0},
    {"number_not_a_word", "a + b\n", 1, 2, "#+", "a + b\n", 1, 2},
    // Shifts and "&".
    {"shift_right", "a\nb\n", 1, 0, ">>", "\ta\nb\n", 1, 1},
    {"shift_right_count", "a\nb\nc\n", 1, 0, "2>>", "\ta\n\tb\nc\n", 1, 1},
    {"shift_right_spaces", "a\nb\n", 1, 0, ":set noat sw=4\r>>", "    a\nb\n", 1, 4},
    {"shift_left_motion", "        a\n        b\n", 1, 0, "<j", "a\nb\n", 1, 0},
    {"ampersand_repeats_substitution", "aa\naa\naa\n", 1, 0, ":s/a/b/\rj&", "ba\nba\naa\n", 2, 0},
    {"ampersand_count", "aa\naa\naa\n", 1, 0, ":s/a/b/\rj2&", "ba\nba\nba\n", 3, 0},
    // Y acts at once and is not remembered for ".".
    {"Y_p", "a\nb\n", 1, 0, "Yp", "a\na\nb\n", 2, 0},
    {"Y_not_remembered", "abc\nd\n", 1, 0, "xYj.", "bc\n\n", 2, 0},
    // The change operators through text entry: S and C act at once, "." repeats them.
    {"S_dot", "ab\ncd\n", 1, 1, "Sxy\x1bj.", "xy\nxy\n", 2, 1},
    {"cc", "ab\ncd\n", 1, 0, "ccx\x1b", "x\ncd\n", 1, 0},
    {"C_empty_line", "\nabc\n", 1, 0, "Cz\x1b", "z\nabc\n", 1, 0},
    {"C", "abc def\n", 1, 4, "Cxy\x1b", "abc xy\n", 1, 5},
    {"cw", "one two\n", 1, 0, "cwxx\x1b", "xx two\n", 1, 1},
    // "." after an operator with a search asks for the pattern again.
    {"d_search_dot", "aXbXc\n", 1, 0, "d/X\r.c\r", "c\n", 1, 0},
    // A count with more digits than it holds stays at its largest value.
    {"huge_count_x", "abc\nd\n", 1, 0, "99999999999999x", "\nd\n", 1, 0},
    {"huge_count_J", "a\nb\nc\n", 1, 0, "99999999999J", "a b c\n", 1, 1},
    // Filters: the lines go through the typed command; a cancelled command changes nothing.
    {"filter_sort", "b\na\nc\n", 1, 0, "2!!sort\rx", "\nb\nc\n", 1, 0},
    {"filter_cancelled", "b\na\n", 1, 0, "!!\x1bx", "\na\n", 1, 0},
    // Failed and refused keys.
    {"operator_then_non_motion", "abc\n", 1, 0, "dxx", "bc\n", 1, 0},
    {"high_key_ignored", "abc\n", 1, 0, "\xc3x", "bc\n", 1, 0},
    {"unbound_key", "abc\n", 1, 0, "gx", "bc\n", 1, 0},
    {"Z_other_key", "abc\n", 1, 0, "Zx", "abc\n", 1, 0},
};

// The case name becomes the end of the test name, as in Keys/VisualCases.TextAndCursor/dd.
// GoogleTest demands that these names be unique within the suite and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, VisualCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten lines: "4dd" removes 1 to 4, below the threshold of 5, and "5dd" removes 5 to 9, which
// reaches it and leaves "10". The silent case has to run first because the recorded rows pile up.
TEST_F(VisualTest, ReportFromTheReportOption) {
    start("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    type("4dd");
    EXPECT_FALSE(shown("lines deleted"));
    type("5dd");
    EXPECT_TRUE(shown("5 lines deleted"));
    EXPECT_EQ(support::textOf(), "10\n");
}

TEST_F(VisualTest, ReportOfYankedLines) {
    options::state.report.value = 2;
    start("1\n2\n3\n");
    type("3yy");
    EXPECT_TRUE(shown("3 lines yanked"));
    // The count is back at zero after the report, so these three lines are not carried into the
    // report of a later command.
    EXPECT_EQ(textstore::lines.reportCount, 0);
}

// The message is seen in the row recorded while the loop waits for "Q". That the refused mark
// changes no text is covered by mark_upper_refused in the table.
TEST_F(VisualTest, MarkNameMessageWithoutBell) {
    start("abc\n");
    type("mA");
    EXPECT_TRUE(shown("Marks must be from a to z"));
}

TEST_F(VisualTest, DotMemoryOfAnOperatorAndItsMovement) {
    start("a b c d e f\n");
    type("2dw");
    // The remembered key is that of the movement; the operator is kept beside it, and the count
    // typed before the operator is kept as the count of the whole command.
    EXPECT_EQ(visual::loop.dot.key, 'w');
    EXPECT_EQ(visual::loop.dot.pendingOperator, 'd');
    EXPECT_EQ(visual::loop.dot.count, 2);
    EXPECT_EQ(support::textOf(), "c d e f\n");
}

TEST_F(VisualTest, DotWithCountKeepsTheRememberedCount) {
    start("abcdefghij\n");
    visual::state.desiredColumn = 0;
    chunks.clear();
    for (char c : std::string("2x3.")) chunks.push_back(std::string(1, c));
    // The remembered count stays 2: the next "." deletes two.
    chunks.push_back(".");
    chunks.push_back("Q");
    host::setEditorMode(Visual);
    visualLoop();
    // Traced: "2x" leaves "cdefghij", "3." leaves "fghij" and the last "." leaves "hij". Had the 3
    // replaced the remembered count, only "ij" would be left.
    EXPECT_EQ(support::textOf(), "hij\n");
}

TEST_F(VisualTest, AtExecutesACutBuffer) {
    start("x\nabcd\n");
    type("\"ayl"); // buffer a holds "x"
    // Moved by hand between two runs of the loop; buffer a survives because type() resets only the
    // key script. The "x" it holds is then run as a command and deletes the "a" of "abcd".
    cursor = makePosition(2, 0);
    type("@a");
    EXPECT_EQ(support::textOf(), "x\nbcd\n");
}

TEST_F(VisualTest, AtWithAnEmptyBufferChangesNothing) {
    start("abcd\n");
    type("@b");
    EXPECT_EQ(support::textOf(), "abcd\n");
}

// The buffer holds 60 lines of 51 bytes, 3060 bytes in all. Its characters are all "x", so running
// even a part of it would delete something and show up in the text.
TEST_F(VisualTest, AtWithAnOverlongBufferChangesNothing) {
    std::string text;
    for (int i = 0; i < 60; i++) text += std::string(50, 'x') + "\n";
    start(text.c_str());
    type("\"a60yy@a");
    EXPECT_EQ(support::textOf(), text);
}

// The word under the cursor is taken whole, however long: no part of it is left behind.
TEST_F(VisualTest, KeywordWordIsTakenWhole) {
    std::string digits(300, '1');
    start((digits + " 2\n").c_str());
    // Without a count "#=" sets the number to 1. If only the front of the 300 digits were taken,
    // the rest would remain after that 1. The value is far past 64 bits, which does not matter
    // here because it is replaced and not added to.
    type("#=");
    EXPECT_EQ(support::textOf(), "1 2\n");
}

TEST_F(VisualTest, ColonRunsAnExCommand) {
    start("one\ntwo\nthree\n");
    type(":2d\r");
    EXPECT_EQ(support::textOf(), "one\nthree\n");
}

TEST_F(VisualTest, ColonCancelledStaysVisual) {
    start("one\ntwo\n");
    type(":2d\x1bx");
    EXPECT_EQ(support::textOf(), "ne\ntwo\n");
}

TEST_F(VisualTest, QLeavesForExMode) {
    start("abc\n");
    type("");
    EXPECT_EQ(EditorMode, Ex);
}

TEST_F(VisualTest, ControlGShowsTheFileStatus) {
    start("a\nb\n");
    type("j\x07");
    EXPECT_TRUE(shown("line 2"));
}

TEST_F(VisualTest, ControlCaretWithoutAlternate) {
    start("a\n");
    type("\x1e");
    EXPECT_TRUE(shown("No previous file"));
}

// The first keys go in as text with no insert command before them. Taken as a command, the "x"
// would have deleted the "a". The Escape ends the entry, so that the added "Q" is a command again.
TEST_F(VisualTest, InputmodeStartsTextEntry) {
    options::state.inputmode = 1;
    start("abc\n");
    type("xy\x1b");
    EXPECT_EQ(support::textOf(), "xyabc\n");
}

// The line is saved as it was before its first change, without its line feed, and stays saved when
// "Q" leaves the loop. Moving to another line drops it; 0 means none, as lines count from 1. The
// table's U_other_line_fails shows the effect: coming back to the line does not bring it back.
TEST_F(VisualTest, ULineIsForgottenAwayFromItsLine) {
    start("abc\ndef\n");
    type("x");
    EXPECT_EQ(visual::state.uLine, 1);
    EXPECT_STREQ(visual::state.uLineText.data(), "abc");
    type("j");
    EXPECT_EQ(visual::state.uLine, 0);
}

// moveCursor: line clamping, end of line, KeepColumn through tabs and control characters.
struct MoveCase {
    const char* name;
    // The screen column wanted before the move. It differs from the offset in the line once a tab
    // or a control character comes first.
    int desiredColumn;
    Position destination;
    uint16_t flags;
    Position expected;
    // Without KeepColumn this is worked out anew from the place reached; with it the old wish
    // stays, even where the line is too short to meet it.
    int expectedDesired;
};

class MoveCursor : public VisualTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCursor, Destination) {
    // One line for each concern: plain text, a leading tab (columns 0 to 7), a control character
    // shown two columns wide, and two spaces of indentation.
    start("abc\n\tx\n\x01yz\n  lead\n");
    const MoveCase& c = GetParam();
    visual::state.desiredColumn = c.desiredColumn;
    EXPECT_EQ(moveCursor(makePosition(1, 0), c.destination, c.flags), c.expected);
    EXPECT_EQ(visual::state.desiredColumn, c.expectedDesired);
}

// A tab counts with its last column: the cursor on it gives 7, and the "x" after it 8. Going the
// other way, wanted column 5 falls inside the tab, offset 0, and 8 falls on offset 1.
// EndOfLineColumn and an offset of 9 both land on the last character of "abc", but only the first
// makes later moves stick to line ends; the other leaves the plain column 2.
const MoveCase moveCases[] = {
    {"beyond_last_line", 0, makePosition(9, 3), 0, makePosition(4, 0), 0},
    {"below_line_one", 0, makePosition(0, 3), 0, makePosition(1, 0), 0},
    {"end_of_line", 0, makePosition(1, EndOfLineColumn), 0, makePosition(1, 2), DesiredColumnEnd},
    {"clamped_offset", 0, makePosition(1, 9), 0, makePosition(1, 2), 2},
    {"tab_column", 0, makePosition(2, 1), 0, makePosition(2, 1), 8},
    {"keep_inside_tab", 5, makePosition(2, 0), KeepColumn, makePosition(2, 0), 5},
    {"keep_after_tab", 8, makePosition(2, 0), KeepColumn, makePosition(2, 1), 8},
    {"keep_past_end", 40, makePosition(1, 0), KeepColumn, makePosition(1, 2), 40},
    {"keep_end", DesiredColumnEnd, makePosition(2, 0), KeepColumn, makePosition(2, 1),
     DesiredColumnEnd},
    {"keep_control_char", 2, makePosition(3, 0), KeepColumn, makePosition(3, 1), 2},
    {"front_of_line", 0, makePosition(4, 0), FrontOfLine, makePosition(4, 2), 2},
    {"context_mark", 0, makePosition(2, 0), SetContextMark, makePosition(2, 0), 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, MoveCursor, ::testing::ValuesIn(moveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisualTest, MoveCursorSetsTheContextMark) {
    start("a\nb\n");
    moveCursor(makePosition(1, 0), makePosition(2, 0), SetContextMark);
    // The mark holds the place the cursor came from, not the one it went to.
    EXPECT_EQ(textstore::lines.marks[PreviousContextMark], makePosition(1, 0));
}

// The key table: every row in the place of its key, with the kind the loop calls it by.
TEST(KeyTable, RowsSitAtTheirKeys) {
    EXPECT_EQ(visual::keyTable['d'].handler.op, deleteOperator);
    EXPECT_EQ(visual::keyTable['D'].handler.op, deleteOperator);
    // The low four bits of the argument tell its kind, so the mask leaves out whatever the higher
    // bits carry. "d" and "D" share one handler, and the argument is what sets them apart.
    EXPECT_EQ(visual::keyTable['D'].argument & 0x0f, ArgToEndOfLine);
    EXPECT_EQ(visual::keyTable['y'].handler.op, yankOperator);
    EXPECT_EQ(visual::keyTable['Y'].handler.op, yankOperator);
    EXPECT_EQ(visual::keyTable['x'].handler.cursor, deleteCharacters);
    EXPECT_EQ(visual::keyTable[':'].handler.textLine, runExLine);
    EXPECT_EQ(visual::keyTable['#'].handler.keyword, changeNumber);
    // Zero has a kind apart from the other digits because it is a movement when it stands alone
    // and a digit once a count has begun, as in "0x" and "10x".
    EXPECT_EQ(visual::keyTable['0'].argument & 0x0f, ArgZero);
    for (int k = '1'; k <= '9'; k++)
        EXPECT_EQ(visual::keyTable[static_cast<size_t>(k)].argument & 0x0f, ArgDigit);
    EXPECT_EQ(visual::keyTable['.'].handler.none, nullptr);
    EXPECT_EQ(visual::keyTable[0x14].handler.cursor, popTagPlace);   // ^T
    EXPECT_EQ(visual::keyTable[26].handler.none, suspendCommand); // ^Z
    // The element type is spelled out because the list mixes numbers and character literals, from
    // which the compiler could not deduce one type.
    for (int k : std::initializer_list<int>{0, 3, 9, 11, 15, 17, 19, 22, 23, 27, 28, 31, 'g',
                                            'q', 127}) {
        EXPECT_EQ(visual::keyTable[static_cast<size_t>(k)].handler.none, nullptr) << k;
        EXPECT_EQ(visual::keyTable[static_cast<size_t>(k)].argument, 0) << k;
    }
    for (const auto& row : visual::keyTable) EXPECT_EQ(row.zero, 0);
    // Every row that does something says what, for the manual page; a bell row says nothing.
    for (int k = 0; k < visual::KeyTableSize; k++) {
        const VisualKeyEntry& row = visual::keyTable[static_cast<size_t>(k)];
        // A missing handler alone does not make a bell row. The row for "." has none, as checked
        // above, so its argument alone decides whether it counts as acting.
        bool acts = row.argument != 0 || row.handler.none != nullptr;
        EXPECT_EQ(acts, row.description != nullptr) << k;
    }
}

TEST(KeyTable, FollowingCharacterContexts) {
    EXPECT_EQ(visual::rowContext(visual::keyTable['r']), KeyReplaceOne);
    EXPECT_EQ(visual::rowContext(visual::keyTable['"']), KeyCutBufferName);
    EXPECT_EQ(visual::rowContext(visual::keyTable['@']), KeyCutBufferName);
    EXPECT_EQ(visual::rowContext(visual::keyTable['m']), KeyMarkName);
    EXPECT_EQ(visual::rowContext(visual::keyTable['`']), KeyMarkName);
    EXPECT_EQ(visual::rowContext(visual::keyTable['f']), KeyFindTarget);
    // Zero means that the following character has no context of its own, not that the key stands
    // alone: the table's "Zx" case shows Z using up a second key.
    EXPECT_EQ(visual::rowContext(visual::keyTable['Z']), 0);
    EXPECT_EQ(visual::rowContext(visual::keyTable['z']), 0);
}

TEST(KeyTable, SelectionRowsByConfiguration) {
#ifndef TAMZO_REDUCED
    EXPECT_NE(visual::keyTable['v'].handler.cursor, nullptr);
    // Compared whole and not bit by bit, so an extra flag fails the test as well as a lost one.
    EXPECT_EQ(visual::keyTable['V'].flags, Inclusive | LineMode | InSelection);
    EXPECT_EQ(visual::keyTable['j'].flags,
              Motion | Inclusive | LineMode | KeepColumn | InSelection);
#else
    // In the reduced build the rows for "v" and "V" lose their action, and "j" keeps every flag
    // except InSelection.
    EXPECT_EQ(visual::keyTable['v'].handler.cursor, nullptr);
    EXPECT_EQ(visual::keyTable['V'].argument, 0);
    EXPECT_EQ(visual::keyTable['j'].flags, Motion | Inclusive | LineMode | KeepColumn);
#endif
}

// The keyword program's command line: the word quoted for the shell, cut to 130 bytes.
TEST(KeywordCommand, QuotedAndBounded) {
    char out[KeywordCommandSize];
    ASSERT_TRUE(buildKeywordCommand("ref", "word", out, sizeof out));
    EXPECT_STREQ(out, "ref 'word'");
    std::string longWord(125, 'w');
    // "ref '" is 5 bytes, the word 125 and the closing quote 1, so with the NUL it needs 132. A
    // command that does not fit is refused whole: the result is false and the buffer is left
    // empty, so no half-quoted command can be run by mistake.
    EXPECT_FALSE(buildKeywordCommand("ref", longWord.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
    std::string fits(KeywordCommandSize - 1 - 6, 'w'); // "ref '" + word + "'" + NUL
    EXPECT_TRUE(buildKeywordCommand("ref", fits.c_str(), out, sizeof out));
    // The longest word that fits fills the buffer exactly, with the NUL in its last byte; this
    // pins the limit against being off by one.
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(KeywordCommandSize - 1));
}

} // namespace
