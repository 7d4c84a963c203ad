// The redraw on the direct-video path: the window over the text, "~" past the end, jumps and
// one-row scrolls, sideways scrolling, line numbers, list, hideformat, charattr, the window
// region, row moves for inserted and deleted lines, and the changed-range bookkeeping.
#include "screen/redraw.h"

#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace screentest;

namespace {

class Redraw : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
        host::setEditorMode(Visual);
        redrawing::resetForTests();
        textstore::blocks.changeCounter = 1;
        setLines(0);
    }
    // Lines "line 1" ... "line n".
    void setLines(int n) {
        testLines.clear();
        for (int i = 1; i <= n; i++) testLines.push_back("line " + std::to_string(i));
        textstore::blocks.lineCount = n;
    }
    void setText(std::vector<std::string> lines) {
        testLines = std::move(lines);
        textstore::blocks.lineCount = static_cast<LineNumber>(testLines.size());
    }
    // A complete repaint with the cursor at the line and offset.
    void repaint(LineNumber line, int column = 0, bool input = false) {
        redraw(NoPosition);
        redraw(makePosition(line, column), input);
    }
};

TEST_F(Redraw, ShortFileShowsTildesAndLeavesTheStatusRow) {
    setLines(3);
    // Text is put on row 24 beforehand so that the empty row expected below shows it was cleared,
    // and that neither a tilde nor a text line is drawn there.
    console::moveTo(24, 0);
    putString("old message");
    repaint(1);
    EXPECT_EQ(rowText(0), "line 1");
    EXPECT_EQ(rowText(2), "line 3");
    for (int row = 3; row <= 23; row++) EXPECT_EQ(rowText(row), "~") << row;
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(console::cursorRow(), 0);
    EXPECT_EQ(console::cursorColumn(), 0);
}

TEST_F(Redraw, JumpCentresTheCursorLine) {
    setLines(300);
    repaint(1);
    redraw(makePosition(101, 0));
    // 25 / 2 is 12, so the top line is 101 - 12 - 1 = 88 and the cursor line lands on row 13. Row
    // 23 then holds 88 + 23 = 111.
    EXPECT_EQ(redrawing::state.topLine, 101 - 25 / 2 - 1);
    EXPECT_EQ(redrawing::state.cursorRow, 25 / 2 + 1);
    EXPECT_EQ(rowText(13), "line 101");
    EXPECT_EQ(rowText(0), "line 88");
    EXPECT_EQ(rowText(23), "line 111");
    // Back near the start: line 1 stays on row 0.
    redraw(makePosition(3, 0));
    EXPECT_EQ(redrawing::state.topLine, 1);
    EXPECT_EQ(rowText(0), "line 1");
}

// The scrolling commands set the top line and ask for a complete repaint.
TEST_F(Redraw, RepaintKeepsATopLineSetBeforeIt) {
    setLines(100);
    repaint(1);
    redrawing::state.topLine = 23;
    redraw(NoPosition);
    redraw(makePosition(23, 0));
    EXPECT_EQ(rowText(0), "line 23");
    EXPECT_EQ(console::cursorRow(), 0);
    // A top line past the end falls back to line 1.
    redrawing::state.topLine = 500;
    redraw(NoPosition);
    redraw(makePosition(2, 0));
    EXPECT_EQ(rowText(0), "line 1");
    EXPECT_EQ(console::cursorRow(), 1);
}

TEST_F(Redraw, OneLineBelowScrollsAndPaintsOnlyTheNewLine) {
    setLines(100);
    repaint(24);
    EXPECT_EQ(rowText(23), "line 24");
    // A line that was not reported as changed is not repainted: row 0 keeps what it showed.
    testLines[2] = "changed quietly";
    redraw(makePosition(25, 0));
    EXPECT_EQ(redrawing::state.topLine, 2);
    EXPECT_EQ(rowText(0), "line 2");
    EXPECT_EQ(rowText(1), "line 3");
    EXPECT_EQ(rowText(23), "line 25");
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(console::cursorRow(), 23);
}

