// Selections and the operator menu end to end: "v" and "V" mark text, an operator acts on it
// at once, the backslash menu acts on the marked text or a movement's range, and control-O in
// text entry offers the same. The screen is read back (the highlight, the menu) and the file
// is checked on disk.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using e2e::withCrLf;

// Selections exist in the full configuration only; the capability path of the built-in
// "ansi" entry has no string for the visible role, so the highlight is read on the console.
const e2e::Setup fullSetups[] = {
    {"console_full", "xterm", false},
    {"capabilities_full", "ansi", false},
};

std::string numbered(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\n";
    return text;
}

class Editor : public e2e::VisualFixture {
  protected:
    Editor() : VisualFixture("tamzo-vsel") {}
    std::string file() const { return e2e::readFile(folder.path + "/text.txt"); }
    // The highlight is only read where the screen shows roles: the full console.
    bool console() const { return std::string(GetParam().term) == "xterm"; }
    bool marked(int r, int c) const {
        e2e::CellInfo a = session->cell(r, c);
        return a.background != plain.background || a.foreground != plain.foreground ||
               a.reverse != plain.reverse;
    }
    // Remembers how a cell of plain text looks.
    void notePlain(int r, int c) { plain = session->cell(r, c); }
    // The marked columns of a row from 0 to n-1, as a string of "#" and ".".
    std::string marks(int r, int n) const {
        std::string out;
        for (int c = 0; c < n; c++) out += marked(r, c) ? '#' : '.';
        return out;
    }
    // n characters of a row from column c, blanks included.
    std::string at(int r, int c, int n) const {
        std::string row = session->row(r);
        row.resize(static_cast<size_t>(c + n), ' ');
        return row.substr(static_cast<size_t>(c), static_cast<size_t>(n));
    }
    int menuRowOf(const std::string& text) const {
        for (int r = 0; r < 25; r++)
            if (session->row(r).find(text) != std::string::npos) return r;
        return -1;
    }
    // The row the "-->" marker is on, counted from the menu's first row; -1 when not shown.
    int markedMenuRow() const {
        int first = menuRowOf("ESC cancel!");
        if (first < 0) return -1;
        for (int i = 0; i < 11; i++)
            if (session->row(first + i).find("-->") != std::string::npos) return i;
        return -1;
    }
    e2e::CellInfo plain{};
};

using Selection = Editor;
using AnyConfiguration = Editor;

TEST_P(Selection, CharacterSelectionIsShownAndDeletedInclusively) {
    start("abcdefgh\nsecond\n");
    notePlain(0, 0);
    type("lvlll");
    if (console()) {
        EXPECT_EQ(marks(0, 8), ".####...");
        EXPECT_EQ(marks(1, 6), "......");
    }
    type("d");
    EXPECT_EQ(session->row(0), "afgh");
    if (console()) {
        EXPECT_EQ(marks(0, 4), "....");
    }
    EXPECT_EQ(quit(), withCrLf("afgh\nsecond\n"));
}

TEST_P(Selection, SelectionBackwardsAndAcrossLines) {
    // The mark may lie after the cursor; the range runs to the mark's character inclusive.
    start("one two\nthree four\nfive\n");
    notePlain(2, 0);
    type("jwvkb");
    if (console()) {
        EXPECT_EQ(marks(0, 7), "....###");
        EXPECT_EQ(marks(1, 10), "#######...");
    }
    type("d");
    EXPECT_EQ(session->row(0), "one our");
    EXPECT_EQ(session->row(1), "five");
    EXPECT_EQ(quit(), withCrLf("one our\nfive\n"));
}

