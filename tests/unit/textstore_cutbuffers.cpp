// Cut buffers: block references into the current and earlier temporary files, numbered and
// named buffers, appending, the "." repeat, and when earlier temporary files are deleted.
#include "textstore_support.h"

#include <dirent.h>

using namespace support;
using textstore::blocks;
using textstore::cuts;
using textstore::lines;

namespace {

// Drives cutting, yanking and pasting against a store loaded with small and large texts, then
// checks the resulting text, the shared `cuts` state, the messages and the temporary files left in
// the test folder. The fixture's helpers wrap the store calls: `put` and `cut` open their own
// change group, while `yank` opens none because it leaves the text alone. A buffer name of 0 skips
// the selection, so a cut goes to the numbered buffers. The flag below feeds the store's repeat
// callback, so a test sets it only around the pastes meant as repeats.
bool repeatingNow = false;

class Cuts : public StoreTest {
  public:
    void SetUp() override {
        StoreTest::SetUp();
        repeatingNow = false;
        textstore::callbacks.dotRepeating = [] { return repeatingNow; };
    }
    // The callback is removed before the base class tears down, so no later test runs with this
    // fixture's repeat flag.
    void TearDown() override {
        textstore::callbacks.dotRepeating = nullptr;
        StoreTest::TearDown();
    }
    void yank(int name, Position from, Position to) {
        if (name) selectCutBuffer(name);
        cutText(from, to);
    }
    void cut(int name, Position from, Position to) {
        beginChange(false);
        yank(name, from, to);
        deleteText(from, to);
        endChange();
    }
    // Returns the position `pasteText` reports. The last argument is fixed at false here, so a
    // test that needs the end of the pasted text calls `pasteText` itself.
    Position put(int name, Position at, bool after) {
        if (name) selectCutBuffer(name);
        beginChange(false);
        Position p = pasteText(at, after, false);
        endChange();
        return p;
    }
    // Counts by the file name prefix, so both the current text's file and earlier files kept for a
    // buffer are included.
    int tempFiles() {
        int count = 0;
        DIR* dir = ::opendir(folder.c_str());
        while (dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, "tmz_", 4) == 0) count++;
        ::closedir(dir);
        return count;
    }
};

TEST_F(Cuts, AYankKeepsItsTextOrAVersionOfTheText) {
    std::string big;
    for (int i = 0; i < 1000; i++) big += std::string(99, 'b') + "\n";
    load("one\ntwo\nthree\n" + big);
    // 100 KB: a version of the text, sharing its blocks and keeping its file.
    yank('b', makePosition(4, 0), makePosition(1004, 0));
    const CutBuffer& b = cuts.named['b' - 'a'];
    EXPECT_TRUE(b.held);
    EXPECT_EQ(b.file, blocks.file);
    EXPECT_EQ(b.cut.bytes(), 100000);
    EXPECT_TRUE(cutBufferContents(b) == big);
    // A short cut is kept as its text, and keeps no file.
    yank('a', makePosition(2, 0), makePosition(3, 0));
    const CutBuffer& a = cuts.named[0];
    EXPECT_TRUE(a.held);
    EXPECT_EQ(a.lineMode, 1);
    EXPECT_EQ(a.file, nullptr);
    EXPECT_EQ(a.text, "two\n");
    EXPECT_EQ(cutBufferContents(a), "two\n");
    EXPECT_EQ(lines.reportCount, 1);
    EXPECT_STREQ(lines.reportLabel, "yanked");
    // A selected name serves one cut or paste only; were it still set, the next unnamed command
    // would use it again.
    EXPECT_EQ(cuts.selected, 0);
    EXPECT_EQ(put('a', makePosition(3, 0), true), makePosition(4, 0));
    EXPECT_TRUE(textOf() == "one\ntwo\nthree\ntwo\n" + big);
    EXPECT_EQ(lines.reportCount, 1);
    EXPECT_STREQ(lines.reportLabel, "pasted");
}