TEST_F(Redraw, OneLineAboveOpensARowAtTheTop) {
    setLines(100);
    repaint(30);
    LineNumber top = redrawing::state.topLine;
    testLines[static_cast<size_t>(top + 4 - 1)] = "changed quietly";
    redraw(makePosition(top - 1, 0));
    EXPECT_EQ(redrawing::state.topLine, top - 1);
    EXPECT_EQ(rowText(0), "line " + std::to_string(top - 1));
    EXPECT_EQ(rowText(5), "line " + std::to_string(top + 4));
    EXPECT_EQ(rowText(23), "line " + std::to_string(top + 22));
    EXPECT_EQ(rowText(24), "");
}

TEST_F(Redraw, SidescrollShiftsTheViewAndRepaintsAllRows) {
    options::state.sidescroll.value = 8;
    std::string longLine;
    for (int i = 0; i < 100; i++) longLine += static_cast<char>('0' + i % 10);
    setText({longLine, longLine});
    repaint(1);
    EXPECT_EQ(rowText(0), longLine.substr(0, 80));
    // Column 80 is the first one past the right edge. One step of 8 brings it into view at 80 - 8
    // = 72, and row 1 must shift as well although the cursor is not on it.
    redraw(makePosition(1, 80));
    EXPECT_EQ(redrawing::state.offset, 8);
    EXPECT_EQ(rowText(0), longLine.substr(8, 80));
    EXPECT_EQ(rowText(1), longLine.substr(8, 80));
    EXPECT_EQ(console::cursorColumn(), 72);
    redraw(makePosition(1, 3));
    EXPECT_EQ(redrawing::state.offset, 0);
    EXPECT_EQ(rowText(1), longLine.substr(0, 80));
}

TEST_F(Redraw, NumberShowsTheLineNumberAndNarrowsTheText) {
    options::state.number = 1;
    std::string longLine(100, 'x');
    setText({"first", longLine});
    repaint(1, 2);
    // The number and its bar take 8 columns, which leaves 72 of the 80 for text and puts offset 2
    // at screen column 10.
    EXPECT_EQ(rowText(0), "     1 |first");
    EXPECT_EQ(rowText(1), "     2 |" + std::string(72, 'x'));
    EXPECT_EQ(console::cursorColumn(), 10);
}

struct ColumnCase {
    const char* name;
    std::string text;
    Column offset;
    bool input;
    bool list;
    int expected;
};

class ScreenColumns : public Redraw, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ScreenColumns, Column) {
    const ColumnCase& c = GetParam();
    options::state.list = c.list;
    options::state.tabstop.value = 8;
    EXPECT_EQ(screenColumn(makePosition(1, c.offset), c.text.c_str(), c.input), c.expected);
}

const ColumnCase columnCases[] = {
    {"Plain", "abcdef", 4, false, false, 4},
    {"TabUnderCursorLastColumn", "\tx", 0, false, false, 7},
    {"TabUnderCursorInputFirstColumn", "\tx", 0, true, false, 0},
    {"AfterTab", "\tx", 1, false, false, 8},
    {"TabFromColumnThree", "abc\tx", 4, false, false, 8},
    {"ControlTakesTwo", "\x01x", 1, false, false, 2},
    {"DeleteTakesTwo", "\x7fx", 1, false, false, 2},
    {"ListTabIsControl", "\tx", 1, false, true, 2},
    {"PastTheEnd", "ab", 2047, false, false, 2},
    // A column past every int, or a movement's end of the line, is past the end too.
    {"EndOfLineColumn", "a\tb", EndOfLineColumn, false, false, 9},
    {"PastFourGigabytes", "ab", 5000000000, false, false, 2},
};

