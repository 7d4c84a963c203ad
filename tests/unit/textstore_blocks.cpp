// The temporary file and its block cache: names, layout on disk byte for byte, copy-on-write,
// the five slots, the free-block collection, undo by swapping the header.
#include "textstore_support.h"

#include "host/system.h"

using namespace support;
using textstore::blocks;

namespace {

class Blocks : public StoreTest {};

// Lines of 100 characters (101 bytes with the line feed): 20 fill a block to 2020 bytes.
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

std::string blockOnDisk(const std::string& file, int number) {
    std::string all = readFile(file);
    if (all.size() < static_cast<size_t>(number + 1) * BlockSize) return "<short>";
    return all.substr(static_cast<size_t>(number) * BlockSize, BlockSize);
}

int entryOnDisk(const std::string& block0, int k) {
    return static_cast<unsigned char>(block0[2 * k]) |
           (static_cast<unsigned char>(block0[2 * k + 1]) << 8);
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

TEST_F(Blocks, LayoutOnDiskByteForByte) {
    std::string text = hundredCharLines(20 * 300); // 300 blocks: entries above 255
    load(text);
    std::string temp = tempName();
    // The header on disk lists no block yet; entry 0 marks the text's LF line ends and that it
    // is what its file holds.
    std::string empty(BlockSize, '\0');
    empty[0] = static_cast<char>(LinesEndInLf | TextUnchanged);
    EXPECT_EQ(blockOnDisk(temp, 0), empty);
    beginChange(false); // the outermost group writes the header
    endChange();
    std::string header = blockOnDisk(temp, 0);
    EXPECT_EQ(entryOnDisk(header, 0), LinesEndInLf | TextUnchanged);
    ASSERT_EQ(textBlockCount(), 300);
    for (int k = 1; k <= 300; k++) {
        ASSERT_EQ(entryOnDisk(header, k), blocks.header[k]) << k;
        ASSERT_NE(blocks.header[k], 0) << k;
    }
    for (int k = 301; k < HeaderEntries; k++) ASSERT_EQ(entryOnDisk(header, k), 0) << k;
    EXPECT_GT(entryOnDisk(header, 300), 255); // the high byte is in use and comes second

    // Block 1: the full path, NUL padded.
    std::string expectedName = path("file.txt");
    std::string nameBlock = blockOnDisk(temp, 1);
    EXPECT_EQ(nameBlock.substr(0, expectedName.size()), expectedName);
    EXPECT_EQ(nameBlock.substr(expectedName.size()),
              std::string(BlockSize - expectedName.size(), '\0'));

    // Text blocks: whole lines, NUL padded, in header order.
    std::string rebuilt;
    for (int k = 1; k <= 300; k++) {
        std::string data = blockOnDisk(temp, blocks.header[k]);
        size_t end = data.find('\0');
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(data[end - 1], '\n');
        ASSERT_EQ(data.find_first_not_of('\0', end), std::string::npos);
        ASSERT_EQ(end, 2020u);
        rebuilt += data.substr(0, end);
    }
    EXPECT_EQ(rebuilt, text);

    // Given up while a named buffer still holds text in it: the file stays, marked given up.
    selectCutBuffer('a');
    cutText(makePosition(1, 0), makePosition(2, 0));
    messagesOf([] { EXPECT_TRUE(abandonText(true)); });
    ASSERT_TRUE(exists(temp));
    std::string givenUp(BlockSize, '\0');
    givenUp[1] = 0x7F;
    EXPECT_EQ(blockOnDisk(temp, 1), givenUp);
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
    std::string longName = "/" + std::string(3000, 'n');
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

TEST_F(Blocks, ChangedBlocksGoToFreshBlocksNeverOverTheirOldCopy) {
    load(hundredCharLines(20 * 3));
    beginChange(false);
    endChange();
    BlockNumber old2 = blocks.header[2];
    std::string oldCopy = blockOnDisk(tempName(), old2);
    beginChange(false);
    changeText(makePosition(21, 0), makePosition(21, 6), "CHANGE");
    endChange();
    syncBlocks();
    EXPECT_NE(blocks.header[2], old2);
    EXPECT_EQ(blockOnDisk(tempName(), old2), oldCopy); // the undo state is intact
    std::string fresh = blockOnDisk(tempName(), blocks.header[2]);
    EXPECT_EQ(fresh.substr(0, 6), "CHANGE");
}

// A global delete rewrites each block it touches once in its change group: 40 blocks, a line
// of every ten deleted, make 40 new blocks (the file had none free) and no more.
TEST_F(Blocks, AOnePassDeleteWritesEachBlockOnce) {
    load(hundredCharLines(20 * 40));
    beginChange(false);
    endChange();
    ASSERT_EQ(textBlockCount(), 40);
    long before = host::handleLength(blocks.tempHandle);
    beginChange(false);
    long deleted = deleteLinesWhere(
        1, blocks.lineCount,
        [](LineNumber line, const char*, int, void*) { return line % 10 == 3 ? 1 : 0; }, nullptr);
    endChange();
    syncBlocks();
    EXPECT_EQ(deleted, 80);
    EXPECT_EQ(textBlockCount(), 40);
    EXPECT_EQ(host::handleLength(blocks.tempHandle) - before, 40L * BlockSize);
    undoChange();
    EXPECT_EQ(textOf(), hundredCharLines(20 * 40));
}

TEST_F(Blocks, TheTwoMostRecentSlotsAreNeverTheVictim) {
    load(hundredCharLines(20 * 12));
    ASSERT_EQ(textBlockCount(), 12);
    const uint16_t order[] = {1, 2, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12, 3, 1, 12};
    uint16_t previous = 0;
    for (uint16_t k : order) {
        uint32_t counter = blocks.changeCounter;
        bool cached = false;
        for (const CacheSlot& s : blocks.slots) cached = cached || s.index == k;
        char* data = getBlock(k);
        EXPECT_EQ(blocks.changeCounter, counter + (cached ? 0u : 1u))
            << "a load advances the counter";
        ASSERT_EQ(blocks.slots[blocks.mostRecent].index, k);
        if (previous && previous != k) {
            ASSERT_EQ(blocks.slots[blocks.usedBefore].index, previous) << "after " << k;
        }
        char expected[8];
        std::snprintf(expected, sizeof expected, "%06d", (k - 1) * 20);
        ASSERT_EQ(std::string(data, 6), expected) << "block " << k;
        previous = k;
    }
    // A dirty victim is written to a fresh block, never over its old copy.
    syncBlocks();
    char* data = getBlock(5);
    BlockNumber old5 = blocks.header[5];
    data[0] = 'Z';
    markBlockDirty(data);
    for (uint16_t k = 6; k <= 11; k++) getBlock(k); // pushes block 5 out
    bool still = false;
    for (const CacheSlot& s : blocks.slots) still = still || s.index == 5;
    EXPECT_FALSE(still);
    EXPECT_NE(blocks.header[5], old5);
    EXPECT_EQ(getBlock(5)[0], 'Z') << "read back before it reaches the file";
    flushBlocks(); // evicted blocks may wait to be written together
    EXPECT_EQ(blockOnDisk(tempName(), blocks.header[5])[0], 'Z');
    EXPECT_EQ(blockOnDisk(tempName(), old5)[0], '0');
}

// The text as the header on disk gives it: what a recovery from the file would find.
std::string textByHeaderOnDisk(const std::string& temp) {
    std::string header = blockOnDisk(temp, 0);
    std::string text;
    for (int k = 1; k < HeaderEntries && entryOnDisk(header, k) != 0; k++) {
        std::string data = blockOnDisk(temp, entryOnDisk(header, k));
        text += data.substr(0, data.find('\0'));
    }
    return text;
}

// Empty when the header on disk gives the expected text, else where it first differs (the
// texts are too long to show whole).
std::string differenceOnDisk(const std::string& temp, const std::string& expected) {
    std::string found = textByHeaderOnDisk(temp);
    if (found == expected) return "";
    size_t at = 0;
    while (at < found.size() && at < expected.size() && found[at] == expected[at]) at++;
    return "differs at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           ": \"" + found.substr(at, 16) + "\"";
}

TEST_F(Blocks, TheHeaderOnDiskListsOnlyBlocksInTheFile) {
    // Blocks flushed out of the cache may wait to be written together; the header written at
    // the start of a group must never list one still waiting, and in the middle of a group the
    // file still holds the text as the group found it. With `sync` the file is also closed and
    // opened again at the start of a group.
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
                ASSERT_EQ(differenceOnDisk(temp, before), "")
                    << "sync " << sync << " line " << line;
            }
            endChange();
        }
        std::string changed = textOf();
        EXPECT_NE(changed, text);
        beginChange(false);
        endChange();
        EXPECT_EQ(differenceOnDisk(temp, changed), "") << "sync " << sync;
        checkStoreInvariants();
        messagesOf([] { abandonText(true); });
    }
}

