// The line commands over the real text store, where a full temporary folder matters: a command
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

// The temporary folder fills after `roomLeft` more changes the store makes room for.
int roomLeft;
void folderFullAfter(int changes) {
    roomLeft = changes;
    textstore::reserveFault = [] { return roomLeft-- <= 0; };
}
void folderHasRoom() {
    textstore::reserveFault = nullptr;
}

// Twenty thousand 100-character lines (2 MB, past every size the old store could hold).
std::string manyLines() {
    std::string text;
    for (int i = 0; i < 1023 * 20; i++) {
        std::string number = std::to_string(i + 1);
        text += number + std::string(100 - number.size(), 'q') + "\n";
    }
    return text;
}

// What the user is told: the change (or the cut a copy makes first) has no room.
constexpr const char* FolderFull = "The temporary folder is full: ";

TEST_F(LineCommandsStore, AMoveTheStoreCannotTakeLosesNoLines) {
    std::string text = manyLines();
    load(text);
    ASSERT_EQ(blocks.lineCount, 1023 * 20);
    // The folder fills at the move's first change, or between putting the lines after the
    // last one and taking them from where they were; a copy that does not fit changes nothing
    // either. One message says why.
    const struct {
        ExHandler handler;
        int code, room;
    } refused[] = {{cmd_move, CmdMove, 0}, {cmd_move, CmdMove, 1}, {cmd_copy, CmdCopy, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.code) + ", room for " + std::to_string(c.room));
        folderFullAfter(c.room);
        std::string shown = messagesOf([&] {
            char destination[] = "$";
            c.handler(makePosition(5, 0), makePosition(6, 0), c.code, 0, destination);
        });
        folderHasRoom();
        EXPECT_EQ(shown.rfind(FolderFull, 0), 0u) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        EXPECT_EQ(blocks.lineCount, 1023 * 20);
        EXPECT_TRUE(textOf() == text);
        EXPECT_EQ(lines.reportCount, -1); // so that a global walk ends here
        support::checkStoreInvariants();
    }

    // Once the folder has room, the same move is made: lines 5 and 6 follow the last line.
    LineNumber count = blocks.lineCount;
    std::string shown = messagesOf([] {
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

// A file of 70,000 lines (2.4 MB) read in several pieces.
std::string bigFile;

// Runs a command handler on the lines first..last, with its argument.
void run(ExHandler handler, LineNumber first, LineNumber last, int code, const char* argument,
         int bang = 0) {
    std::string copy = argument;
    handler(makePosition(first, 0), makePosition(last, 0), code, bang, copy.data());
}

// The temporary folder fills part way through a command: the command gives back every line it
// changed before, with the marks, the cursor and the line count.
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
        {"shift", manyLines(), [] { run(cmd_shift, 1, 1023 * 20, CmdShiftRight, ""); }},
        {"shift in a global", manyLines(),
         [] { run(cmd_global, 1, 1023 * 20, CmdGlobal, "/q/>"); }},
        {"copy in a global", manyLines(),
         [] { run(cmd_global, 1, 1023 * 20, CmdGlobal, "/q/t."); }},
        // A file or a command's output: the pieces read in go again.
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
        for (int room : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", room for " + std::to_string(room));
            options::state.autotab = 0;
            messagesOf([] { abandonText(true); });
            load(c.text);
            LineNumber count = blocks.lineCount;
            cursor = makePosition(2, 1);
            lines.marks[0] = makePosition(3, 1);
            lines.marks[25] = makePosition(count, 0);
            const auto marks = lines.marks;
            folderFullAfter(room);
            std::string shown = messagesOf(c.command);
            folderHasRoom();
            EXPECT_NE(shown.find(FolderFull), std::string::npos) << shown;
            EXPECT_EQ(blocks.lineCount, count);
            EXPECT_TRUE(textOf() == c.text);
            EXPECT_EQ(cursor, makePosition(2, 1));
            EXPECT_EQ(lines.marks, marks);
            EXPECT_FALSE(blocks.textFlags & Modified);
            support::checkStoreInvariants();
        }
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