// The name becomes part of the test's name, and googletest accepts only unique names made of
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Widths, ScreenColumns, ::testing::ValuesIn(columnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Redraw, CursorSitsOnTheTabByMode) {
    setText({"\tx"});
    repaint(1, 0, false);
    EXPECT_EQ(console::cursorColumn(), 7);
    redraw(makePosition(1, 0), true);
    EXPECT_EQ(console::cursorColumn(), 0);
}

TEST_F(Redraw, ControlCharactersAndList) {
    setText({"a\tb\x01\x7f", "", "\x05"});
    repaint(1);
    EXPECT_EQ(rowText(0), "a       b^A^?");
    options::state.list = 1;
    repaint(1);
    EXPECT_EQ(rowText(0), "a^Ib^A^?$");
    EXPECT_EQ(rowText(1), "$");
    EXPECT_EQ(rowText(2), "^E$");
}

TEST_F(Redraw, HideformatShowsDotLinesEmpty) {
    options::state.hideformat = 1;
    setText({".TH title", "text", ".PP"});
    repaint(2);
    EXPECT_EQ(rowText(0), "");
    EXPECT_EQ(rowText(1), "text");
    EXPECT_EQ(rowText(2), "");
    // The tilde on row 3 shows that the hidden lines still take up a row each, so text rows and
    // line numbers stay aligned.
    EXPECT_EQ(rowText(3), "~");
}

TEST_F(Redraw, CharattrOnlyInTheFullConfiguration) {
    setText({"a\\fBbold\\fR."});
#ifndef TAMZO_REDUCED
    options::state.charattr = 1;
    repaint(1);
    EXPECT_EQ(rowText(0), "abold.");
    uint8_t bold = console::roleAttribute(RoleBold);
    uint8_t normal = console::roleAttribute(RoleNormal);
    ASSERT_NE(bold, normal);
    EXPECT_EQ(console::cellAt(0, 0).attribute, normal);
    for (int c = 1; c <= 4; c++) EXPECT_EQ(console::cellAt(0, c).attribute, bold) << c;
    EXPECT_EQ(console::cellAt(0, 5).attribute, normal);
    // The codes take no column.
    EXPECT_EQ(screenColumn(makePosition(1, 9), testLines[0].c_str(), false), 5);
    options::state.charattr = 0;
#endif
    repaint(1);
    EXPECT_EQ(rowText(0), "a\\fBbold\\fR.");
    EXPECT_EQ(screenColumn(makePosition(1, 9), testLines[0].c_str(), false), 9);
}

#ifndef TAMZO_REDUCED
TEST_F(Redraw, SelectionIsShownInTheVisibleRole) {
    setText({"abcdef", "ghijkl", "mnopqr"});
    repaint(1);
    const uint8_t visible = console::roleAttribute(RoleVisible);
    const uint8_t normal = console::roleAttribute(RoleNormal);
    ASSERT_NE(visible, normal);
    // Characters: from the mark to the cursor, both ends included, in either order.
    redrawing::setSelection(makePosition(2, 1), makePosition(1, 4), false);
    redraw(makePosition(2, 1));
    std::string roles;
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 6; c++)
            roles += console::cellAt(row, c).attribute == visible ? 'v' : '.';
        roles += '|';
    }
    EXPECT_EQ(roles, "....vv|vv....|......|");
    EXPECT_EQ(rowText(1), "ghijkl");
    // Whole lines.
    redrawing::setSelection(makePosition(2, 3), makePosition(3, 0), true);
    redraw(makePosition(3, 0));
    roles.clear();
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 6; c++)
            roles += console::cellAt(row, c).attribute == visible ? 'v' : '.';
        roles += '|';
    }
    EXPECT_EQ(roles, "......|vvvvvv|vvvvvv|");
    // Ending the selection repaints its lines plainly.
    redrawing::setSelection(NoPosition, NoPosition, false);
    redraw(makePosition(3, 0));
    EXPECT_NE(console::cellAt(1, 0).attribute, visible);
    EXPECT_NE(console::cellAt(2, 5).attribute, visible);
}
#endif