TEST_P(Selection, LineSelectionShiftsWholeLines) {
    start("a\nb\nc\n");
    notePlain(2, 0);
    type("Vj");
    if (console()) {
        EXPECT_TRUE(marked(0, 0));
        EXPECT_TRUE(marked(1, 0));
        EXPECT_FALSE(marked(2, 0));
    }
    type(">");
    EXPECT_EQ(session->row(0), "        a");
    EXPECT_EQ(session->row(1), "        b");
    EXPECT_EQ(session->row(2), "c");
    if (console()) {
        EXPECT_FALSE(marked(0, 8));
    }
    // "<" on a line selection takes the indentation away again, only from the marked line.
    type("V<");
    EXPECT_EQ(session->row(0), "a");
    EXPECT_EQ(session->row(1), "        b");
    EXPECT_EQ(quit(), withCrLf("a\n\tb\nc\n"));
}

TEST_P(Selection, LineYankPutsWholeLineBelow) {
    start("one\ntwo\n");
    type("lVy");
    type("p");
    EXPECT_EQ(session->row(0), "one");
    EXPECT_EQ(session->row(1), "one");
    EXPECT_EQ(session->row(2), "two");
    EXPECT_EQ(quit(), withCrLf("one\none\ntwo\n"));
}

TEST_P(Selection, CharacterYankAndChange) {
    start("alpha beta\n");
    type("veyA \x1b");
    type("p");
    EXPECT_EQ(session->row(0), "alpha beta alpha");
    // "c" on a selection replaces the marked text with what is typed.
    type("0wvec");
    type("BETA\x1b");
    EXPECT_EQ(session->row(0), "alpha BETA alpha");
    EXPECT_EQ(quit(), withCrLf("alpha BETA alpha\n"));
}

TEST_P(Selection, ToggleAndRefusedKeys) {
    start("abc def\nxyz\n");
    notePlain(1, 0);
    type("vlv");
    if (console()) {
        EXPECT_EQ(marks(0, 3), "...");
    }
    // The selection is gone: "x" works again.
    type("x");
    EXPECT_EQ(session->row(0), "ac def");
    type("0v");
    int before = session->bells();
    type("x");
    type("i");
    type(".");
    type("J");
    session->settle(300);
    EXPECT_GE(session->bells(), before + 4);
    EXPECT_EQ(session->row(0), "ac def");
    EXPECT_EQ(session->row(1), "xyz");
    // Movements still work and extend the selection; "d" then takes it.
    type("w");
    if (console()) {
        EXPECT_EQ(marks(0, 6), "####..");
    }
    type("d");
    EXPECT_EQ(session->row(0), "ef");
    // The delete on a selection is not remembered for ".": "." repeats the earlier "x".
    type(".");
    EXPECT_EQ(session->row(0), "f");
    EXPECT_EQ(quit(), withCrLf("f\nxyz\n"));
}

TEST_P(Selection, SelectionSurvivesScrollingAndRepaint) {
    start(numbered(60));
    notePlain(5, 0);
    type("V\x06"); // control-F: a page forward
    type("\x0c");  // control-L: the repaint keeps the highlight
    if (console()) {
        EXPECT_TRUE(marked(0, 0)) << session->screenText();
    }
    // A page forward on a 25-row screen goes on 22 lines: lines 1-23 are marked.
    type("d");
    EXPECT_EQ(session->row(0), "line 24");
    std::string rest;
    for (int i = 24; i <= 60; i++) rest += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(quit(), withCrLf(rest));
}

TEST_P(Selection, MenuOnSelectionDeletesAndRemembersRow) {
    start("abcdef\nsecond\nthird\n");
    notePlain(2, 0);
    type("vll\\");
    // The menu opens one row below the cursor's row, marker on the first row.
    ASSERT_EQ(menuRowOf("ESC cancel!"), 1) << session->screenText();
    EXPECT_EQ(at(1, 0, 24), "-->ESC cancel!          ");
    EXPECT_EQ(at(2, 0, 24), "    d  delete (cut)     ");
    EXPECT_EQ(at(3, 0, 24), "    y  yank (copy)      ");
    EXPECT_EQ(at(11, 0, 24), "    u  undo previous    ");
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 4);
    if (console()) {
        EXPECT_TRUE(marked(2, 10));
    }
    type("d");
    EXPECT_EQ(session->row(0), "def");
    EXPECT_EQ(session->row(1), "second");
    EXPECT_EQ(menuRowOf("ESC cancel!"), -1);
    // After "delete" the next menu opens on "paste after"; choosing it puts after the range.
    type("vl\\");
    EXPECT_EQ(markedMenuRow(), 3) << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(0), "deabcf");
    EXPECT_EQ(quit(), withCrLf("deabcf\nsecond\nthird\n"));
}

