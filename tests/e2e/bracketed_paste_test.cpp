// Bracketed paste end to end: visual mode asks the terminal for it and switches it off around
// programs and at the exit; a paste goes into the text as it was pasted (no indentation,
// margin, abbreviation or map), as one undo step, in text entry and before the cursor in
// command mode; a paste of any size goes in whole, and one the temporary folder has no room for
// leaves the text as it was.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

constexpr char PasteOn[] = "\x1b[?2004h";
constexpr char PasteOff[] = "\x1b[?2004l";

std::string pasted(const std::string& text) {
    return std::string("\x1b[200~") + text + "\x1b[201~";
}

class Paste : public e2e::VisualFixture {
  protected:
    Paste() : VisualFixture("tamzo-paste") {}
    // The last switch of bracketed paste in what the editor wrote so far: 1 on, 0 off, -1 none.
    int lastSwitch(size_t from = 0) const {
        const std::string& out = session->output();
        size_t on = out.rfind(PasteOn), off = out.rfind(PasteOff);
        if (on != std::string::npos && on < from) on = std::string::npos;
        if (off != std::string::npos && off < from) off = std::string::npos;
        if (on == std::string::npos && off == std::string::npos) return -1;
        if (off == std::string::npos) return 1;
        if (on == std::string::npos) return 0;
        return on > off ? 1 : 0;
    }
    void paste(const std::string& text) {
        session->sendRaw(pasted(text));
        session->settle();
    }
};

TEST_P(Paste, VisualModeAsksForItAndProgramsAndTheExitDoNot) {
    start("alpha\n");
    EXPECT_EQ(lastSwitch(), 1) << "visual mode asks for bracketed paste";
    size_t before = session->outputSize();
    type(":!echo ran\r");
    ASSERT_TRUE(session->waitForText("[Press <RETURN> to continue]"));
    // Off before the program's output, on again once the editor has the screen back.
    const std::string& out = session->output();
    size_t off = out.find(PasteOff, before);
    size_t ran = out.rfind("ran", out.find("[Press <RETURN> to continue]", before)); // the output
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(off, ran);
    EXPECT_EQ(out.find(PasteOn, off), std::string::npos) << "not on during the program";
    type("\r");
    EXPECT_EQ(lastSwitch(before), 1);
    // Ex mode does not take pastes: "Q" switches it off, "visual" on again.
    type("Q");
    EXPECT_EQ(lastSwitch(), 0);
    type("visual\r");
    EXPECT_EQ(lastSwitch(), 1);
    EXPECT_EQ(quit(), withCrLf("alpha\n"));
    EXPECT_EQ(lastSwitch(), 0);
}

TEST_P(Paste, InTextEntryItIsTakenLiterally) {
    start("top\n");
    // Every rule that reshapes typed text is on: indentation, margin, an abbreviation, a map.
    type(":set ai wm=70\r:ab teh the\r:map! q Q\r");
    type("o");
    paste("if (a) {\r    y();\r    teh q and a line longer than the margin\r}");
    type("!\x1b");
    EXPECT_EQ(
        quit(),
        withCrLf("top\nif (a) {\n    y();\n    teh q and a line longer than the margin\n}!\n"));
}

TEST_P(Paste, KeysAroundAPasteKeepTheirOrderAndMeaning) {
    start("abc\n");
    // One write: keys, the paste, keys; Escape ends the entry after the paste.
    session->sendRaw(std::string("i12") + pasted("\x1b[A<esc\rseq>") + "34\x1b");
    session->settle();
    type("ZZ");
    ASSERT_TRUE(session->waitExit().exited);
    // The paste's Escape sequence is text; a CR in it is a line break.
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("12\x1b[A<esc\nseq>34abc\n"));
}

TEST_P(Paste, InCommandModeItGoesBeforeTheCursorAsOneChange) {
    start("abcdef\nsecond\n");
    type("3l");
    paste("XY\r\nZ");
    // CR LF is one line break; the cursor is on the last pasted character.
    EXPECT_EQ(session->row(0), "abcXY");
    EXPECT_EQ(session->row(1), "Zdef");
    EXPECT_EQ(session->cursorRow(), 1);
    EXPECT_EQ(session->cursorColumn(), 0);
    type("u");
    EXPECT_EQ(session->row(0), "abcdef");
    EXPECT_EQ(session->row(1), "second");
    // A pending operator and a count are dropped by the paste; the keys after it are new.
    type("2d");
    paste("P");
    type("x");
    EXPECT_EQ(quit(), withCrLf("abcdef\nsecond\n"));
}