TEST_F(Redraw, WindowRegionShowsAtSignsOutsideIt) {
    options::state.window.value = 5;
    setLines(100);
    repaint(10);
    // Five lines from two above the cursor line.
    EXPECT_EQ(redrawing::state.regionFirst, 8);
    EXPECT_EQ(redrawing::state.regionLast, 12);
    EXPECT_EQ(rowText(6), "@");
    EXPECT_EQ(rowText(7), "line 8");
    EXPECT_EQ(rowText(9), "line 10");
    EXPECT_EQ(rowText(11), "line 12");
    EXPECT_EQ(rowText(12), "@");
    // Moving below the region widens it to reach the cursor line.
    redraw(makePosition(15, 0));
    EXPECT_EQ(rowText(12), "line 13");
    EXPECT_EQ(rowText(14), "line 15");
    EXPECT_EQ(rowText(6), "@");
    // A window as tall as the screen shows everything.
    options::state.window.value = 24;
    repaint(10);
    EXPECT_EQ(rowText(0), "line 1");
}

TEST_F(Redraw, InsertedLinesMoveRowsDown) {
    setLines(40);
    repaint(3);
    testLines.insert(testLines.begin() + 3, {"new A", "new B"});
    textstore::blocks.lineCount += 2;
    // Not reported: only moved rows can show this old text.
    testLines[11] = "changed quietly";
    textstore::blocks.changeCounter++;
    noteChangedLines(4, 3, 5);
    redraw(makePosition(4, 0));
    EXPECT_EQ(rowText(2), "line 3");
    EXPECT_EQ(rowText(3), "new A");
    EXPECT_EQ(rowText(4), "new B");
    EXPECT_EQ(rowText(5), "line 4");
    EXPECT_EQ(rowText(11), "line 10");
    EXPECT_EQ(rowText(23), "line 22");
    EXPECT_EQ(rowText(24), "");
}

TEST_F(Redraw, DeletedLinesMoveRowsUpAndPaintTheBottom) {
    setLines(40);
    repaint(3);
    testLines.erase(testLines.begin() + 3, testLines.begin() + 6); // lines 4-6
    textstore::blocks.lineCount -= 3;
    testLines[6] = "changed quietly"; // old line 10, now line 7
    textstore::blocks.changeCounter++;
    noteChangedLines(4, 7, 4); // lines 4..7 became line 4 (old line 7)
    redraw(makePosition(4, 0));
    EXPECT_EQ(rowText(3), "line 7");
    EXPECT_EQ(rowText(6), "line 10");
    EXPECT_EQ(rowText(20), "line 24");
    EXPECT_EQ(rowText(21), "line 25");
    EXPECT_EQ(rowText(23), "line 27");
    EXPECT_EQ(rowText(24), "");
}

TEST_F(Redraw, WithNumberInsertedLinesAreRepainted) {
    options::state.number = 1;
    setLines(40);
    repaint(3);
    testLines.insert(testLines.begin() + 3, "new A");
    textstore::blocks.lineCount += 1;
    testLines[11] = "changed";
    textstore::blocks.changeCounter++;
    noteChangedLines(4, 3, 4);
    redraw(makePosition(4, 0));
    EXPECT_EQ(rowText(3), "     4 |new A");
    EXPECT_EQ(rowText(11), "    12 |changed");
}

TEST_F(Redraw, DeletingPastTheEndShowsTildes) {
    setLines(5);
    repaint(1);
    testLines.resize(2);
    textstore::blocks.lineCount = 2;
    textstore::blocks.changeCounter++;
    noteChangedLines(3, 5, 2);
    redraw(makePosition(2, 0));
    EXPECT_EQ(rowText(1), "line 2");
    EXPECT_EQ(rowText(2), "~");
    EXPECT_EQ(rowText(4), "~");
}