TEST_P(Selection, MenuMarkerMovesAndStopsAtTheEnds) {
    start("abc\n");
    type("v\\");
    EXPECT_EQ(markedMenuRow(), 0);
    type("k");
    EXPECT_EQ(markedMenuRow(), 0);
    type("jjj");
    EXPECT_EQ(markedMenuRow(), 3);
    type("jjjjjjjjjj");
    EXPECT_EQ(markedMenuRow(), 10);
    type("q"); // any other key leaves the marker
    EXPECT_EQ(markedMenuRow(), 10);
    type("\x1b"); // Escape chooses "cancel"
    EXPECT_EQ(menuRowOf("ESC cancel!"), -1);
    EXPECT_EQ(session->row(0), "abc");
    EXPECT_EQ(session->row(1), "~");
    // The cancelled menu still ended the selection.
    type("x");
    EXPECT_EQ(session->row(0), "bc");
    EXPECT_EQ(quit(), withCrLf("bc\n"));
}

TEST_P(Selection, MenuNearTheBottomOpensAbove) {
    start(numbered(40));
    type("20G\\\\"); // doubled: the operator on the current line
    ASSERT_EQ(session->row(19), "line 20");
    EXPECT_EQ(menuRowOf("ESC cancel!"), 19 - 11) << session->screenText();
    type("\x1b");
    EXPECT_EQ(session->row(8), "line 9");
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Selection, MenuIndentUndoAndSaveAndExit) {
    start("a\nb\nc\n");
    type("Vj\\>");
    EXPECT_EQ(session->row(0), "        a");
    EXPECT_EQ(session->row(1), "        b");
    EXPECT_EQ(menuRowOf("ESC cancel!"), -1) << session->screenText();
    // The same row next time: Enter shifts again; "u" from the menu undoes it.
    type("\\\\");
    EXPECT_EQ(markedMenuRow(), 5);
    type("\r");
    EXPECT_EQ(session->row(0), "                a");
    EXPECT_EQ(session->row(1), "        b");
    type("\\\\u");
    EXPECT_EQ(session->row(0), "        a");
    // "ZZ" waits for a confirmation; Escape cancels, "Z" confirms.
    type("\\\\Z");
    type("x");
    EXPECT_EQ(menuRowOf("ESC cancel!"), 1) << session->screenText();
    EXPECT_EQ(session->row(0), "        a");
    type("\x1b");
    EXPECT_EQ(file(), withCrLf("a\nb\nc\n"));
    type("\\\\ZZ");
    e2e::ExitStatus st = session->waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(file(), withCrLf("\ta\n\tb\nc\n"));
}

TEST_P(Selection, TextEntryControlOSelection) {
    start("ab cdef\nsecond\n");
    // Typing during a selection is refused; control-O d deletes the marked text.
    type("i\x0fv\x0fw");
    int before = session->bells();
    type("Q");
    EXPECT_TRUE(session->waitForText("Can't modify text during a selection"))
        << session->screenText();
    EXPECT_GT(session->bells(), before);
    type("\x0f"
         "d");
    type("XY\x1b");
    EXPECT_EQ(session->row(0), "XYdef");
    // Control-O y without a selection.
    before = session->bells();
    type("o\x0fy");
    EXPECT_TRUE(session->waitForText("You must mark the text first")) << session->screenText();
    EXPECT_GT(session->bells(), before);
    type("\x1b");
    EXPECT_EQ(quit(), withCrLf("XYdef\n\nsecond\n"));
}

