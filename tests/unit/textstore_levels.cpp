// The undo levels: the lines a global still has to visit follow their text through an undo
// inside its command, the free-block collection keeps every kept level's blocks, and a full
// temporary file gives up the oldest levels, with a message, before anything is refused.
#include "textstore_support.h"

#include "textstore/levels.h"
#include "textstore/walk.h"

#include <unistd.h>

using namespace support;
using textstore::blocks;
using textstore::lines;

namespace {

class Levels : public StoreTest {};

void deleteLine(LineNumber line) {
    beginChange(false);
    deleteText(makePosition(line, 0), makePosition(line + 1, 0));
    endChange();
}

TEST_F(Levels, AnUndoInsideAGlobalCarriesTheLinesStillToVisit) {
    load("x1\na\nx2\nb\nx3\nc\n");
    deleteLine(2);      // x1 x2 b x3 c
    deleteLine(3);      // x1 x2 x3 c
    beginChange(false); // the global's own group
    startWalk();
    for (LineNumber line : {1, 2, 3}) markWalkLine(line);
    ASSERT_EQ(nextWalkLine(), 1);
    // Its command on x1: the line goes, then an undo brings it back with the text before it.
    deleteText(makePosition(1, 0), makePosition(2, 0)); // x2 x3 c
    ASSERT_TRUE(undoChange());                          // x1 x2 x3 c
    EXPECT_EQ(textOf(), "x1\nx2\nx3\nc\n");
    ASSERT_TRUE(undoChange()); // x1 x2 b x3 c: "b" comes back between x2 and x3
    EXPECT_EQ(textOf(), "x1\nx2\nb\nx3\nc\n");
    EXPECT_EQ(nextWalkLine(), 2);
    EXPECT_EQ(nextWalkLine(), 4);
    EXPECT_EQ(nextWalkLine(), 0);
    endWalk();
    endChange();
    ASSERT_TRUE(redoChange());
    EXPECT_EQ(textOf(), "x1\nx2\nx3\nc\n");
}

TEST_F(Levels, EveryKeptLevelKeepsItsBlocksAndTheFileStopsGrowingAtTheLimit) {
    options::state.undolevels.value = 5;
    std::string text;
    for (int i = 0; i < 200; i++) text += std::string(90, static_cast<char>('a' + i % 26)) + "\n";
    load(text);
    std::vector<std::string> versions{textOf()};
    long grown = 0;
    for (int round = 0; round < 40; round++) {
        beginChange(false);
        changeText(makePosition(1 + round % 150, 0), makePosition(1 + round % 150, 1),
                   round % 2 ? "x" : "y");
        endChange();
        versions.push_back(textOf());
        if (round == 20) grown = static_cast<long>(readFile(tempName()).size());
    }
    // Five levels back are kept, each with its own blocks; the sixth is given up.
    EXPECT_EQ(static_cast<long>(readFile(tempName()).size()), grown) << "the file stopped growing";
    for (int back = 1; back <= 5; back++) {
        ASSERT_TRUE(undoChange()) << back;
        EXPECT_EQ(textOf(), versions[versions.size() - 1 - static_cast<size_t>(back)]) << back;
    }
    EXPECT_EQ(messagesOf([] { EXPECT_FALSE(undoChange()); }), "Already at oldest change\n");
    for (int forward = 5; forward >= 1; forward--) ASSERT_TRUE(redoChange());
    EXPECT_EQ(textOf(), versions.back());
    checkStoreInvariants();
}

TEST_F(Levels, AFullTemporaryFileGivesUpTheOldestLevelsFirst) {
    // A text of about 500 blocks, each change rewriting all of them: the 65536 block numbers
    // of the file hold about 130 such levels, far fewer than undolevels asks.
    std::string text;
    for (int i = 0; i < 20000; i++) text += std::string(50, 'a') + "\n";
    load(text);
    std::string shown;
    std::string last;
    for (int round = 0; round < 140; round++) {
        shown += messagesOf([&] {
            beginChange(false);
            for (LineNumber line = 1; line <= 20000; line += 40)
                changeText(makePosition(line, round % 50), makePosition(line, round % 50 + 1),
                           std::string(1, static_cast<char>('b' + round % 20)).c_str());
            endChange();
        });
        ASSERT_FALSE(lines.refused) << round;
        ASSERT_FALSE(blocks.damaged) << round;
    }
    last = textOf();
    EXPECT_NE(shown.find("The temporary file is full: the oldest undo levels were given up"),
              std::string::npos);
    EXPECT_LE(static_cast<long>(readFile(tempName()).size()), 65536L * BlockSize);
    // The newest levels are still there.
    ASSERT_TRUE(undoChange());
    ASSERT_TRUE(redoChange());
    EXPECT_EQ(textOf(), last);
    checkStoreInvariants();
}

TEST_F(Levels, AFullTemporaryFolderGivesUpTheOldestLevelsFirst) {
    // A tmpfs of 6 MB holds the temporary file: a text of 1 MB and a few levels that each
    // rewrite every block of it.
    std::string mount = path("small");
    std::string make =
        "mkdir -p '" + mount + "' && mount -t tmpfs -o size=6m tmpfs '" + mount + "' 2>/dev/null";
    if (::geteuid() != 0 || std::system(make.c_str()) != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (the test needs root)";
    std::string text;
    for (int i = 0; i < 20000; i++) text += std::string(50, 'a') + "\n";
    writeFile(path("big.txt"), text);
    setString(options::state.directory, mount.c_str());
    std::string file = path("big.txt");
    messagesOf([&] { loadText(file.c_str()); });
    std::string shown;
    for (int round = 0; round < 12; round++) {
        shown += messagesOf([&] {
            beginChange(false);
            for (LineNumber line = 1; line <= 20000; line += 40)
                changeText(makePosition(line, round), makePosition(line, round + 1), "z");
            endChange();
        });
        ASSERT_FALSE(lines.refused) << round;
        ASSERT_FALSE(blocks.damaged) << round << shown;
    }
    EXPECT_NE(shown.find("The temporary file is full: the oldest undo levels were given up"),
              std::string::npos)
        << shown;
    std::string last = textOf();
    ASSERT_TRUE(undoChange());
    ASSERT_TRUE(redoChange());
    EXPECT_EQ(textOf(), last);
    checkStoreInvariants();
    messagesOf([] { textstore::resetForTests(); });
    std::string unmount = "umount '" + mount + "'";
    EXPECT_EQ(std::system(unmount.c_str()), 0);
}

TEST_F(Levels, AGroupOfManyReplacementsStillCarriesTheMarksAroundIt) {
    std::string text;
    for (int i = 1; i <= 10000; i++) text += "line " + std::to_string(i) + "\n";
    load(text);
    lines.marks[0] = makePosition(10, 2);   // above every deletion
    lines.marks[1] = makePosition(9500, 3); // below them
    // More line deletions in one group than are kept one by one: every other line from 100 on.
    beginChange(false);
    long gone = deleteLinesWhere(
        100, 9099,
        [](LineNumber line, const char*, Column, void*) { return line % 2 == 0 ? 1 : 0; }, nullptr);
    endChange();
    ASSERT_EQ(gone, 4500);
    ASSERT_GT(gone, static_cast<long>(MaxReplacements));
    EXPECT_EQ(lines.marks[1], makePosition(5000, 3));
    lines.marks[2] = makePosition(200, 1); // set after the change, on a line it kept ("line 301")
    ASSERT_TRUE(undoChange());
    EXPECT_EQ(textOf(), text);
    EXPECT_EQ(lines.marks[0], makePosition(10, 2));
    EXPECT_EQ(lines.marks[1], makePosition(9500, 3));
    EXPECT_TRUE(lines.marks[2] == NoPosition ||
                (lineOf(lines.marks[2]) >= 100 && lineOf(lines.marks[2]) <= 9099));
    ASSERT_TRUE(redoChange());
    EXPECT_EQ(lines.marks[0], makePosition(10, 2));
    EXPECT_EQ(lines.marks[1], makePosition(5000, 3));
}

} // namespace