TEST_F(Redraw, TypingInTheCursorLineUpdatesIt) {
    setText({"hello world", "second"});
    repaint(1);
    testLines[0] = "hello brave world";
    textstore::blocks.changeCounter++;
    noteChangedLines(1, 1, 1);
    redraw(makePosition(1, 12));
    EXPECT_EQ(rowText(0), "hello brave world");
    testLines[0] = "hello";
    textstore::blocks.changeCounter++;
    noteChangedLines(1, 1, 1);
    redraw(makePosition(1, 4));
    EXPECT_EQ(rowText(0), "hello");
    EXPECT_EQ(rowText(1), "second");
}

// The calls are made in order, and each describes its edit in the line numbers current at that
// moment. In the merged result oldLast counts lines as last drawn and newLast as they are now.
struct RangeCase {
    const char* name;
    std::vector<redrawing::ChangedRange> calls;
    redrawing::ChangedRange expected;
};

class RangeMerges : public Redraw, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeMerges, Merge) {
    redrawing::state.range = redrawing::EmptyRange;
    for (const auto& c : GetParam().calls) noteChangedLines(c.first, c.oldLast, c.newLast);
    redrawing::takeStoreChanges();
    const auto& r = redrawing::state.range;
    const auto& e = GetParam().expected;
    EXPECT_EQ(r.first, e.first);
    EXPECT_EQ(r.oldLast, e.oldLast);
    EXPECT_EQ(r.newLast, e.newLast);
    EXPECT_TRUE(redrawing::state.needed);
}

constexpr LineNumber B = BeyondLastLine;
const RangeCase rangeCases[] = {
    {"First", {{5, 5, 5}}, {5, 5, 5}},
    {"ChangeThenLineAdded", {{5, 5, 5}, {5, 5, 6}}, {5, 5, 6}},
    {"TwoInsertsSameLine", {{5, 5, 6}, {5, 5, 6}}, {5, 5, 7}},
    {"ChangeThenDelete", {{5, 5, 5}, {5, 6, 5}}, {5, 6, 5}},
    {"InsertThenDeleteIt", {{5, 5, 6}, {5, 6, 5}}, {5, 5, 5}},
    {"OtherLineGoesToTheEnd", {{5, 5, 5}, {3, 3, 3}}, {3, B, B}},
    {"AllFromLineOne", {{1, B, B}}, {1, B, B}},
    {"AllThenMore", {{1, B, B}, {1, 2, 3}}, {1, B, B}},
};

INSTANTIATE_TEST_SUITE_P(Ranges, RangeMerges, ::testing::ValuesIn(rangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Redraw, NoTextShowsTildes) {
    setLines(0);
    redraw(NoPosition);
    redraw(makePosition(1, 0));
    EXPECT_EQ(rowText(0), "~");
    EXPECT_EQ(rowText(23), "~");
}

} // namespace