// A write in the middle of a change group (as a global's "w" makes) uses the write-behind run's
// memory for its output: the changed blocks it pushes out of the cache go to the file at once,
// the file written holds the text, and the group ends with the header on disk giving it.
TEST_F(Blocks, AWriteInsideAChangeGroupPushesChangedBlocksStraightOut) {
    std::string text = hundredCharLines(20 * 40);
    load(text);
    std::string temp = tempName();
    beginChange(false);
    endChange();
    beginChange(false);
    for (LineNumber line = 1; line <= blocks.lineCount; line += 20)
        insertText(makePosition(line, 0), "+");
    std::string copy = path("copy.txt");
    int dirty = 0;
    for (const CacheSlot& s : blocks.slots) dirty += s.dirty;
    ASSERT_GT(dirty, 0);
    bool written = false;
    messagesOf([&] { written = writeText(copy.c_str(), true); });
    EXPECT_TRUE(written);
    std::string changed = textOf();
    EXPECT_NE(changed, text);
    EXPECT_TRUE(readFile(copy) == changed);
    EXPECT_EQ(differenceOnDisk(temp, text), ""); // the group has not ended
    endChange();
    EXPECT_EQ(differenceOnDisk(temp, changed), "");
    checkStoreInvariants();
    // Later flushes wait in the run again.
    beginChange(false);
    for (LineNumber line = 2; line <= blocks.lineCount; line += 20)
        insertText(makePosition(line, 0), "-");
    std::string again = textOf();
    endChange();
    EXPECT_EQ(differenceOnDisk(temp, again), "");
}

