// Line access and the three change primitives: marks, line counts, reports, redraw ranges,
// lines that cross blocks, and the limits of the store (2046 characters a line, 1023 blocks).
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
    EXPECT_EQ(lines.nextLine, 0); // the last line of its block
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
    // Two lines of 1000 per block: lines 3 and 5 lie in different blocks.
    load(linesOf({1000, 1000, 1000, 1000, 1000, 1000}));
    ASSERT_EQ(blockOfLine(3), 2);
    ASSERT_EQ(blockOfLine(5), 3);
    lines.marks[0] = makePosition(5, 700); // a character after the end of the deletion
    lines.marks[1] = makePosition(4, 10);  // inside it
    change([] { deleteText(makePosition(3, 400), makePosition(5, 600)); });
    EXPECT_EQ(blocks.lineCount, 4);
    EXPECT_EQ(std::string(fetchLine(3)), std::string(400, 'c') + std::string(400, 'e'));
    EXPECT_EQ(lines.marks[0], makePosition(3, 500));
    EXPECT_EQ(fetchLine(3)[500], 'e');
    EXPECT_EQ(lines.marks[1], NoPosition);
    EXPECT_EQ(std::string(fetchLine(4)), std::string(1000, 'f'));
    checkStoreInvariants();
}

TEST_F(Changes, AJoinedLineWithRoomInNeitherBlockGetsABlockOfItsOwn) {
    load(linesOf({1020, 1020, 1020, 1020, 1020, 1020}));
    int before = textBlockCount();
    change([] { deleteText(makePosition(4, 1000), makePosition(5, 20)); });
    EXPECT_EQ(std::string(fetchLine(4)), std::string(1000, 'd') + std::string(1000, 'e'));
    EXPECT_EQ(std::string(fetchLine(5)), std::string(1020, 'f'));
    EXPECT_EQ(textBlockCount(), before + 1);
    checkStoreInvariants();
}

TEST_F(Changes, AJoinThatWouldMakeAnOverlongLineIsRefused) {
    std::string text = linesOf({10, 2000, 2000, 10});
    load(text);
    uint16_t flags = blocks.textFlags;
    std::string shown = messagesOf(
        [&] { change([] { deleteText(makePosition(2, 1500), makePosition(3, 100)); }); });
    EXPECT_EQ(shown, "Line too long: change refused\n");
    EXPECT_TRUE(lines.refused);
    EXPECT_EQ(textOf(), text);
    EXPECT_EQ(blocks.textFlags, flags); // nothing changed, so nothing to mark modified
    // The same join of a shorter piece is fine.
    change([] { deleteText(makePosition(2, 100), makePosition(3, 100)); });
    EXPECT_EQ(std::string(fetchLine(2)), std::string(100, 'b') + std::string(1900, 'c'));
}