namespace {

// Lines longer than the redraw reads whole: the rows and the cursor must be what the same line
// laid out from its first byte gives (drawLine and screenColumn on the whole text, the
// reference here), while a keystroke reads only a small part of the line.
class LongLines : public Redraw {
  protected:
    // Row 0 against the reference: the whole line drawn on row 20 at the same offset.
    void expectRowLikeWholeLine(LineNumber line, int row = 0) {
        std::vector<console::Cell> shown;
        for (int c = 0; c < screenColumns(); c++) shown.push_back(console::cellAt(row, c));
        std::string text = testLines[static_cast<size_t>(line - 1)];
        console::moveTo(20, 0);
        drawLine(text.c_str(), line, true);
        for (int c = 0; c < screenColumns(); c++) {
            console::Cell want = console::cellAt(20, c);
            EXPECT_EQ(shown[static_cast<size_t>(c)].byte, want.byte) << "column " << c;
            EXPECT_EQ(shown[static_cast<size_t>(c)].character, want.character) << "column " << c;
        }
    }
    void expectCursorLikeWholeLine(Position at, bool input = false) {
        const std::string& text = testLines[static_cast<size_t>(lineOf(at) - 1)];
        int64_t column = screenColumn(at, text.c_str(), input);
        EXPECT_EQ(redrawing::state.offset + console::cursorColumn(), column);
        EXPECT_EQ(redrawing::cursorColumn(at, input), column);
    }
    // The line changed as the store tells it: from column on.
    void changed(LineNumber line, Column column) {
        textstore::blocks.changeCounter++;
        noteChangedLines(line, line, line, column);
    }
};

// Tabs, control characters and, with utf8, wide characters and characters of several bytes:
// a line of each mix, the cursor at places along it.
std::string mixedLine(size_t bytes, bool utf8) {
    const char* pieces[] = {"ab\tc", "\x01x", "word ", utf8 ? "\xE6\x97\xA5" : "zz",
                            utf8 ? "e\xCC\x81" : "e", "\t\t", "0123456789"};
    std::string line;
    for (size_t i = 0; line.size() < bytes; i++) line += pieces[i * 7 % 11 % 7];
    return line;
}

TEST_F(LongLines, RowsAndCursorAreThoseOfTheWholeLine) {
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "utf8" : "bytes");
        options::state.utf8 = utf8;
        std::string line = mixedLine(300000, utf8);
        setText({line, line, "short"});
        repaint(1);
        // Places along the line, on character starts, left to right and back.
        for (Column at : {Column{150000}, Column{299990}, Column{20000}, Column{0}, Column{250001}}) {
            Column start = at;
            while (utf8 && start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80)
                start--;
            SCOPED_TRACE(start);
            redraw(makePosition(1, start));
            expectCursorLikeWholeLine(makePosition(1, start));
            expectRowLikeWholeLine(1);
            expectRowLikeWholeLine(2, 1);
        }
    }
}

TEST_F(LongLines, AKeystrokeReadsASmallPartOfTheLine) {
    std::string line = mixedLine(2'000'000, false);
    setText({line});
    repaint(1, 1'999'000);
    Column at = 1'999'000;
    for (int key = 0; key < 20; key++) {
        testLines[0].insert(static_cast<size_t>(at), "\t");
        changed(1, at);
        at++;
        testBytesRead = 0;
        redraw(makePosition(1, at), true);
        EXPECT_LT(testBytesRead, 200'000) << "key " << key;
    }
    expectCursorLikeWholeLine(makePosition(1, at), true);
    expectRowLikeWholeLine(1);
}

TEST_F(LongLines, AChangeBeforeTheCursorMovesWhatFollowsIt) {
    std::string line = mixedLine(200000, false);
    setText({line, line});
    repaint(1, 190000);
    // A tab near the start pushes the rest of the line to the next tab stop; lines inserted
    // above renumber the long line; a joined-away change forgets it.
    testLines[0].insert(100, "\t");
    changed(1, 100);
    redraw(makePosition(1, 190001));
    expectCursorLikeWholeLine(makePosition(1, 190001));
    expectRowLikeWholeLine(1);
    testLines.insert(testLines.begin(), "new first line");
    textstore::blocks.lineCount++;
    textstore::blocks.changeCounter++;
    noteChangedLines(1, 0, 1);
    redraw(makePosition(2, 190001));
    expectCursorLikeWholeLine(makePosition(2, 190001));
    expectRowLikeWholeLine(2, 1);
    // The line under it, changed near its end, is shown changed.
    testLines[2].replace(190000, 3, "\x01\x01\x01");
    changed(3, 190000);
    redraw(makePosition(3, 190002));
    expectCursorLikeWholeLine(makePosition(3, 190002));
    expectRowLikeWholeLine(3, 2);
}

TEST_F(LongLines, ListShowsTheEndOnlyAtTheLinesEnd) {
    options::state.list = 1;
    std::string line = mixedLine(100000, false);
    setText({line});
    repaint(1, 50000);
    expectRowLikeWholeLine(1);
    EXPECT_EQ(rowText(0).find('$'), std::string::npos);
    redraw(makePosition(1, static_cast<Column>(line.size()) - 1));
    expectRowLikeWholeLine(1);
    EXPECT_EQ(rowText(0).back(), '$');
}

} // namespace
