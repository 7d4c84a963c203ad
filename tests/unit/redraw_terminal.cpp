// The redraw on the capability path: what smartLineUpdate sends for a typed or deleted
// character, how it carries the cursor over unchanged characters, and the row moves.
#include "screen/redraw.h"

#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

using namespace screentest;

namespace {

const char* const Entry = "tst|test screen:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:ic=\\E[@:dc=\\E[P:"
                          "al=\\E[L:dl=\\E[M:sr=\\EM:li#25:co#80:";
const char* const EntryWithoutEditing =
    "tst|test screen:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:li#25:co#80:";

class CapabilityRedraw : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
        host::setEditorMode(Visual);
        useEntry(Entry);
        redrawing::resetForTests();
        textstore::blocks.changeCounter = 1;
    }
    void useEntry(const char* entry) {
        terminal::readCapabilities(entry);
        terminal::state.rows = 25;
        terminal::state.columns = 80;
        options::state.pcbios = 0;
    }
    void setText(std::vector<std::string> lines) {
        testLines = std::move(lines);
        textstore::blocks.lineCount = static_cast<LineNumber>(testLines.size());
    }
    // What the operation sends to the terminal.
    template <typename F> std::string sent(F operation) {
        flushOutput();
        std::fflush(stdout);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return "";
        fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
        int saved = dup(STDOUT_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        operation();
        flushOutput();
        dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(pipeEnds[1]);
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        ::close(pipeEnds[0]);
        return out;
    }
    void change(LineNumber line, const std::string& text, int cursorColumn) {
        testLines[static_cast<size_t>(line - 1)] = text;
        textstore::blocks.changeCounter++;
        noteChangedLines(line, line, line);
        output = sent([&] { redraw(makePosition(line, cursorColumn)); });
    }
    static int motions(const std::string& s) {
        static const std::regex motion("\x1b\\[[0-9]+;[0-9]+H");
        return static_cast<int>(std::distance(std::sregex_iterator(s.begin(), s.end(), motion),
                                              std::sregex_iterator()));
    }
    std::string output;
};

TEST_F(CapabilityRedraw, TypedCharacterIsInsertedNotRepainted) {
    setText({"hello world", "next"});
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 5));
    });
    // The cursor already stands where the character goes, and ends where it should be.
    change(1, "hello, world", 6);
    EXPECT_EQ(output, "\x1b[@,");
}

// Typing into the middle of a long line sends the insert and the character, with a cursor
// motion only when the cursor was elsewhere; insert mode wraps the character where the
// terminal has it.
TEST_F(CapabilityRedraw, TypingMidLineSendsOnlyTheInsertedCharacter) {
    const std::string before =
        "the quick brown fox jumps over the lazy dog and keeps on running far away";
    const std::string after = before.substr(0, 35) + "x" + before.substr(35);
    struct Case {
        const char* entry;
        bool cursorElsewhere;
        const char* expected;
    } const cases[] = {
        {Entry, false, "\x1b[@x"},
        {Entry, true, "\x1b[2;36H\x1b[@x"},
        {"tst|insert mode:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:im=\\E[4h:ei=\\E[4l:li#25:co#80:",
         false, "\x1b[4hx\x1b[4l"},
        {"tst|both:cm=\\E[%i%d;%dH:ce=\\E[K:up=\\E[A:im=\\E[4h:ei=\\E[4l:ic=\\E[@:li#25:co#80:",
         false, "\x1b[4h\x1b[@x\x1b[4l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        useEntry(c.entry);
        redrawing::resetForTests();
        setText({"first", before, "third"});
        sent([] {
            redraw(NoPosition);
            redraw(makePosition(2, 35), true);
        });
        if (c.cursorElsewhere) sent([] { terminal::moveTo(24, 0); });
        testLines[1] = after;
        textstore::blocks.changeCounter++;
        noteChangedLines(2, 2, 2);
        output = sent([] { redraw(makePosition(2, 36), true); });
        EXPECT_EQ(output, c.expected);
        EXPECT_LE(output.size(), 16u);
    }
}

TEST_F(CapabilityRedraw, DeletedCharacterUsesDc) {
    setText({"hello world", "next"});
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 1));
    });
    change(1, "hllo world", 1);
    EXPECT_EQ(output, "\x1b[P");
    // The cursor was elsewhere: one motion to the deleted character (of "ll", the second),
    // none after.
    sent([] { terminal::moveTo(24, 0); });
    change(1, "hlo world", 2);
    EXPECT_EQ(output, "\x1b[1;3H\x1b[P");
}

TEST_F(CapabilityRedraw, WithoutEditingCapabilitiesTheRestIsRewritten) {
    useEntry(EntryWithoutEditing);
    setText({"hello world", "next"});
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 5));
    });
    change(1, "hello, world", 6);
    EXPECT_EQ(output, ", world\x1b[1;7H");
}