TEST_F(Changes, InsertingALineFeedSplitsTheLineAndMovesItsMarks) {
    load("abcdef\nnext\n");
    lines.marks[0] = makePosition(1, 4);
    lines.marks[1] = makePosition(1, 1);
    lines.marks[2] = makePosition(2, 2);
    change([] { insertText(makePosition(1, 2), "x\ny"); });
    EXPECT_EQ(textOf(), "abx\nycdef\nnext\n");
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

TEST_F(Changes, InsertingIntoAFullBlockOpensOneNewBlock) {
    load(linesOf({1020, 1020, 1020, 1020}));
    ASSERT_EQ(textBlockCount(), 2);
    LineNumber lastOfSecond = blocks.lastLine[2];
    change([] { insertText(makePosition(1, 500), "0123456789"); });
    EXPECT_EQ(textBlockCount(), 3);
    EXPECT_EQ(blocks.lastLine[1], 1);
    EXPECT_EQ(blocks.lastLine[3], lastOfSecond);
    EXPECT_EQ(std::string(fetchLine(1)),
              std::string(500, 'a') + "0123456789" + std::string(520, 'a'));
    checkStoreInvariants();
}

TEST_F(Changes, SmallNeighbourBlocksAreMergedBack) {
    load(linesOf({1020, 1020, 1020, 1020}));
    change([] { deleteText(makePosition(2, 0), makePosition(4, 0)); }); // two blocks of one line
    ASSERT_EQ(textBlockCount(), 2);
    change([] { insertText(makePosition(1, 0), "x"); });
    EXPECT_EQ(textBlockCount(), 1);
    EXPECT_EQ(textOf(), "x" + linesOf({1020}) + std::string(1020, 'd') + "\n");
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
    EXPECT_EQ(lines.marks[0], makePosition(2, 4));
}

TEST_F(Changes, AnOverlongLineIsRefusedBeforeAnythingChanges) {
    std::string text = linesOf({2000, 5});
    load(text);
    struct Case {
        Position at;
        std::string text;
        bool refused;
    } cases[] = {
        {makePosition(1, 10), std::string(46, 'x'), false}, // exactly 2046
        {makePosition(1, 10), std::string(47, 'x'), true},
        {makePosition(2, 0), std::string(2047, 'y') + "\n", true},
        {makePosition(2, 0), "a\n" + std::string(2100, 'y') + "\nb\n", true},
        {makePosition(2, 0), std::string(2046, 'y') + "\n", false},
        {makePosition(3, 0), std::string(2047, 'z'), true},
    };
    for (const Case& c : cases) {
        std::string before = textOf();
        std::string shown = messagesOf([&] {
            beginChange(false);
            insertText(c.at, c.text.c_str());
            endChange();
        });
        EXPECT_EQ(lines.refused, c.refused) << c.text.size();
        if (c.refused) {
            EXPECT_EQ(shown, "Line too long: change refused\n");
            EXPECT_EQ(textOf(), before);
        } else {
            EXPECT_EQ(shown, "");
            EXPECT_NE(textOf(), before);
        }
        checkStoreInvariants();
    }
}

// The largest text: 1023 blocks of twenty 100-character lines.
std::string fullStore() {
    std::string line(100, 'q');
    std::string text;
    text.reserve(1023 * 2020);
    for (int i = 0; i < 1023 * 20; i++) text += line + "\n";
    return text;
}

TEST_F(Changes, AChangeThatNeedsA1024thBlockIsRefused) {
    std::string text = fullStore();
    load(text);
    ASSERT_EQ(textBlockCount(), MaxTextBlocks);
    ASSERT_FALSE(textstore::files.partialLoad);
    LineNumber count = blocks.lineCount;
    // Room is left in each block (27 bytes): a short insertion fits.
    change([] { insertText(makePosition(500, 3), "fits"); });
    EXPECT_FALSE(lines.refused);
    EXPECT_EQ(std::string(fetchLine(500)).substr(0, 8), "qqqfitsq");
    struct Case {
        const char* what;
        void (*operation)();
    } cases[] = {
        {"a long insertion",
         [] { insertText(makePosition(700, 0), std::string(1500, 'n').append("\n").c_str()); }},
        {"a change that grows",
         [] {
             changeText(makePosition(800, 0), makePosition(800, 1), std::string(600, 'n').c_str());
         }},
        {"many lines", [] { insertText(makePosition(100, 0), std::string(3000, '\n').c_str()); }},
    };
    for (const Case& c : cases) {
        std::string shown = messagesOf([&] { change(c.operation); });
        EXPECT_EQ(shown, "Text is too large: change refused\n") << c.what;
        EXPECT_TRUE(lines.refused) << c.what;
        EXPECT_EQ(blocks.lineCount, count) << c.what;
        EXPECT_EQ(textBlockCount(), MaxTextBlocks) << c.what;
    }
    // Nothing was lost: the text is the one loaded, with the one insertion.
    std::string expected = text;
    expected.insert(499 * 101 + 3, "fits");
    EXPECT_EQ(textOf(), expected);
    checkStoreInvariants();
    // Deleting first makes room again.
    change([] { deleteText(makePosition(1, 0), makePosition(41, 0)); });
    change([] { insertText(makePosition(700, 0), std::string(1500, 'n').append("\n").c_str()); });
    EXPECT_FALSE(lines.refused);
    checkStoreInvariants();
}

TEST_F(Changes, AJoinNeedingA1024thBlockIsRefused) {
    // 1021 blocks of twenty lines, then two blocks of two 1020-character lines.
    std::string text = fullStore().substr(0, 1021 * 2020);
    text += linesOf({1020, 1020, 1020, 1020});
    load(text);
    ASSERT_EQ(textBlockCount(), MaxTextBlocks);
    LineNumber l = 1021 * 20 + 2;
    static Position from, to;
    from = makePosition(l, 1000);
    to = makePosition(l + 1, 20);
    std::string shown = messagesOf([&] { change([] { deleteText(from, to); }); });
    EXPECT_EQ(shown, "Text is too large: change refused\n");
    EXPECT_EQ(textOf(), text);
}

// A text never holds more lines than MaxTextLines: a change that would make more is refused
// whole, one that stays within them is made.
TEST_F(Changes, NoChangeMakesMoreLinesThanPositionsName) {
    load(std::string(static_cast<size_t>(MaxTextLines - 2), '\n'));
    ASSERT_EQ(blocks.lineCount, MaxTextLines - 2);
    struct Case {
        const char* what;
        void (*operation)();
    };
    const Case refusals[] = {
        {"three lines inserted", [] { insertText(makePosition(1, 0), "\n\n\n"); }},
        {"three lines appended",
         [] { insertText(makePosition(blocks.lineCount + 1, 0), "a\nb\nc"); }},
        {"a line changed into four",
         [] { changeText(makePosition(2, 0), makePosition(3, 0), "a\nb\nc\nd\n"); }},
    };
    for (const Case& c : refusals) {
        uint32_t refusalsBefore = lines.refusals;
        std::string shown = messagesOf([&] { change(c.operation); });
        EXPECT_EQ(shown, "Text is too large: change refused\n") << c.what;
        EXPECT_TRUE(lines.refused) << c.what;
        EXPECT_EQ(lines.refusals, refusalsBefore + 1) << c.what;
        EXPECT_EQ(blocks.lineCount, MaxTextLines - 2) << c.what;
    }
    // Two more lines fit, and so does a change that adds as many lines as it takes away.
    std::string shown = messagesOf([] {
        beginChange(false);
        insertText(makePosition(blocks.lineCount + 1, 0), "y\nz");
        changeText(makePosition(1, 0), makePosition(4, 0), "a\nb\nc\n");
        endChange();
    });
    EXPECT_EQ(shown, "");
    EXPECT_EQ(blocks.lineCount, MaxTextLines);
    EXPECT_STREQ(fetchLine(MaxTextLines), "z");
    EXPECT_STREQ(fetchLine(3), "c");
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
        changeText(makePosition(2, 0), makePosition(2, 0), std::string(3000, 'x').c_str());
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
    HeaderBlock onDisk;
    ASSERT_TRUE(readHeaderBlock(onDisk));
    // (Entry 0 on disk holds the header's marks.)
    EXPECT_TRUE(std::equal(onDisk.begin() + 1, onDisk.end(), blocks.header.begin() + 1));
    checkStoreInvariants();
}

} // namespace