TEST_F(Blocks, AnEmptiedBlockIsRemovedAndTheCacheFollows) {
    load(hundredCharLines(20 * 4));
    LineNumber count = blocks.lineCount;
    getBlock(4);
    char* two = getBlock(2);
    BlockNumber three = blocks.header[3], four = blocks.header[4];
    std::memset(two, 0, BlockSize);
    markBlockDirty(two);
    EXPECT_EQ(textBlockCount(), 3);
    EXPECT_EQ(blocks.lineCount, count - 20);
    EXPECT_EQ(blocks.header[2], three);
    EXPECT_EQ(blocks.header[3], four);
    EXPECT_EQ(blocks.header[4], 0);
    EXPECT_EQ(blocks.lastLine[3], 60);
    EXPECT_EQ(blocks.lastLine[4], BeyondLastLine);
    char* moved = getBlock(3); // the slot that held block 4 now holds index 3
    EXPECT_EQ(std::string(moved, 6), "000060");
    checkStoreInvariants();
}

TEST_F(Blocks, InsertBlockMakesRoomAndReturnsAnEmptyBlock) {
    load(hundredCharLines(20 * 3));
    getBlock(2);
    char* fresh = insertBlock(2);
    EXPECT_EQ(std::string(fresh, BlockSize), std::string(BlockSize, '\0'));
    EXPECT_EQ(blocks.lastLine[2], blocks.lastLine[1]);
    EXPECT_EQ(blocks.lastLine[3], 40);
    EXPECT_EQ(std::string(getBlock(3), 6), "000020"); // the old block 2, now index 3
    std::memcpy(fresh, "new\n", 4);
    markBlockDirty(fresh);
    EXPECT_EQ(blocks.lineCount, 61);
    EXPECT_EQ(std::string(fetchLine(21)), "new");
    checkStoreInvariants();
}