TEST_F(Cuts, UpperCaseAppends) {
    load("first\nsecond\nthird\n");
    yank('a', makePosition(1, 0), makePosition(2, 0));
    yank('A', makePosition(3, 0), makePosition(4, 0));
    EXPECT_EQ(textOf(), "first\nsecond\nthird\n"); // the yank changed nothing
    // Both yanks are in the one buffer, in the order taken, so "first" and "third" land together
    // ahead of "second".
    put('a', makePosition(2, 0), false);
    EXPECT_EQ(textOf(), "first\nfirst\nthird\nsecond\nthird\n");
}

TEST_F(Cuts, AppendingCharactersToLinesMakesWholeLines) {
    load("alpha\nbeta gamma\n");
    yank('b', makePosition(1, 0), makePosition(2, 0));
    yank('B', makePosition(2, 5), makePosition(2, 8)); // "gam" within a line
    EXPECT_EQ(cuts.named[1].lineMode, 1);
    // The buffer already held whole lines, so the appended "gam" was widened to its full line: the
    // paste yields "beta gamma", not the three characters yanked.
    put('b', makePosition(2, 0), true);
    EXPECT_EQ(textOf(), "alpha\nbeta gamma\nalpha\nbeta gamma\n");
}

TEST_F(Cuts, NumberedBuffersShiftAndTheRepeatWalksThem) {
    load("a\nb\nc\nd\n");
    cut(0, makePosition(1, 0), makePosition(2, 0)); // a
    cut(0, makePosition(1, 0), makePosition(2, 0)); // b
    cut(0, makePosition(1, 0), makePosition(2, 0)); // c
    EXPECT_EQ(textOf(), "d\n");
    // Three unnamed cuts leave c in 1, b in 2 and a in 3. Naming 1 here gives the repeats their
    // starting point: each repeated paste moves on one buffer, so the next two bring b and then a.
    put('1', makePosition(1, 0), true);
    repeatingNow = true;
    put(0, makePosition(2, 0), true);
    put(0, makePosition(3, 0), true);
    repeatingNow = false;
    EXPECT_EQ(textOf(), "d\nc\nb\na\n");
}

// Line after line cut into the numbered buffers inside one change group, as a global delete
// does: each cut keeps its text, whatever the group changes after it.
TEST_F(Cuts, NumberedCutsInOneChangeGroupKeepTheirText) {
    load("a\nb\nc\nd\n");
    beginChange(false);
    for (int i = 0; i < 3; i++) {
        yank(0, makePosition(1, 0), makePosition(2, 0));
        deleteText(makePosition(1, 0), makePosition(2, 0));
    }
    EXPECT_EQ(cutBufferContents(cuts.numbered[0]), "c\n");
    EXPECT_EQ(cutBufferContents(cuts.numbered[2]), "a\n");
    // `put` opens a change group inside the one still open, so this also covers nested groups.
    // Only d is left at this point, and b goes in above it.
    EXPECT_EQ(put('2', makePosition(1, 0), false), makePosition(1, 0));
    endChange();
    EXPECT_EQ(textOf(), "b\nd\n");
    yank('a', makePosition(1, 0), makePosition(2, 0));
    EXPECT_EQ(put('a', makePosition(2, 0), true), makePosition(3, 0));
    EXPECT_EQ(textOf(), "b\nd\nb\n");
}

TEST_F(Cuts, EmptyAndInvalidBuffers) {
    load("x\n");
    struct Case {
        int name;
        const char* message;
    } cases[] = {
        {0, "Cut buffer is empty\n"},
        {'q', "Cut buffer \"q is empty\n"},
        {'5', "Cut buffer \"5 is empty\n"},
        {'#', "Invalid cut buffer name: \"#\n"},
    };
    for (const Case& c : cases) {
        Position p = makePosition(0, 1);
        std::string shown = messagesOf([&] { p = put(c.name, makePosition(1, 0), false); });
        EXPECT_EQ(shown, c.message) << static_cast<char>(c.name);
        EXPECT_EQ(p, NoPosition);
        // A failed paste uses up the selection too, so a bad name does not carry over to the next
        // command.
        EXPECT_EQ(cuts.selected, 0);
    }
    // A digit names a buffer to paste from, but not one to yank into: '5' above is merely empty,
    // while '1' here is refused.
    EXPECT_EQ(messagesOf([&] { yank('1', makePosition(1, 0), makePosition(2, 0)); }),
              "Invalid cut buffer name: \"1\n");
    EXPECT_EQ(textOf(), "x\n");
}

