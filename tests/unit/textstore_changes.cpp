// Line access and the three change primitives: marks, line counts, reports, redraw ranges,
// lines that cross blocks, and a change the temporary folder has no room for.
#include "textstore_support.h"

using namespace support;
using textstore::blocks;
using textstore::lines;

namespace {

TEST_F(Changes, FetchLineCopiesOneLineAndRemembersTheNext) {
    load("first\nsecond\n\nfourth\n");
    EXPECT_STREQ(fetchLine(1), "first");
    EXPECT_STREQ(fetchLine(2), "second");
    EXPECT_STREQ(fetchLine(3), "");
    EXPECT_STREQ(fetchLine(4), "fourth");
    fetchLine(1);
    EXPECT_EQ(lines.nextLine, 2);
    fetchCurrentLine(2);
    EXPECT_STREQ(lines.currentText, "second");
    EXPECT_EQ(lines.currentLength, 6);
    EXPECT_EQ(lines.currentLine, 2);
    fetchLine(4); // overwrites the buffer: the cache must know
    EXPECT_EQ(lines.currentCounter, 0u);
    fetchCurrentLine(2);
    EXPECT_STREQ(lines.currentText, "second");
}

TEST_F(Changes, DeletingAllLinesLeavesOneEmptyLine) {
    load("a\nb\nc\n");
    cursor = makePosition(3, 0);
    change([] { deleteText(makePosition(1, 0), makePosition(4, 0)); });
    EXPECT_EQ(textOf(), "\n");
    EXPECT_EQ(blocks.lineCount, 1);
    EXPECT_EQ(cursor, makePosition(1, 0));
    EXPECT_EQ(lines.reportCount, 3);
    EXPECT_STREQ(lines.reportLabel, "deleted");
    checkStoreInvariants();
}

TEST_F(Changes, DeletingWholeLinesMovesTheMarks) {
    load("l1\nl2\nl3\nl4\nl5 x\nl6 y\n");
    lines.marks[0] = makePosition(3, 1);
    lines.marks[1] = makePosition(4, 0);
    lines.marks[2] = makePosition(5, 3);
    lines.marks[3] = makePosition(6, 2);
    lines.marks[4] = makePosition(2, 1);
    change([] { deleteText(makePosition(3, 0), makePosition(5, 0)); });
    EXPECT_EQ(textOf(), "l1\nl2\nl5 x\nl6 y\n");
    EXPECT_EQ(lines.reportCount, 2);
    EXPECT_STREQ(lines.reportLabel, "deleted");
    EXPECT_EQ(lines.marks[0], NoPosition);
    EXPECT_EQ(lines.marks[1], NoPosition);
    EXPECT_EQ(lines.marks[2], makePosition(3, 3));
    EXPECT_EQ(lines.marks[3], makePosition(4, 2));
    EXPECT_EQ(lines.marks[4], makePosition(2, 1));
}

TEST_F(Changes, DeletingAcrossBlocksJoinsTheLine) {
    // Lines of 1500: lines 3 and 5 lie in different blocks.
    load(linesOf({1500, 1500, 1500, 1500, 1500, 1500}));
    auto blockOf = [](LineNumber line) {
        return textstore::store().spotOf(blocks.text, lineOffset(line)).block;
    };
    ASSERT_NE(blockOf(3), blockOf(5));
    lines.marks[0] = makePosition(5, 700); // a character after the end of the deletion
    lines.marks[1] = makePosition(4, 10);  // inside it
    change([] { deleteText(makePosition(3, 400), makePosition(5, 600)); });
    EXPECT_EQ(blocks.lineCount, 4);
    EXPECT_EQ(std::string(fetchLine(3)), std::string(400, 'c') + std::string(900, 'e'));
    EXPECT_EQ(lines.marks[0], makePosition(3, 500));
    EXPECT_EQ(fetchLine(3)[500], 'e');
    EXPECT_EQ(lines.marks[1], NoPosition);
    EXPECT_EQ(std::string(fetchLine(4)), std::string(1500, 'f'));
    checkStoreInvariants();
}

TEST_F(Changes, AJoinOfLinesThatFillTheirBlocks) {
    load(linesOf({4000, 4000, 4000, 4000, 4000, 4000}));
    change([] { deleteText(makePosition(4, 1000), makePosition(5, 20)); });
    EXPECT_EQ(std::string(fetchLine(4)), std::string(1000, 'd') + std::string(3980, 'e'));
    EXPECT_EQ(std::string(fetchLine(5)), std::string(4000, 'f'));
    checkStoreInvariants();
}

TEST_F(Changes, AJoinMakesALineOfAnyLength) {
    std::string text = linesOf({10, 2000, 2000, 10});
    load(text);
    std::string shown = messagesOf(
        [&] { change([] { deleteText(makePosition(2, 1500), makePosition(3, 100)); }); });
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(lines.refused);
    EXPECT_EQ(std::string(fetchLine(2)), std::string(1500, 'b') + std::string(1900, 'c'));
    checkStoreInvariants();
}

TEST_F(Changes, InsertingALineFeedSplitsTheLineAndMovesItsMarks) {
    load("abcdef\nnext\n");
    lines.marks[0] = makePosition(1, 4);
    lines.marks[1] = makePosition(1, 1);
    lines.marks[2] = makePosition(2, 2);
    change([] { insertText(makePosition(1, 2), "x\ny"); });
    EXPECT_EQ(textOf(), "abx\nycdef\nnext\n");
    // Column 4 was two characters behind the split at column 2, and the inserted "y" now comes
    // before them, so the mark moves to column 2 + 1 = 3 of the new line.
    EXPECT_EQ(lines.marks[0], makePosition(2, 3));
    EXPECT_EQ(lines.marks[1], makePosition(1, 1));
    EXPECT_EQ(lines.marks[2], makePosition(3, 2));
    EXPECT_EQ(fetchLine(2)[3], 'e'); // the same character as before
}

TEST_F(Changes, InsertingOnOneLineMovesLaterMarksRight) {
    load("abcdef\n");
    lines.marks[0] = makePosition(1, 3);
    lines.marks[1] = makePosition(1, 2); // at the insertion point: it moves too
    change([] { insertText(makePosition(1, 2), "XY"); });
    EXPECT_EQ(textOf(), "abXYcdef\n");
    EXPECT_EQ(lines.marks[0], makePosition(1, 5));
    EXPECT_EQ(lines.marks[1], makePosition(1, 4));
}

TEST_F(Changes, InsertingAfterTheLastLineAppends) {
    load("one\n");
    change([] { insertText(makePosition(2, 0), "two\nthree\n"); });
    EXPECT_EQ(textOf(), "one\ntwo\nthree\n");
    EXPECT_EQ(lines.reportCount, 2);
    EXPECT_STREQ(lines.reportLabel, "added");
    // A text without a final line feed after the last line still ends as a whole line.
    change([] { insertText(makePosition(4, 0), "four"); });
    EXPECT_EQ(textOf(), "one\ntwo\nthree\nfour\n");
    checkStoreInvariants();
}

TEST_F(Changes, InsertingIntoFullBlocks) {
    load(linesOf({4095, 4095, 4095, 4095}));
    change([] { insertText(makePosition(1, 500), "0123456789"); });
    change([] { insertText(makePosition(3, 4095), "end"); });
    EXPECT_EQ(std::string(fetchLine(1)),
              std::string(500, 'a') + "0123456789" + std::string(3595, 'a'));
    EXPECT_EQ(std::string(fetchLine(3)), std::string(4095, 'c') + "end");
    EXPECT_EQ(std::string(fetchLine(4)), std::string(4095, 'd'));
    checkStoreInvariants();
}

TEST_F(Changes, ChangeTextOfOneCharacter) {
    load("abc\n");
    beginChange(false);
    endChange();
    lines.textChanged = 0;
    blocks.textFlags = 0;
    uint32_t counter = blocks.changeCounter;
    change([] { changeText(makePosition(1, 1), makePosition(1, 2), "b"); }); // the same character
    EXPECT_EQ(blocks.changeCounter, counter);
    EXPECT_EQ(blocks.textFlags & (Modified | Undoable), 0);
    EXPECT_EQ(lines.textChanged, 0);
    changeText(makePosition(1, 1), makePosition(1, 2), "X"); // makes its own group
    EXPECT_EQ(textOf(), "aXc\n");
    EXPECT_TRUE(blocks.textFlags & Modified);
    EXPECT_TRUE(undoChange());
    EXPECT_EQ(textOf(), "abc\n");
}

TEST_F(Changes, ChangeTextReplacesARange) {
    load("one two three\nfour\n");
    lines.marks[0] = makePosition(1, 10);
    change([] { changeText(makePosition(1, 4), makePosition(1, 7), "2\n2"); });
    EXPECT_EQ(textOf(), "one 2\n2 three\nfour\n");
    EXPECT_STREQ(lines.reportLabel, "changed");
    // The mark stood on the "r" of "three", three characters behind the end of the range at column
    // 7. The last inserted line brings one character, so the "r" is now at 1 + 3 = 4.
    EXPECT_EQ(lines.marks[0], makePosition(2, 4));
}

TEST_F(Changes, LinesOfAnyLengthGoIn) {
    std::string text = linesOf({2000, 5});
    load(text);
    const Position at[] = {makePosition(1, 10), makePosition(2, 0), makePosition(2, 0),
                           makePosition(1000000, 0)}; // the last: after the last line
    const std::string texts[] = {std::string(47, 'x'), std::string(9000, 'y') + "\n",
                                 "a\n" + std::string(21000, 'y') + "\nb\n", std::string(5000, 'z')};
    for (int i = 0; i < 4; i++) {
        std::string before = textOf();
        std::string shown = messagesOf([&] {
            beginChange(false);
            insertText(at[i], texts[i].c_str());
            endChange();
        });
        EXPECT_FALSE(lines.refused) << texts[i].size();
        EXPECT_EQ(shown, "");
        EXPECT_NE(textOf(), before);
        checkStoreInvariants();
    }
    EXPECT_EQ(lineLength(1), 2047);
    EXPECT_EQ(std::string(fetchLine(blocks.lineCount)), std::string(5000, 'z'));
}

// With no room in the temporary folder every primitive refuses its change whole.
TEST_F(Changes, AChangeWithoutRoomIsRefusedWhole) {
    std::string text;
    for (int i = 0; i < 2000; i++) text += std::string(100, 'q') + "\n";
    load(text);
    LineNumber count = blocks.lineCount;
    struct Case {
        const char* what;
        void (*operation)();
    } cases[] = {
        {"a long insertion",
         [] { insertText(makePosition(700, 0), std::string(15000, 'n').append("\n").c_str()); }},
        {"a change that grows",
         [] { changeText(makePosition(800, 0), makePosition(800, 1), std::string(600, 'n').c_str()); }},
        {"one character for another",
         [] { changeText(makePosition(800, 0), makePosition(800, 1), "Z"); }},
        {"many lines", [] { insertText(makePosition(100, 0), std::string(3000, '\n').c_str()); }},
        {"a join", [] { deleteText(makePosition(5, 50), makePosition(6, 20)); }},
        {"every line", [] { deleteText(makePosition(1, 0), makePosition(blocks.lineCount + 1, 0)); }},
    };
    textstore::reserveFault = [] { return true; };
    for (const Case& c : cases) {
        uint32_t refusalsBefore = lines.refusals;
        std::string shown = messagesOf([&] { change(c.operation); });
        EXPECT_EQ(shown, "The temporary folder is full: change refused\n") << c.what;
        EXPECT_TRUE(lines.refused) << c.what;
        EXPECT_EQ(lines.refusals, refusalsBefore + 1) << c.what;
        EXPECT_EQ(blocks.lineCount, count) << c.what;
    }
    textstore::reserveFault = nullptr;
    EXPECT_EQ(textOf(), text);
    checkStoreInvariants();
    // With room again the same change is made.
    change([] { insertText(makePosition(700, 0), std::string(15000, 'n').append("\n").c_str()); });
    EXPECT_FALSE(lines.refused);
    EXPECT_EQ(blocks.lineCount, count + 1);
    checkStoreInvariants();
}

// Changes past the line count that 32-bit positions of line * 2048 allowed are made.
TEST_F(Changes, ChangesPastTheOldLineLimitAreMade) {
    const LineNumber oldMost = 1048574;
    load(std::string(static_cast<size_t>(oldMost - 2), '\n'));
    ASSERT_EQ(blocks.lineCount, oldMost - 2);
    std::string shown = messagesOf([] {
        beginChange(false);
        insertText(makePosition(1, 0), "\n\n\n");
        insertText(makePosition(blocks.lineCount + 1, 0), "a\nb\nc");
        changeText(makePosition(2, 0), makePosition(3, 0), "a\nb\nc\nd\n");
        endChange();
    });
    EXPECT_EQ(shown, "");
    EXPECT_EQ(blocks.lineCount, oldMost - 2 + 3 + 3 + 3);
    EXPECT_STREQ(fetchLine(blocks.lineCount), "c");
    EXPECT_STREQ(fetchLine(5), "d");
    checkStoreInvariants();
}

// A command that a primitive refused part way gives back the text as its outermost change
// group found it: the blocks, the line count, the cursor and the marks; the text is then not
// modified.
TEST_F(Changes, AChangeGroupGivesBackTheTextItFound) {
    std::string text;
    for (int i = 1; i <= 3000; i++) text += "line " + std::to_string(i) + "\n";
    load(text);
    cursor = makePosition(7, 2);
    lines.marks[0] = makePosition(5, 1);
    lines.marks[1] = makePosition(2000, 3);
    lines.marks[PreviousContextMark] = makePosition(2999, 0);
    const auto marksBefore = lines.marks;
    EXPECT_FALSE(changeGroupRefused());
    messagesOf([] {
        beginChange(false);
        deleteText(makePosition(3, 0), makePosition(2003, 0)); // marks a and b go or move
        insertText(makePosition(1, 0), std::string(5000, '\n').c_str());
        beginChange(false); // a nested group gives back the outermost one's text
        textstore::reserveFault = [] { return true; };
        changeText(makePosition(2, 0), makePosition(2, 0), std::string(3000, 'x').c_str());
        textstore::reserveFault = nullptr;
        cursor = makePosition(1, 0);
        EXPECT_TRUE(changeGroupRefused());
        giveBackChange();
        endChange();
        endChange();
    });
    EXPECT_EQ(textOf(), text);
    EXPECT_EQ(blocks.lineCount, 3000);
    EXPECT_EQ(cursor, makePosition(7, 2));
    EXPECT_EQ(lines.marks, marksBefore);
    EXPECT_FALSE(blocks.textFlags & Modified);
    EXPECT_FALSE(changeGroupRefused());
    checkStoreInvariants();
    // The text goes on as usual from there, and a crash hands off the text as it was.
    messagesOf([this] { change([] { insertText(makePosition(1, 0), "new\n"); }); });
    EXPECT_EQ(textOf(), "new\n" + text);
    EXPECT_TRUE(blocks.textFlags & Modified);
    unsigned char root[BlockSize];
    ASSERT_EQ(::pread(blocks.tempHandle, root, BlockSize, 0), BlockSize);
    layout::Root onDisk{};
    ASSERT_TRUE(layout::decodeRoot(root, onDisk));
    EXPECT_EQ(onDisk.bytes, text.size() + 4);
    EXPECT_EQ(onDisk.feeds, 3001u);
    checkStoreInvariants();
}

} // namespace
