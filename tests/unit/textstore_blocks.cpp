// The temporary file: names, the layout on disk, copy-on-write (the root block on disk always
// names a whole text whose blocks nothing writes over), blocks given back and taken again,
// reading failures, `sync`, undo, and the text of an open change group kept on disk.
#include "textstore_support.h"

#include "host/system.h"

using namespace support;
using textstore::blocks;

namespace {

class Blocks : public StoreTest {};

// Lines of 100 characters (101 bytes with the line feed), numbered.
std::string hundredCharLines(int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        char line[128];
        std::snprintf(line, sizeof line, "%06d", i);
        text += line;
        text += std::string(94, static_cast<char>('a' + i % 26));
        text += '\n';
    }
    return text;
}

std::string blockOnDisk(const std::string& file, uint64_t number) {
    std::string all = readFile(file);
    if (all.size() < static_cast<size_t>(number + 1) * BlockSize) return "<short>";
    return all.substr(static_cast<size_t>(number) * BlockSize, BlockSize);
}

// The text the root block on disk names, read as the recovery programs read it; "<none>" when
// block 0 holds no root, "<damaged>" when the index does not hold together.
std::string textByRootOnDisk(const std::string& temp) {
    std::string root = blockOnDisk(temp, 0);
    layout::Root r{};
    if (root == "<short>" || !layout::decodeRoot(reinterpret_cast<const unsigned char*>(root.data()), r))
        return "<none>";
    std::string text;
    struct Walk {
        const std::string& temp;
        std::string& text;
        bool go(uint64_t block, int level) {
            std::string b = blockOnDisk(temp, block);
            if (b == "<short>") return false;
            layout::IndexEntry e[layout::IndexEntries];
            int n = layout::decodeIndex(reinterpret_cast<const unsigned char*>(b.data()), level, e);
            if (n == 0) return false;
            for (int i = 0; i < n; i++) {
                if (level > 1) {
                    if (!go(e[i].block, level - 1)) return false;
                    continue;
                }
                std::string t = blockOnDisk(temp, e[i].block);
                if (t == "<short>") return false;
                text += t.substr(0, e[i].bytes);
            }
            return true;
        }
    } walk{temp, text};
    if (r.top != 0 && !walk.go(r.top, static_cast<int>(r.depth))) return "<damaged>";
    if (text.size() != r.bytes) return "<damaged>";
    return text;
}

uint32_t marksOnDisk(const std::string& temp) {
    std::string root = blockOnDisk(temp, 0);
    layout::Root r{};
    if (!layout::decodeRoot(reinterpret_cast<const unsigned char*>(root.data()), r)) return 0;
    return r.marks;
}

// Empty when the root on disk gives the expected text, else where it first differs (the texts
// are too long to show whole).
std::string differenceOnDisk(const std::string& temp, const std::string& expected) {
    std::string found = textByRootOnDisk(temp);
    if (found == expected) return "";
    size_t at = 0;
    while (at < found.size() && at < expected.size() && found[at] == expected[at]) at++;
    return "differs at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           ": \"" + found.substr(at, 16) + "\"";
}