TEST_F(Cuts, CharacterPasteAfterTheCursor) {
    load("abc\n\nxyz\n");
    yank('c', makePosition(1, 1), makePosition(1, 2)); // "b"
    put('c', makePosition(2, 0), true);                // an empty line: column 0
    EXPECT_EQ(textOf(), "abc\nb\nxyz\n");
    Position end = NoPosition;
    selectCutBuffer('c');
    beginChange(false);
    // With the last argument true the result is the last pasted character: b goes in after the y
    // at column 1, so it sits at column 2.
    end = pasteText(makePosition(3, 1), true, true); // after the y
    endChange();
    EXPECT_EQ(textOf(), "abc\nb\nxybz\n");
    EXPECT_EQ(end, makePosition(3, 2)); // the last pasted character
}

TEST_F(Cuts, TextOfManyBlocksPastesInOrder) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + std::string(60, '.') + "\n";
    load(text);
    ASSERT_GE(blocks.text.bytes(), 3 * BlockSize);
    yank('m', makePosition(3, 2), makePosition(190, 4));
    EXPECT_GT(cutBufferContents(cuts.named['m' - 'a']).size(), static_cast<size_t>(3 * BlockSize));
    // Change the text everywhere first: the yanked blocks must not change with it.
    beginChange(false);
    // Changing every third line spreads the edits over the whole text, including the range the
    // buffer refers to.
    for (LineNumber l = 1; l <= 200; l += 3)
        changeText(makePosition(l, 0), makePosition(l, 1), "#");
    endChange();
    beginChange(false);
    endChange();
    std::string before = textOf();
    put('m', makePosition(1, 0), false);
    size_t start = 0;
    for (int i = 0; i < 2; i++) start = text.find('\n', start) + 1;
    size_t stop = 0;
    for (int i = 0; i < 189; i++) stop = text.find('\n', stop) + 1;
    std::string yanked = text.substr(start + 2, stop + 4 - (start + 2));
    EXPECT_EQ(textOf(), yanked + before);
    checkStoreInvariants();
    char small[8];
    // A result not smaller than the space given means the text did not fit.
    EXPECT_GE(cutBufferText('m', small, sizeof small), static_cast<long>(sizeof small));
}

TEST_F(Cuts, ALineYankEndingAtABlockEnd) {
    std::string text;
    for (int i = 0; i < 40; i++) text += std::string(100, static_cast<char>('a' + i % 26)) + "\n";
    load(text);
    yank('e', makePosition(11, 0), makePosition(21, 0));
    char out[2048];
    EXPECT_EQ(cutBufferText('e', out, sizeof out), 1010);
    EXPECT_EQ(std::string(out), text.substr(1010, 1010));
    // 1010 bytes of space are one too few, because the copy also needs its closing zero.
    EXPECT_EQ(cutBufferText('e', out, 1010), 1010); // does not fit: length, nothing copied
    EXPECT_EQ(cutBufferText('1', out, sizeof out), -1);
    EXPECT_EQ(cutBufferText('z', out, sizeof out), 0);
    put('e', makePosition(41, 0), false);
    EXPECT_EQ(blocks.lineCount, 50);
    EXPECT_EQ(std::string(fetchLine(50)), std::string(100, 't'));
}

