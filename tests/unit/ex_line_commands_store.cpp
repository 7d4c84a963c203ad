// The line commands over the real text store, where the store's own limits matter: a command
// that the store refuses part-way must leave the text as it was.
#include "textstore_support.h"

#include "ex/commands.h"
#include "host/report.h"
#include "screen/filters.h"
#include "screen/keys.h"

#include <algorithm>
#include <cstring>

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

// A file larger than the store.
std::string bigFile;

// Runs a command handler on the lines first..last, with its argument.
void run(ExHandler handler, LineNumber first, LineNumber last, int code, const char* argument,
         int bang = 0) {
    std::string copy = argument;
    handler(makePosition(first, 0), makePosition(last, 0), code, bang, copy.data());
}

// The store refuses a change part way (the text outgrows its blocks): the command gives back
// every line it changed before, with the marks, the cursor and the line count.
TEST_F(LineCommandsStore, ACommandRefusedPartWayLeavesTheTextAsItWas) {
    struct Case {
        const char* name;
        std::string text;
        void (*command)();
    };
    std::string oks;
    for (int i = 0; i < 125000; i++) oks += "ok\n";
    const Case cases[] = {
        {"substitute", oks, [] { run(cmd_substitute, 1, 125000, CmdSubstitute, "/ok/okay/"); }},
        {"substitute in a global", oks,
         [] { run(cmd_global, 1, 125000, CmdGlobal, "/ok/s//okay/"); }},
        {"shift", fullStore(), [] { run(cmd_shift, 1, 1023 * 20, CmdShiftRight, ""); }},
        {"shift in a global", fullStore(),
         [] { run(cmd_global, 1, 1023 * 20, CmdGlobal, "/q/>"); }},
        {"copy in a global", fullStore(),
         [] { run(cmd_global, 1, 1023 * 20, CmdGlobal, "/q/t."); }},
        // A file or a command's output too large for the store: the pieces read in go again.
        {"read", "a\nb\nc\n", [] { run(cmd_read, 2, 2, CmdRead, bigFile.c_str()); }},
        {"read from a command", "a\nb\nc\n",
         [] { run(cmd_read, 2, 2, CmdRead, ("!cat " + bigFile).c_str()); }},
        {"filter", "a\nb\nc\n",
         [] {
             filterLines(makePosition(1, 0), makePosition(2, 0), ("cat " + bigFile).c_str(), true);
         }},
    };
    bigFile = path("big.txt");
    std::string big;
    for (int i = 0; i < 70000; i++) big += "another line of text for the file\n";
    support::writeFile(bigFile, big);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options::state.autotab = 0; // the shifts indent with blanks, which do not fit
        messagesOf([] { abandonText(true); });
        load(c.text);
        LineNumber count = blocks.lineCount;
        cursor = makePosition(2, 1);
        lines.marks[0] = makePosition(3, 1);
        lines.marks[25] = makePosition(count, 0);
        const auto marks = lines.marks;
        uint32_t refusals = lines.refusals;
        std::string shown = messagesOf(c.command);
        EXPECT_EQ(shown, "Text is too large: change refused\n");
        EXPECT_EQ(lines.refusals, refusals + 1);
        EXPECT_EQ(blocks.lineCount, count);
        EXPECT_TRUE(textOf() == c.text);
        EXPECT_EQ(cursor, makePosition(2, 1));
        EXPECT_EQ(lines.marks, marks);
        EXPECT_FALSE(blocks.textFlags & Modified);
        support::checkStoreInvariants();
    }
}

