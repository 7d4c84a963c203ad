// Selections and the operator menu in process: the visual loop over a real text store and the
// console grid, keys fed one at a time; and the menu's placement and remembered row.
#include "visual/selections.h"
#include "visual/operators.h"
#include "visual/visual.h"

#include "regex/search.h"
#include "screen/redraw.h"
#include "textstore_support.h"
// The screen helpers come second: their stand-ins give way to the real text store.
#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace screentest;

namespace {

struct Case {
    const char* name;
    const char* text; // the file
    LineNumber line;  // the cursor before the keys
    int column;
    const char* keys; // typed one at a time; "Q" is added (no selection may be left open)
    const char* expected;
    LineNumber expectedLine;
    int expectedColumn;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SelectionTest : public support::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        startGrid();
        resetScreenTest();
        options::state.exrefresh = 1;
        support::setString(options::state.directory, folder.c_str());
        keys::state.source = scriptedKeys;
        redrawing::resetForTests();
        messages::resetForTests();
        visual::resetForTests();
        selections::resetForTests();
        search::resetSearch();
    }
    void TearDown() override {
        host::setEditorMode(Ex);
        StoreTest::TearDown();
    }
    void start(const char* text, LineNumber line = 1, int column = 0) {
        load(text);
        host::setEditorMode(Visual);
        cursor = makePosition(line, column);
    }
    void type(const std::string& keys) {
        chunks.clear();
        for (char c : keys) chunks.push_back(std::string(1, c));
        chunks.push_back("Q");
        host::setEditorMode(Visual);
        visualLoop();
    }
};

class SelectionCases : public SelectionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SelectionCases, TextAndCursor) {
    const Case& c = GetParam();
    start(c.text, c.line, c.column);
    type(c.keys);
    EXPECT_EQ(support::textOf(), c.expected);
    EXPECT_EQ(lineOf(cursor), c.expectedLine);
    EXPECT_EQ(columnOf(cursor), c.expectedColumn);
#ifndef TAMZO_REDUCED
    EXPECT_EQ(visual::state.selectionMark, NoPosition);
#endif
}