TEST_P(Paste, APasteInTextEntryIsUndoneWithTheEntry) {
    start("one\n");
    type("A ");
    paste("two\rthree");
    type("\x1b");
    EXPECT_EQ(session->row(1), "three");
    type("u");
    EXPECT_EQ(session->row(0), "one");
    EXPECT_EQ(session->row(1), "~");
    EXPECT_EQ(quit(), withCrLf("one\n"));
}

TEST_P(Paste, TheCommandLineTakesAPasteAsTypedKeys) {
    start("alpha\n");
    type(":");
    paste("s/ph/PH/");
    type("\r");
    EXPECT_EQ(session->row(0), "alPHa");
    EXPECT_EQ(quit(), withCrLf("alPHa\n"));
}

TEST_P(Paste, ALongLineGoesInWhole) {
    start("ab\n");
    type("l");
    // 5000 characters between "a" and "b": longer than a block of the store, and than the line
    // limit it once had. The line stays one line, and nothing says it was broken.
    std::string line;
    for (int i = 0; i < 5000; i++) line += static_cast<char>('0' + i % 10);
    paste(line);
    EXPECT_EQ(session->screenText().find("Newlines were added"), std::string::npos)
        << session->screenText();
    // The cursor is on the last pasted character: "x" takes it.
    type("x");
    EXPECT_EQ(quit(), withCrLf("a" + line.substr(0, line.size() - 1) + "b\n"));
}

TEST_P(Paste, AMegabyteGoesInWhole) {
    start("first\nlast\n");
    std::string text;
    for (int i = 0; text.size() < 1000000; i++) text += "pasted line " + std::to_string(i) + "\r";
    type("j");
    session->sendRaw(pasted(text));
    ASSERT_TRUE(session->settle(300, 30000));
    std::string expected = "first\n";
    for (char c : text) expected += c == '\r' ? '\n' : c;
    expected += "last\n";
    EXPECT_EQ(quit(), withCrLf(expected));
}

TEST_P(Paste, TenMegabytesGoInWholeAndAreWrittenByteForByte) {
    start("first\nlast\n");
    // Lines of 99 bytes, and one of a megabyte in the middle; the paste ends inside a line, so
    // that its end joins "first".
    std::string text;
    const std::string line(99, 'p');
    while (text.size() < 5 * 1024 * 1024) text += line + "\r";
    text += std::string(1024 * 1024, 'q') + "\r";
    while (text.size() < 10 * 1024 * 1024) text += line + "\r";
    text += "tail";
    session->sendRaw(pasted(text));
    ASSERT_TRUE(session->settle(500, 120000));
    std::string expected;
    for (char c : text) expected += c == '\r' ? '\n' : c;
    expected += "first\nlast\n";
    // Nothing of the paste was taken as keys: the editor reads commands as before.
    type("Gix\x1b");
    expected.insert(expected.size() - 5, "x");
    EXPECT_EQ(quit(), withCrLf(expected));
}

TEST_P(Paste, APasteTheTemporaryFolderHasNoRoomForLeavesTheTextAsItWas) {
    e2e::SmallTempFolder temp;
    if (temp.path.empty()) GTEST_SKIP() << temp.why;
    start("first\nlast\n", {{"TMPDIR", temp.path}});
    temp.fill();
    std::string text;
    const std::string line(99, 'p');
    while (text.size() < 4 * 1024 * 1024) text += line + "\r";
    session->sendRaw(pasted(text));
    ASSERT_TRUE(session->waitForText("The temporary folder is full", 60000))
        << session->screenText();
    session->settle();
    EXPECT_EQ(session->row(0), "first");
    EXPECT_EQ(session->row(1), "last");
    // Nothing of the paste was taken as keys: the editor reads commands, and the text is
    // written to its own folder.
    EXPECT_EQ(quitWith(":wq\r"), withCrLf("first\nlast\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, Paste, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