// The joined line replaces the lines it joins: no mark stays on them, an empty last line's
// included, and a global's walk never comes back to the joined line.
TEST_F(LineCommandsStore, AJoinDropsTheMarksOfTheLinesItJoins) {
    struct Case {
        const char* name;
        std::string text;
        LineNumber first, last;
        int bang;
        std::string joined;
    };
    const Case cases[] = {
        {"an empty last line", "x\n\ny\n", 1, 2, 1, "x\ny\n"},
        {"empty lines, with blanks", "x\n\n\ny\n", 1, 3, 0, "x  \ny\n"},
        {"a last line with text", "x\nab\ny\n", 1, 2, 1, "xab\ny\n"},
        {"the whole text", "x\n\n", 1, 2, 1, "x\n"},
        {"an empty first line", "\n\ny\n", 1, 2, 1, "\ny\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messagesOf([] { abandonText(true); });
        load(c.text);
        LineNumber count = blocks.lineCount;
        LineNumber joinedLines = c.last - c.first;
        for (LineNumber line = c.first; line <= c.last; line++)
            lines.marks[line - c.first] = makePosition(line, 0); // marks a, b, ...
        lines.marks[24] = makePosition(c.first, static_cast<int>(std::strlen(fetchLine(c.first))));
        lines.marks[25] = c.last < count ? makePosition(c.last + 1, 0) : NoPosition;
        messagesOf([&] { run(cmd_join, c.first, c.last, CmdJoin, "", c.bang); });
        EXPECT_EQ(textOf(), c.joined);
        for (LineNumber k = 0; k <= joinedLines; k++) EXPECT_EQ(lines.marks[k], NoPosition) << k;
        EXPECT_EQ(lines.marks[24], NoPosition); // the end of the first line
        EXPECT_EQ(lines.marks[25], c.last < count ? makePosition(c.first + 1, 0) : NoPosition);
        EXPECT_EQ(lines.reportCount, joinedLines);
        support::checkStoreInvariants();
    }
    // The global joins the lines it marked, and only those.
    messagesOf([] { abandonText(true); });
    load("x\n\ny\n");
    messagesOf([] { run(cmd_global, 1, 3, CmdGlobal, "/^x*$/j!"); });
    EXPECT_EQ(textOf(), "x\ny\n");
}

// Lines typed after "a", "i" or "c": the text store refuses one of them (the temporary folder
// is full), and the command gives back what it did before: the lines typed before it, and the
// lines "c" deleted.
TEST_F(LineCommandsStore, TypedLinesTheStoreRefusesLeaveTheTextAsItWas) {
    static std::string typed;
    keys::resetForTests();
    keys::state.source = [](char* buffer, int room, int) {
        if (typed.empty()) return EndOfKeyboardInput;
        int n = std::min(room, static_cast<int>(typed.size()));
        std::memcpy(buffer, typed.data(), static_cast<size_t>(n));
        typed.erase(0, static_cast<size_t>(n));
        return n;
    };
    const std::string text = "one\ntwo\n" + std::string(100, '\n');
    static int roomLeft;
    struct Case {
        const char* name;
        ExHandler handler;
        int code;
    };
    const Case cases[] = {
        {"append", cmd_append, CmdAppend},
        {"insert", cmd_insert, CmdInsert},
        {"change", cmd_change, CmdChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messagesOf([] { abandonText(true); });
        load(text);
        cursor = makePosition(2, 0);
        typed = "1\n2\n3\n4\n5\n.\n";
        // The refusal is what is looked at here, not the end of a script it would cause: the
        // lines after it are read up to the "." as typed keys would be.
        messages::FailuresInform informOnly;
        // Room for the first changes only: the third line typed finds the folder full.
        roomLeft = c.code == CmdChange ? 4 : 2;
        textstore::reserveFault = [] { return roomLeft-- <= 0; };
        std::string shown = messagesOf([&] { run(c.handler, 1, 2, c.code, ""); });
        textstore::reserveFault = nullptr;
        EXPECT_NE(shown.find("The temporary folder is full: change refused\n"), std::string::npos)
            << shown;
        EXPECT_TRUE(textOf() == text);
        EXPECT_EQ(cursor, makePosition(2, 0));
        support::checkStoreInvariants();
    }
    keys::resetForTests();
}

} // namespace