TEST_F(CapabilityRedraw, ShortGapsAreResentLongGapsAreMotions) {
    setText({"abcdefghijklmnop"});
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 0));
    });
    // Differences at 0 and 4: the three equal characters between are sent again; a carriage
    // return takes the cursor back to column 0.
    change(1, "Abcd-fghijklmnop", 0);
    EXPECT_EQ(output, "Abcd-\r");
    // Differences at 0 and 10: a cursor motion carries over the nine between.
    change(1, "abcd-fghijKlmnop", 0);
    EXPECT_EQ(output, "a\x1b[1;11HK\r");
    // From where the cursor stands (column 2), the three characters before the difference
    // are sent again rather than a motion.
    output = sent([] { redraw(makePosition(1, 2)); });
    EXPECT_EQ(output, "\x1b[1;3H");
    change(1, "abcd-FghijKlmnop", 2);
    EXPECT_EQ(output, "cd-F\x1b[1;3H");
}

// Where the cursor's place is known, a move there is left out or shortened; raw capability
// strings, a newline from the bottom row and a full row make it unknown again.
TEST_F(CapabilityRedraw, CursorMovesFromAKnownPlace) {
    struct Case {
        const char* name;
        void (*before)();
        int row;
        int column;
        const char* expected;
    } const cases[] = {
        {"same place", [] { terminal::moveTo(3, 7); }, 3, 7, ""},
        {"same row, column 0", [] { terminal::moveTo(3, 7); }, 3, 0, "\r"},
        {"next row, column 0", [] { terminal::moveTo(3, 7); }, 4, 0, "\r\n"},
        {"after characters", [] { terminal::moveTo(3, 7), putString("abc"); }, 3, 10, ""},
        {"after a newline", [] { terminal::moveTo(3, 7), putChar('\n'); }, 4, 0, ""},
        {"after clearing", [] { terminal::moveTo(3, 7), terminal::clearToEndOfLine(); }, 3, 7, ""},
        {"other row", [] { terminal::moveTo(3, 7); }, 5, 0, "\x1b[6;1H"},
        {"raw capability", [] { terminal::moveTo(3, 7), terminal::sendCapability("\x1b[A"); }, 3, 7,
         "\x1b[4;8H"},
        {"newline on the bottom row", [] { terminal::moveTo(24, 0), putChar('\n'); }, 24, 0,
         "\x1b[25;1H"},
        {"last column written", [] { terminal::moveTo(3, 79), putChar('x'); }, 4, 0, "\x1b[5;1H"},
        {"unknown at first", [] {}, 0, 0, "\x1b[1;1H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console::setCapabilityCursor(-1, -1);
        sent(c.before);
        EXPECT_EQ(sent([&] { terminal::moveTo(c.row, c.column); }), c.expected);
    }
}

TEST_F(CapabilityRedraw, ShorterLineClearsTheRest) {
    setText({"hello world"});
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 0));
    });
    change(1, "hello", 0);
    EXPECT_NE(output.find("\x1b[1;6H\x1b[K"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, InsertedLineUsesAlAndDeletedLineDl) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; i++) lines.push_back("line " + std::to_string(i));
    setText(lines);
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 0));
    });
    testLines.insert(testLines.begin() + 2, "new");
    textstore::blocks.lineCount++;
    textstore::blocks.changeCounter++;
    noteChangedLines(3, 2, 3);
    output = sent([] { redraw(makePosition(3, 0)); });
    EXPECT_NE(output.find("\x1b[3;1H\x1b[L"), std::string::npos) << output;
    EXPECT_EQ(output.find("line 4"), std::string::npos) << output;
    testLines.erase(testLines.begin() + 2);
    textstore::blocks.lineCount--;
    textstore::blocks.changeCounter++;
    noteChangedLines(3, 4, 3);
    output = sent([] { redraw(makePosition(3, 0)); });
    EXPECT_NE(output.find("\x1b[3;1H\x1b[M"), std::string::npos) << output;
    // The row that came into view at the bottom is painted.
    EXPECT_NE(output.find("line 24"), std::string::npos) << output;
    EXPECT_EQ(output.find("line 5"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, WithoutAlTheRestOfTheWindowIsRepainted) {
    useEntry(EntryWithoutEditing);
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; i++) lines.push_back("line " + std::to_string(i));
    setText(lines);
    sent([] {
        redraw(NoPosition);
        redraw(makePosition(1, 0));
    });
    testLines.insert(testLines.begin() + 2, "new");
    textstore::blocks.lineCount++;
    textstore::blocks.changeCounter++;
    noteChangedLines(3, 2, 3);
    output = sent([] { redraw(makePosition(3, 0)); });
    EXPECT_EQ(output.find("\x1b[L"), std::string::npos) << output;
    EXPECT_NE(output.find("line 23"), std::string::npos) << output;
}

} // namespace
