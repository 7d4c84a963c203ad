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
        EditorMode = Visual;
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
        redrawRange(line, line, line);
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
        redraw(0);
        redraw(makePosition(1, 5));
    });
    change(1, "hello, world", 6);
    EXPECT_NE(output.find("\x1b[1;6H\x1b[@,"), std::string::npos) << output;
    EXPECT_EQ(output.find("world"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, DeletedCharacterUsesDc) {
    setText({"hello world", "next"});
    sent([] {
        redraw(0);
        redraw(makePosition(1, 1));
    });
    change(1, "hllo world", 1);
    EXPECT_NE(output.find("\x1b[1;2H\x1b[P"), std::string::npos) << output;
    EXPECT_EQ(output.find("llo"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, WithoutEditingCapabilitiesTheRestIsRewritten) {
    useEntry(EntryWithoutEditing);
    setText({"hello world", "next"});
    sent([] {
        redraw(0);
        redraw(makePosition(1, 5));
    });
    change(1, "hello, world", 6);
    EXPECT_NE(output.find("\x1b[1;6H, world"), std::string::npos) << output;
    EXPECT_EQ(output.find("\x1b[@"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, ShortGapsAreResentLongGapsAreMotions) {
    setText({"abcdefghijklmnop"});
    sent([] {
        redraw(0);
        redraw(makePosition(1, 0));
    });
    // Differences at 0 and 4: the three equal characters between are sent again.
    change(1, "Abcd-fghijklmnop", 0);
    EXPECT_NE(output.find("\x1b[1;1HAbcd-"), std::string::npos) << output;
    // Differences at 0 and 10: a cursor motion carries over the nine between.
    change(1, "abcd-fghijKlmnop", 0);
    EXPECT_NE(output.find("\x1b[1;1Ha\x1b[1;11HK"), std::string::npos) << output;
}

TEST_F(CapabilityRedraw, ShorterLineClearsTheRest) {
    setText({"hello world"});
    sent([] {
        redraw(0);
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
        redraw(0);
        redraw(makePosition(1, 0));
    });
    testLines.insert(testLines.begin() + 2, "new");
    textstore::blocks.lineCount++;
    textstore::blocks.changeCounter++;
    redrawRange(3, 2, 3);
    output = sent([] { redraw(makePosition(3, 0)); });
    EXPECT_NE(output.find("\x1b[3;1H\x1b[L"), std::string::npos) << output;
    EXPECT_EQ(output.find("line 4"), std::string::npos) << output;
    testLines.erase(testLines.begin() + 2);
    textstore::blocks.lineCount--;
    textstore::blocks.changeCounter++;
    redrawRange(3, 4, 3);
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
        redraw(0);
        redraw(makePosition(1, 0));
    });
    testLines.insert(testLines.begin() + 2, "new");
    textstore::blocks.lineCount++;
    textstore::blocks.changeCounter++;
    redrawRange(3, 2, 3);
    output = sent([] { redraw(makePosition(3, 0)); });
    EXPECT_EQ(output.find("\x1b[L"), std::string::npos) << output;
    EXPECT_NE(output.find("line 23"), std::string::npos) << output;
}

} // namespace
