// The line commands over the real text store, where the store's own limits matter: a command
// that the store refuses part-way must leave the text as it was.
#include "textstore_support.h"

#include "ex/commands.h"

#include <string>

using support::messagesOf;
using support::textOf;
using textstore::blocks;
using textstore::lines;

namespace {

class LineCommandsStore : public support::StoreTest {};

// A text that fills every text block the store may have: 1023 blocks of twenty 100-character
// lines, with a little room left in each block.
std::string fullStore() {
    std::string text;
    for (int i = 0; i < 1023 * 20; i++) {
        std::string number = std::to_string(i + 1);
        text += number + std::string(100 - number.size(), 'q') + "\n";
    }
    return text;
}

TEST_F(LineCommandsStore, AMoveTheStoreCannotTakeLosesNoLines) {
    std::string text = fullStore();
    load(text);
    ASSERT_EQ(blocks.lineCount, 1023 * 20);
    // Lines 5 and 6 leave room in the first block that the last block cannot use: putting
    // them after the last line needs one more block than the store has.
    std::string shown = messagesOf([] {
        char destination[] = "$";
        cmd_move(makePosition(5, 0), makePosition(6, 0), CmdMove, 0, destination);
    });
    EXPECT_EQ(shown, "Text is too large: change refused\n");
    EXPECT_EQ(blocks.lineCount, 1023 * 20);
    EXPECT_EQ(textOf(), text);
    EXPECT_EQ(lines.reportCount, -1); // so that a global walk ends here
    support::checkStoreInvariants();

    // A copy that does not fit changes nothing either.
    shown = messagesOf([] {
        char destination[] = "$";
        cmd_copy(makePosition(5, 0), makePosition(6, 0), CmdCopy, 0, destination);
    });
    EXPECT_EQ(shown, "Text is too large: change refused\n");
    EXPECT_EQ(textOf(), text);

    // Once deleting has made room, the same move is made: lines 5 and 6 follow the last line.
    messagesOf([] {
        beginChange(false);
        deleteText(makePosition(100, 0), makePosition(140, 0));
        endChange();
    });
    LineNumber count = blocks.lineCount;
    shown = messagesOf([] {
        char destination[] = "$";
        cmd_move(makePosition(5, 0), makePosition(6, 0), CmdMove, 0, destination);
    });
    EXPECT_EQ(shown, "");
    EXPECT_EQ(blocks.lineCount, count);
    EXPECT_EQ(std::string(fetchLine(5)).substr(0, 2), "7q");
    EXPECT_EQ(std::string(fetchLine(count - 1)).substr(0, 2), "5q");
    EXPECT_EQ(std::string(fetchLine(count)).substr(0, 2), "6q");
    support::checkStoreInvariants();
}

} // namespace