TEST_P(Selection, TextEntryLineSelectionYankAndMenu) {
    start("ab cd\ntwo\nthree\n");
    // A line selection yanked in text entry holds the whole line with its line break.
    type("A\x0fV\x0fy\x1b");
    type("jp");
    EXPECT_EQ(session->row(1), "two");
    EXPECT_EQ(session->row(2), "ab cd");
    // The backslash key after control-O opens the menu on the selection.
    type("1Gi\x0fv\x0fw\x0f\\");
    EXPECT_EQ(markedMenuRow(), 0) << session->screenText();
    type("d");
    type("\x1b");
    EXPECT_EQ(session->row(0), "d");
    EXPECT_EQ(quit(), withCrLf("d\ntwo\nab cd\nthree\n"));
}

TEST_P(AnyConfiguration, BackslashWithAMovement) {
    start("first word here\n");
    type("\\w");
    ASSERT_EQ(menuRowOf("ESC cancel!"), 1) << session->screenText();
    type("\x1b");
    EXPECT_EQ(session->row(0), "first word here");
    type("\\wd");
    EXPECT_EQ(session->row(0), "word here");
    EXPECT_EQ(quit(), withCrLf("word here\n"));
}

TEST_P(AnyConfiguration, SelectionKeysByConfiguration) {
    start("abc\n");
    int before = session->bells();
    type("v");
    type("V");
    session->settle(300);
    if (GetParam().reduced) {
        EXPECT_GE(session->bells(), before + 2);
        // No selection started: "x" deletes as usual.
        type("x");
        EXPECT_EQ(session->row(0), "bc");
        EXPECT_EQ(quit(), withCrLf("bc\n"));
    } else {
        // "v" started a selection and "V" ended it: neither rang.
        EXPECT_EQ(session->bells(), before);
        type("x");
        EXPECT_EQ(session->row(0), "bc");
        EXPECT_EQ(quit(), withCrLf("bc\n"));
    }
}

TEST_P(Selection, EscapeEndsASelectionLeavingTextAndCursor) {
    start("abcdefgh\nsecond\nthird\n");
    notePlain(2, 0);
    int bells = session->bells();
    type("lvll");
    type("\x1b");
    if (console()) {
        EXPECT_EQ(marks(0, 8), "........");
    }
    EXPECT_EQ(session->row(0), "abcdefgh");
    EXPECT_EQ(session->cursorRow(), 0);
    EXPECT_EQ(session->cursorColumn(), 3);
    EXPECT_EQ(session->bells(), bells);
    // The keys are commands again: "x" deletes one character, not the selection.
    type("x");
    EXPECT_EQ(session->row(0), "abcefgh");
    // A line selection, an operator's count typed in it: Escape drops them all.
    type("Vj2\x1b");
    if (console()) {
        EXPECT_EQ(marks(1, 6), "......");
    }
    EXPECT_EQ(session->cursorRow(), 1);
    type("dd");
    EXPECT_EQ(quit(), withCrLf("abcefgh\nthird\n"));
}

TEST_P(Selection, EscapeEndsASelectionInTextEntryAndTypingGoesOn) {
    start("abcdefgh\n");
    notePlain(0, 7);
    type("ll");
    type("i\x0fv\x0fl\x0fl");
    if (console()) {
        EXPECT_EQ(marks(0, 8), "..###...");
    }
    // The first Escape ends the selection only; typing then goes in; the second ends the entry.
    type("\x1b");
    if (console()) {
        EXPECT_EQ(marks(0, 8), "........");
    }
    type("XY\x1b");
    EXPECT_EQ(quit(), withCrLf("abcdXYefgh\n"));
}

INSTANTIATE_TEST_SUITE_P(Paths, Selection, ::testing::ValuesIn(fullSetups),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Paths, AnyConfiguration, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