TEST_F(Blocks, TempFileNameFollowsTheDirectoryOption) {
    char name[256];
    char expected[256];
    const struct {
        const char* directory;
        const char* prefix;
    } cases[] = {{"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}, {"", ""}, {"rel", "rel/"}};
    for (const auto& c : cases) {
        setString(options::state.directory, c.directory);
        tempFileName(0x2a, name, sizeof name);
        std::snprintf(expected, sizeof expected, "%stmz_%lx.2a", c.prefix, processId());
        EXPECT_STREQ(name, expected) << "directory \"" << c.directory << "\"";
    }
    // A buffer too small is cut, never overrun.
    char small[8];
    std::memset(small, 'x', sizeof small);
    setString(options::state.directory, "/a/very/long/folder");
    tempFileName(1, small, sizeof small);
    EXPECT_LT(std::strlen(small), sizeof small);
}

TEST_F(Blocks, EachTextGetsTheNextTempNumber) {
    uint16_t before = blocks.tempNumber;
    load("one\n");
    EXPECT_EQ(blocks.tempNumber, before + 1);
    char expected[512];
    std::snprintf(expected, sizeof expected, "%s/tmz_%lx.%x", folder.c_str(), processId(),
                  before + 1u);
    EXPECT_EQ(tempName(), expected);
    EXPECT_TRUE(exists(tempName()));
    struct stat st;
    ASSERT_EQ(::stat(tempName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    messagesOf([] { abandonText(true); });
    EXPECT_FALSE(exists(tempName()));
    load("two\n", "other.txt");
    EXPECT_EQ(blocks.tempNumber, before + 2);
}

TEST_F(Blocks, LayoutOnDisk) {
    std::string text = hundredCharLines(20 * 300); // 600 KB: an index of two levels
    load(text);
    std::string temp = tempName();
    // A text loaded and not changed: no root block yet (its file holds it).
    EXPECT_EQ(blockOnDisk(temp, 0), std::string(BlockSize, '\0'));
    beginChange(false); // the outermost group writes the root block
    endChange();
    std::string root = blockOnDisk(temp, 0);
    layout::Root r{};
    ASSERT_TRUE(layout::decodeRoot(reinterpret_cast<const unsigned char*>(root.data()), r));
    EXPECT_EQ(r.marks, LinesEndInLf | TextUnchanged);
    EXPECT_EQ(r.bytes, text.size());
    EXPECT_EQ(r.feeds, 6000u);
    EXPECT_EQ(r.depth, 2u);
    EXPECT_EQ(textByRootOnDisk(temp), text);
    // Block 1: the full path, NUL padded.
    std::string expectedName = path("file.txt");
    std::string nameBlock = blockOnDisk(temp, 1);
    EXPECT_EQ(nameBlock.substr(0, expectedName.size()), expectedName);
    EXPECT_EQ(nameBlock.substr(expectedName.size()),
              std::string(BlockSize - expectedName.size(), '\0'));
    // Given up while a named buffer still holds text in it: the file stays, marked given up.
    selectCutBuffer('a');
    cutText(makePosition(1, 0), makePosition(1001, 0)); // 100 KB: kept as a part of the text
    messagesOf([] { EXPECT_TRUE(abandonText(true)); });
    ASSERT_TRUE(exists(temp));
    std::string givenUp(BlockSize, '\0');
    givenUp[1] = 0x7F;
    EXPECT_EQ(blockOnDisk(temp, 1), givenUp);
}

// Whatever a change group writes, the text the root block on disk names is whole until the
// group's end names the new one: nothing writes over a block of the text on disk.
TEST_F(Blocks, TheRootOnDiskNamesAWholeTextThroughoutAChange) {
    std::string text = hundredCharLines(20 * 40);
    for (int sync : {0, 1}) {
        options::state.sync = static_cast<uint8_t>(sync);
        load(text);
        std::string temp = tempName();
        beginChange(false);
        endChange();
        ASSERT_EQ(differenceOnDisk(temp, text), "") << "sync " << sync;
        for (int round = 0; round < 2; round++) {
            std::string before = textOf();
            beginChange(false);
            ASSERT_EQ(differenceOnDisk(temp, before), "") << "sync " << sync << " round " << round;
            for (LineNumber line = 1; line <= blocks.lineCount; line += 20) {
                insertText(makePosition(line, 0), "+");
                flushBlocks(); // every changed block goes out to the file
                ASSERT_EQ(differenceOnDisk(temp, before), "")
                    << "sync " << sync << " line " << line;
            }
            endChange();
            ASSERT_EQ(differenceOnDisk(temp, textOf()), "");
        }
        checkStoreInvariants();
        messagesOf([] { abandonText(true); });
    }
    options::state.sync = 0;
}

// A one-pass delete of many lines copies each block it touches once, and the blocks of undo
// levels given up come back to be taken again: the file stops growing.
TEST_F(Blocks, BlocksOfTextsNoLongerKeptAreTakenAgain) {
    options::state.undolevels.value = 2;
    load(hundredCharLines(20 * 40));
    beginChange(false);
    endChange();
    textstore::Store& s = textstore::store();
    uint64_t before = s.fileBlocks();
    beginChange(false);
    long deleted = deleteLinesWhere(
        1, blocks.lineCount,
        [](LineNumber line, const char*, Column, void*) { return line % 10 == 3 ? 1 : 0; }, nullptr);
    endChange();
    EXPECT_EQ(deleted, 80);
    // 80 KB of text in 4 KB blocks: about 20 copied, a few index blocks.
    EXPECT_LE(s.fileBlocks() - before, 30u);
    for (int round = 0; round < 50; round++) {
        beginChange(false);
        for (LineNumber line = 1; line <= blocks.lineCount; line += 7)
            changeText(makePosition(line, 0), makePosition(line, 1), round % 2 ? "x" : "y");
        endChange();
    }
    uint64_t grown = s.fileBlocks();
    for (int round = 0; round < 50; round++) {
        beginChange(false);
        for (LineNumber line = 1; line <= blocks.lineCount; line += 7)
            changeText(makePosition(line, 0), makePosition(line, 1), round % 2 ? "x" : "y");
        endChange();
    }
    EXPECT_EQ(s.fileBlocks(), grown);
    checkStoreInvariants();
}

// A cut shares the text's blocks; the text changed everywhere after it leaves the cut as it was.
TEST_F(Blocks, ACutKeepsTheBlocksItShares) {
    std::string text = hundredCharLines(20 * 30);
    load(text);
    textstore::Store& s = textstore::store();
    uint64_t used = s.fileBlocks() - s.freeBlocks();
    selectCutBuffer('k');
    cutText(makePosition(5, 0), makePosition(500, 0)); // 50 KB
    // The cut copies the two blocks at its ends and writes the one node above them, no more.
    EXPECT_LE(s.fileBlocks() - s.freeBlocks(), used + 3);
    beginChange(false);
    for (LineNumber line = 1; line <= blocks.lineCount; line++)
        changeText(makePosition(line, 3), makePosition(line, 4), "#");
    endChange();
    size_t from = 4 * 101, to = 499 * 101;
    EXPECT_TRUE(cutBufferContents(textstore::cuts.named['k' - 'a']) == text.substr(from, to - from));
    checkStoreInvariants();
}

TEST_F(Blocks, AReadFailureIsReportedAndTheTextIsWrittenNowhere) {
    load(hundredCharLines(20 * 40));
    beginChange(false);
    endChange();
    std::string temp = tempName();
    // The file cut short under the store: its blocks cannot be read back.
    ASSERT_TRUE(host::truncateHandle(blocks.tempHandle, 2 * BlockSize));
    textstore::Store& s = textstore::store();
    s.flushCache();
    std::string out(static_cast<size_t>(blocks.text.bytes()), '\0');
    // A fresh look at every block: the cache holds at most a few.
    s.read(blocks.text, 0, blocks.text.bytes(), out.data());
    EXPECT_TRUE(s.damaged());
    bool ok = true;
    std::string shown = messagesOf([&] { ok = writeText(path("copy.txt").c_str(), true); });
    EXPECT_FALSE(ok);
    EXPECT_NE(shown.find("NOT WRITTEN"), std::string::npos) << shown;
}

TEST_F(Blocks, SyncOptionReopensTheFile) {
    load("a\n");
    options::state.sync = 1;
    int before = blocks.tempHandle;
    (void)before;
    beginChange(false);
    insertText(makePosition(1, 0), "b");
    endChange();
    syncBlocks();
    EXPECT_GE(blocks.tempHandle, 0);
    EXPECT_EQ(textOf(), "ba\n");
    EXPECT_EQ(differenceOnDisk(tempName(), "ba\n"), "");
    beginChange(false);
    insertText(makePosition(1, 0), "c");
    endChange();
    EXPECT_EQ(differenceOnDisk(tempName(), "cba\n"), "");
    options::state.sync = 0;
}

TEST_F(Blocks, StoreFileNameMakesNamesComplete) {
    load("x\n");
    char cwd[1024];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const struct {
        const char* name;
        std::string stored;
    } cases[] = {{"readme", std::string(cwd) + "/readme"},
                 {"/abs/name", "/abs/name"},
                 {"", std::string(cwd) + "/foo"}};
    for (const auto& c : cases) {
        storeFileName(c.name);
        std::string block = blockOnDisk(tempName(), 1);
        EXPECT_EQ(block.substr(0, block.find('\0')), c.stored) << c.name;
        EXPECT_EQ(block.size(), static_cast<size_t>(BlockSize));
    }
    // A name longer than the block is cut and still ends in a NUL.
    std::string longName = "/" + std::string(5000, 'n');
    storeFileName(longName.c_str());
    std::string block = blockOnDisk(tempName(), 1);
    EXPECT_EQ(block.substr(0, BlockSize - 1), longName.substr(0, BlockSize - 1));
    EXPECT_EQ(block[BlockSize - 1], '\0');
}

TEST_F(Blocks, StoreFileNameForgetsTheLineUndoLine) {
    static int forgotten = 0;
    textstore::callbacks.forgetULine = [] { forgotten++; };
    load("x\n");
    int before = forgotten;
    storeFileName("n");
    EXPECT_EQ(forgotten, before + 1);
    textstore::callbacks.forgetULine = nullptr;
}

TEST_F(Blocks, UndoGoesBackAndTheUndoOfAnUndoForward) {
    options::state.undolevels.value = 1;
    std::string shown = load("one\ntwo\nthree\n");
    EXPECT_EQ(messagesOf([] { EXPECT_FALSE(undoChange()); }),
              "You haven't modified this file yet.\n");
    cursor = makePosition(2, 1);
    beginChange(false);
    deleteText(makePosition(2, 0), makePosition(3, 0));
    insertText(makePosition(1, 0), "zero\n");
    cursor = makePosition(1, 0);
    endChange();
    EXPECT_EQ(textOf(), "zero\none\nthree\n");
    EXPECT_TRUE(blocks.textFlags & Modified);
    EXPECT_TRUE(blocks.textFlags & Undoable);
    uint32_t counter = blocks.changeCounter;
    EXPECT_TRUE(undoChange());
    EXPECT_GT(blocks.changeCounter, counter);
    EXPECT_EQ(textOf(), "one\ntwo\nthree\n");
    EXPECT_EQ(cursor, makePosition(2, 1)); // where the undone change began
    EXPECT_TRUE(undoChange());             // the undo of an undo
    EXPECT_EQ(textOf(), "zero\none\nthree\n");
    checkStoreInvariants();
}

TEST_F(Blocks, UndoBringsTheCursorWithinTheText) {
    options::state.undolevels.value = 1;
    load("one\n");
    cursor = makePosition(1, 0);
    beginChange(false);
    insertText(makePosition(2, 0), "two\nthree\n");
    endChange();
    cursor = makePosition(3, 2);
    beginChange(false);
    cursor = makePosition(3, 2);
    deleteText(makePosition(1, 0), makePosition(2, 0));
    endChange();
    ASSERT_TRUE(undoChange());
    EXPECT_EQ(textOf(), "one\ntwo\nthree\n");
    ASSERT_TRUE(undoChange());
    EXPECT_EQ(textOf(), "two\nthree\n");
    EXPECT_EQ(cursor, makePosition(2, 0)); // line 3 no longer exists
}

// Text entry keeps its open group's text in the temporary file as it goes: block 0 then gives
// the text as it stands, less the old text still to be replaced, while undo still goes back to
// where the group began and the file does not grow with every keep.
TEST_F(Blocks, AnOpenGroupKeptGivesItsTextOnDiskAndUndoStillTakesItAllBack) {
    std::string text = hundredCharLines(20 * 10);
    load(text);
    std::string temp = tempName();
    beginChange(false);
    endChange();
    EXPECT_EQ(marksOnDisk(temp) & TextUnchanged, TextUnchanged);
    beginChange(false);
    LineNumber line = 95; // in the fifth block
    long lengthAfterFirstKeeps = 0;
    for (int key = 0; key < 300; key++) {
        insertText(makePosition(line, key), key % 40 == 39 ? "\n" : "k");
        if (key % 40 == 39) line++;
        keepOpenChange(makePosition(line, 0), makePosition(line, 0));
        ASSERT_EQ(differenceOnDisk(temp, textOf()), "") << "key " << key;
        if (key == 2) lengthAfterFirstKeeps = host::handleLength(blocks.tempHandle);
    }
    // Each keep frees the blocks the one before wrote.
    EXPECT_LE(host::handleLength(blocks.tempHandle), lengthAfterFirstKeeps + 4L * BlockSize);
    EXPECT_EQ(marksOnDisk(temp) & TextUnchanged, 0u);
    // Old text still to be replaced (the "$" of a change, characters backed over) is left out.
    std::string typed = textOf();
    Position from = makePosition(3, 10), to = makePosition(3, 30);
    keepOpenChange(from, to);
    std::string expected = typed;
    size_t lineThree = 2 * 101;
    expected.erase(lineThree + 10, 20);
    EXPECT_EQ(differenceOnDisk(temp, expected), "");
    EXPECT_EQ(textOf(), typed); // the store itself is not changed
    checkStoreInvariants();
    // Across lines too.
    keepOpenChange(makePosition(20, 5), makePosition(21, 5));
    expected = typed;
    size_t lineTwenty = expected.find('\n', 0);
    for (int l = 2; l < 20; l++) lineTwenty = expected.find('\n', lineTwenty + 1);
    expected.erase(lineTwenty + 1 + 5, 101);
    EXPECT_EQ(differenceOnDisk(temp, expected), "");
    endChange();
    EXPECT_EQ(differenceOnDisk(temp, typed), "");
    EXPECT_TRUE(undoChange());
    EXPECT_EQ(textOf(), text);
    EXPECT_EQ(differenceOnDisk(temp, text), "");
    EXPECT_TRUE(redoChange());
    EXPECT_EQ(textOf(), typed);
    checkStoreInvariants();
    // Outside a change group nothing is written.
    keepOpenChange(from, to);
    EXPECT_EQ(differenceOnDisk(temp, typed), "");
}

} // namespace