TEST_F(Blocks, FreeBlocksAreCollectedAndReused) {
    options::state.undolevels.value = 1; // one text to go back to, as undo swaps it
    load(hundredCharLines(20 * 2));
    std::string temp = tempName();
    // Blocks 0 and 1 are never free; those the headers list are used; the rest is free.
    collectFreeBlocks();
    auto isFree = [](int n) { return (blocks.freeMap[n / 8] >> (n % 8)) & 1; };
    EXPECT_FALSE(isFree(0));
    EXPECT_FALSE(isFree(1));
    EXPECT_FALSE(isFree(blocks.header[1]));
    EXPECT_FALSE(isFree(blocks.header[2]));
    EXPECT_TRUE(isFree(4095));
    // Three groups each rewriting block 1: the copies of two groups ago come back into use.
    long sizeAfterFirst = 0;
    for (int round = 0; round < 6; round++) {
        beginChange(false);
        changeText(makePosition(1, 0), makePosition(1, 1), round % 2 ? "x" : "y");
        endChange();
        syncBlocks();
        if (round == 2) sizeAfterFirst = static_cast<long>(readFile(temp).size());
    }
    EXPECT_EQ(static_cast<long>(readFile(temp).size()), sizeAfterFirst)
        << "the file stopped growing";
    EXPECT_LE(sizeAfterFirst, 8L * BlockSize);
    // The lowest free block is taken first.
    blocks.freeMap.fill(0);
    blocks.freeMap[2] = 0x30; // blocks 20 and 21
    EXPECT_EQ(allocateBlock(), 20 * BlockSize);
    EXPECT_EQ(allocateBlock(), 21 * BlockSize);
    EXPECT_EQ(allocateBlock(), static_cast<int32_t>(readFile(temp).size())); // none free: append
}

TEST_F(Blocks, TheCollectionSeesEveryHeaderEntry) {
    // Each of the three headers (the text's, block 0's, undo's) lists a block at entries on
    // both sides of where the collection passes over empty entries in runs.
    load("a\n");
    syncBlocks();
    auto isFree = [](int n) { return (blocks.freeMap[n / 8] >> (n % 8)) & 1; };
    const int entries[] = {1, 2, 15, 16, 17, 31, 32, 500, 1008, 1022, 1023};
    for (int source = 0; source < 3; source++) {
        HeaderBlock header = blocks.header, undo = blocks.undoHeader;
        std::array<unsigned char, BlockSize> onDisk = blocks.headerOnDisk;
        int number = 3000;
        for (int entry : entries) {
            BlockNumber listed = static_cast<BlockNumber>(number++);
            if (source == 0) blocks.header[entry] = listed;
            if (source == 1) blocks.undoHeader[entry] = listed;
            if (source == 2) {
                blocks.headerOnDisk[2 * entry] = static_cast<unsigned char>(listed & 0xFF);
                blocks.headerOnDisk[2 * entry + 1] = static_cast<unsigned char>(listed >> 8);
            }
        }
        ASSERT_EQ(blocks.headerOnDiskHandle, blocks.tempHandle); // block 0 is read from memory
        collectFreeBlocks();
        for (int n = 3000; n < number; n++) EXPECT_FALSE(isFree(n)) << source << " " << n;
        EXPECT_TRUE(isFree(number));
        EXPECT_TRUE(isFree(2999));
        blocks.header = header;
        blocks.undoHeader = undo;
        blocks.headerOnDisk = onDisk;
    }
}