TEST_F(Cuts, NamedBuffersCarryTextToTheNextFile) {
    std::string big;
    for (int i = 0; i < 1000; i++) big += "from the first file " + std::string(79, 'f') + "\n";
    load(big);
    std::string first = tempName();
    yank('a', makePosition(1, 0), makePosition(1001, 0)); // 100 KB
    yank('s', makePosition(1, 0), makePosition(2, 0));    // one line: kept as its text
    yank(0, makePosition(1, 0), makePosition(2, 0));
    // Abandoning the text empties the numbered buffers but keeps the named ones, so only `a` still
    // holds on to the first file.
    messagesOf([] { abandonText(true); });
    EXPECT_TRUE(exists(first)); // a still refers to it
    EXPECT_FALSE(cuts.numbered[0].held);
    load("second\n", "second.txt");
    put('a', makePosition(1, 0), false);
    EXPECT_TRUE(textOf() == big + "second\n");
    put('s', makePosition(1, 0), false);
    EXPECT_TRUE(textOf() == big.substr(0, 100) + big + "second\n");
    // One file belongs to the current text and the other is the first text's, kept for `a`; `s`
    // needs none, as it holds its own text.
    EXPECT_EQ(tempFiles(), 2);
    yank('a', makePosition(2, 0), makePosition(3, 0)); // a is replaced: the first file goes
    EXPECT_FALSE(exists(first));
    EXPECT_EQ(tempFiles(), 1);
}

// An earlier temporary file a cleaner deleted is still open: its cuts are pasted from it.
TEST_F(Cuts, ADeletedEarlierTempFileStillPastes) {
    std::string big;
    for (int i = 0; i < 1000; i++) big += std::string(99, 't') + "\n";
    load(big);
    std::string first = tempName();
    yank('a', makePosition(1, 0), makePosition(1001, 0)); // 100 KB: kept in the first file
    messagesOf([] { abandonText(true); });
    // The unlink succeeding also shows that the file was still there after its text was abandoned.
    ASSERT_EQ(::unlink(first.c_str()), 0);
    load("other\n", "other.txt");
    std::string shown = messagesOf([&] { put('a', makePosition(1, 0), false); });
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(textOf() == big + "other\n");
}

TEST_F(Cuts, ReleasingAllBuffersLeavesNoTempFile) {
    std::string big;
    for (int i = 0; i < 1000; i++) big += std::string(99, 'r') + "\n";
    load(big);
    yank('a', makePosition(1, 0), makePosition(1001, 0)); // kept in the first file
    yank('b', makePosition(2, 0), makePosition(3, 0));    // kept as its text
    messagesOf([] { abandonText(true); });
    load("three\n", "three.txt");
    yank('c', makePosition(1, 0), makePosition(2, 0));
    yank(0, makePosition(1, 0), makePosition(2, 0));
    EXPECT_EQ(tempFiles(), 2);
    // This removes the current text's temporary file as well as the one kept for `a`, so it comes
    // after all other use of the store.
    releaseAllCutBuffers();
    EXPECT_EQ(tempFiles(), 0);
    for (const CutBuffer& b : cuts.named) EXPECT_FALSE(b.held);
    for (const CutBuffer& b : cuts.numbered) EXPECT_FALSE(b.held);
}

TEST_F(Cuts, TheDotBufferAndTheRememberedName) {
    load("abc\n");
    yank('.', makePosition(1, 0), makePosition(1, 2));
    EXPECT_EQ(cuts.remembered, 0); // "." is not remembered
    yank('x', makePosition(1, 1), makePosition(1, 3));
    EXPECT_EQ(cuts.remembered, 'x');
    // Pasting from "." leaves the remembered name alone as well, so the repeat below still finds x
    // and puts "bc" in front.
    put('.', makePosition(1, 0), false);
    EXPECT_EQ(textOf(), "ababc\n");
    repeatingNow = true;
    put(0, makePosition(1, 0), false); // repeats with x
    repeatingNow = false;
    EXPECT_EQ(textOf(), "bcababc\n");
}

} // namespace