// The backslash operator with a movement: both configurations.
const Case menuWithMovement[] = {
    {"menu_word_delete", "one two\n", 1, 0, "\\wd", "two\n", 1, 0},
    {"menu_escape", "one two\n", 1, 0, "\\w\x1b", "one two\n", 1, 0},
    {"menu_doubled_indent", "a\nb\n", 2, 0, "\\\\>", "a\n\tb\n", 2, 0},
    {"menu_enter_chooses_marker", "one two\n", 1, 0, "\\wjj\r", "one two\n", 1, 0},
    {"menu_yank_then_put_before", "ab cd\n", 1, 0, "\\wy$\\\\P", "ab ab cd\n", 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Both, SelectionCases, ::testing::ValuesIn(menuWithMovement),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef TAMZO_REDUCED
const Case selectionCases[] = {
    // The mark's character through the cursor's, in either order, also across lines.
    {"v3l_d", "abcdefgh\n", 1, 0, "v3ld", "efgh\n", 1, 0},
    {"v_backward_d", "abcdef\n", 1, 4, "vhhd", "abf\n", 1, 2},
    {"v_across_lines_d", "abc\ndef\n", 1, 1, "vjd", "af\n", 1, 1},
    {"v_toggle_off", "abc\n", 1, 0, "vvx", "bc\n", 1, 0},
    {"V_toggle_off_by_v", "abc\n", 1, 0, "Vvx", "bc\n", 1, 0},
    // Whole lines.
    {"V_j_shift_right", "a\nb\nc\n", 1, 0, "Vj>", "\ta\n\tb\nc\n", 1, 1},
    {"V_shift_left", "\t\ta\n", 1, 2, "V<", "\ta\n", 1, 1},
    {"V_y_p", "one\ntwo\n", 1, 1, "Vyp", "one\none\ntwo\n", 2, 0},
    {"V_d_empty_line", "a\n\nb\n", 2, 0, "Vd", "a\nb\n", 2, 0},
    {"v_d_empty_line_keeps_the_break", "a\n\nb\n", 2, 0, "vd", "a\n\nb\n", 2, 0},
    {"v_d_last_character", "ab\ncd\n", 1, 1, "vd", "a\ncd\n", 1, 0},
    {"V_d_last_line", "one\ntwo\n", 2, 1, "Vd", "one\n", 1, 0},
    {"v_c", "abcdef\n", 1, 0, "vlcXY\x1b", "XYcdef\n", 1, 1},
    // Keys without InSelection ring and change nothing; the selection stays.
    {"x_refused", "abc\n", 1, 0, "vxd", "bc\n", 1, 0},
    {"dot_refused", "abc\n", 1, 0, "v.d", "bc\n", 1, 0},
    {"S_refused", "abc\n", 1, 0, "vSd", "bc\n", 1, 0},
    {"count_dropped_with_refused_key", "abcdef\n", 1, 0, "v2xld", "cdef\n", 1, 0},
    {"w_extends", "ab cd ef\n", 1, 0, "vwd", "d ef\n", 1, 0},
    // An operator on a selection is not remembered for ".".
    {"not_remembered", "abcdef\n", 1, 0, "xvld.", "ef\n", 1, 0},
    // The menu on a selection.
    {"menu_delete", "abcdef\n", 1, 0, "vl\\d", "cdef\n", 1, 0},
    {"menu_paste_after", "abcd\n", 1, 0, "vly$v\\p", "abcdab\n", 1, 5},
    {"menu_paste_before", "abcd\n", 1, 0, "vly$v\\P", "abcabd\n", 1, 4},
    {"menu_paste_after_last_line", "one\ntwo\n", 1, 0, "yyjV\\p", "one\ntwo\none\n", 3, 0},
    {"menu_paste_before_lines", "one\ntwo\n", 1, 0, "yyjV\\P", "one\none\ntwo\n", 2, 0},
    {"menu_escape_ends_selection", "abc\n", 1, 0, "v\\\x1bx", "bc\n", 1, 0},
    {"menu_k_stays_on_cancel", "abc\n", 1, 0, "v\\k\rx", "bc\n", 1, 0},
    {"menu_undo_after_j_past_end", "abc\n", 1, 0, "xv\\jjjjjjjjjjjj\r", "abc\n", 1, 0},
    {"menu_zz_cancelled", "abc\n", 1, 0, "v\\Zq\x1bx", "bc\n", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Full, SelectionCases, ::testing::ValuesIn(selectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, HighlightRunsFromTheMarkToTheCursor) {
    start("abc\ndef\n", 2, 2);
    selections::toggle(cursor, 'v');
    EXPECT_EQ(visual::state.selectionMark, makePosition(2, 2));
    EXPECT_EQ(visual::state.selectionKind, 0);
    selections::show(makePosition(1, 1));
    EXPECT_EQ(redrawing::state.selectionStart, makePosition(1, 1));
    EXPECT_EQ(redrawing::state.selectionEnd, makePosition(2, 2));
    EXPECT_FALSE(redrawing::state.selectionLines);
    selections::toggle(cursor, 'V'); // ends it
    EXPECT_EQ(visual::state.selectionMark, NoPosition);
    EXPECT_EQ(redrawing::state.selectionStart, NoPosition);
    selections::toggle(cursor, 'V');
    EXPECT_EQ(visual::state.selectionKind, 1);
    EXPECT_TRUE(redrawing::state.selectionLines);
    selections::end();
}

TEST_F(SelectionTest, TextEntryActionsNeedASelection) {
    start("abc def\n");
    EXPECT_EQ(selections::actInTextEntry('y', cursor), NoPosition);
    EXPECT_EQ(support::textOf(), "abc def\n");
    // A line selection takes the whole line with its line break.
    selections::toggle(makePosition(1, 5), 'V');
    EXPECT_EQ(selections::actInTextEntry('d', makePosition(1, 2)), makePosition(1, 0));
    EXPECT_EQ(support::textOf(), "\n"); // the text keeps one empty line
    EXPECT_EQ(visual::state.selectionMark, NoPosition);
}

TEST_F(SelectionTest, TextEntryCharacterSelectionFromAfterTheLine) {
    // The typing position after the last character: the line break is the far character.
    start("ab\ncd\n");
    selections::toggle(makePosition(1, 1), 'v');
    EXPECT_EQ(selections::actInTextEntry('d', makePosition(1, 2)), makePosition(1, 1));
    EXPECT_EQ(support::textOf(), "acd\n");
}

#else
// No selections: "v" and "V" ring the bell and leave the next key its usual meaning.
const Case reducedCases[] = {
    {"v_rings", "abc\n", 1, 0, "vx", "bc\n", 1, 0},
    {"V_rings", "abc\n", 1, 0, "Vlx", "ac\n", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Reduced, SelectionCases, ::testing::ValuesIn(reducedCases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(MenuPlacement, RowsAndColumns) {
    struct {
        int cursorRow;
        bool roomBelow;
        int cursorColumn;
        int rows;
        int columns;
        int row;
        int column;
    } cases[] = {
        {0, true, 0, 25, 80, 1, 0},     // one row below, left edge
        {19, false, 5, 25, 80, 8, 0},   // no room below: 11 rows above
        {3, true, 30, 25, 80, 4, 19},   // column minus 11
        {3, true, 70, 25, 80, 4, 55},   // narrower than the column plus 14
        {3, true, 66, 25, 80, 4, 55},   // 80 < 66 + 14
        {3, true, 65, 25, 80, 4, 54},   // 80 = 65 + 14 still fits
        {-1, false, 40, 25, 80, 0, 29}, // the cursor's line is not on the screen
        {5, false, 0, 25, 80, 0, 0},    // above would start before the top
        {1, true, 0, 10, 80, 0, 0},     // a screen too small for the menu below
        {1, true, 0, 25, 20, 2, 0},     // a screen narrower than the menu
    };
    for (const auto& c : cases) {
        selections::MenuPlace p =
            selections::menuPlacement(c.cursorRow, c.roomBelow, c.cursorColumn, c.rows, c.columns);
        EXPECT_EQ(p.row, c.row) << c.cursorRow << "," << c.cursorColumn;
        EXPECT_EQ(p.column, c.column) << c.cursorRow << "," << c.cursorColumn;
    }
}

TEST(MenuPlacement, RememberedRowAfterEachChoice) {
    const int expected[selections::MenuRows] = {0, 3, 3, 3, 4, 5, 6, 7, 0, 3, 9};
    for (int row = 0; row < selections::MenuRows; row++)
        EXPECT_EQ(selections::nextMenuRow(row), expected[row]) << row;
}

TEST(MenuPlacement, ChoosingKeysAreTheSecondCharacters) {
    const char keys[] = "dypP><=!Zu";
    for (int row = 1; row < selections::MenuRows; row++) {
        EXPECT_EQ(selections::menuText[static_cast<size_t>(row)][1], keys[row - 1]) << row;
        EXPECT_EQ(std::string(selections::menuText[static_cast<size_t>(row)]).size(), 20u);
    }
}

} // namespace