TEST_F(Blocks, CutBufferBlocksAreKeptByTheCollection) {
    load(hundredCharLines(20 * 2));
    beginChange(false);
    endChange();
    selectCutBuffer('q');
    cutText(makePosition(1, 0), makePosition(3, 0));
    BlockNumber held = textstore::cuts.named['q' - 'a'].blocks[0];
    beginChange(false);
    deleteText(makePosition(1, 0), makePosition(41, 0));
    endChange();
    beginChange(false); // now neither header lists the yanked block
    endChange();
    EXPECT_FALSE((blocks.freeMap[held / 8] >> (held % 8)) & 1);
    selectCutBuffer('q');
    pasteText(makePosition(1, 0), false, false);
    EXPECT_EQ(std::string(fetchLine(1)).substr(0, 6), "000000");
    EXPECT_EQ(std::string(fetchLine(2)).substr(0, 6), "000001");
}

TEST_F(Blocks, UnreadableHeaderStopsReuseUntilTheNextCollection) {
    load("a\nb\n");
    std::string temp = tempName();
    int good = blocks.tempHandle;
    blocks.tempHandle = ::open(temp.c_str(), O_WRONLY); // reads fail on this handle
    std::string shown = messagesOf([] { collectFreeBlocks(); });
    EXPECT_EQ(shown, "garbage() failed to read oldhdr??\n");
    for (uint8_t byte : blocks.freeMap) ASSERT_EQ(byte, 0);
    long length = static_cast<long>(readFile(temp).size());
    EXPECT_EQ(allocateBlock(), length);
    ::close(blocks.tempHandle);
    blocks.tempHandle = good;
    EXPECT_EQ(messagesOf([] { collectFreeBlocks(); }), "");
}

TEST_F(Blocks, ShortReadOfABlockIsReported) {
    load("a\nb\n");
    syncBlocks();
    resetBlocks();
    HeaderBlock saved = blocks.header;
    (void)saved;
    blocks.header[1] = 900; // far past the end of the file
    std::string shown = messagesOf([] { getBlock(1); });
    EXPECT_EQ(shown, "Error reading back from tmp file!\n");
}

TEST_F(Blocks, AHeaderNamingTheNameBlockReadsThatBlock) {
    // Blocks are read with their neighbours, never the first two; a damaged header that names
    // one of them still gets just that block.
    load("a\nb\n");
    syncBlocks();
    resetBlocks();
    blocks.header[1] = 1;
    std::string name = path("file.txt");
    std::string data;
    std::string shown = messagesOf([&] { data = getBlock(1); });
    EXPECT_EQ(shown, "");
    EXPECT_EQ(data, name);
}

TEST_F(Blocks, SyncOptionReopensTheFile) {
    load("a\n");
    options::state.sync = 1;
    beginChange(false);
    insertText(makePosition(1, 0), "b");
    endChange();
    syncBlocks();
    EXPECT_GE(blocks.tempHandle, 0);
    EXPECT_EQ(textOf(), "ba\n");
    resetBlocks(); // read back through the reopened handle
    HeaderBlock onDisk;
    ASSERT_TRUE(readHeaderBlock(onDisk));
    options::state.sync = 0;
}

TEST_F(Blocks, UndoSwapsTheHeader) {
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
    EXPECT_EQ(entryOnDisk(blockOnDisk(temp, 0), 0) & TextUnchanged, TextUnchanged);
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
    EXPECT_EQ(entryOnDisk(blockOnDisk(temp, 0), 0) & TextUnchanged, 0);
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
    // Across blocks the old text stays in what is written.
    keepOpenChange(makePosition(20, 5), makePosition(21, 5));
    EXPECT_EQ(differenceOnDisk(temp, typed), "");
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
