// Text entry in visual mode end to end: the editor on a pseudo-terminal, keys typed as a
// person types them, checked on the screen and in the file written to disk (CR LF lines, as
// the file had).
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::withCrLf;

// One editor run on a fresh file in its own temporary folder. The constructor leaves the editor
// settled with the setup commands done, so a test only types its keys and then compares what
// written() returns. Each test builds its own, so no buffer or earlier entry carries over from one
// case to the next.
struct Editing {
    // The text is given with LF line ends and goes to disk as CR LF. Setup commands are given
    // without the colon and without a return; both are added here.
    explicit Editing(const std::string& text, bool reduced = false,
                     std::vector<std::string> setup = {}) {
        e2e::writeFile(folder.path + "/text.txt", withCrLf(text));
        SessionOptions o;
        o.reduced = reduced;
        o.folder = folder.path;
        o.arguments = {"text.txt"};
        session = std::make_unique<Session>(o);
        // The file name on the screen shows that the editor is up with the file; keys typed after
        // this do not race its start.
        session->waitForText("text.txt");
        session->settle();
        for (const std::string& command : setup) session->type(":" + command + "\r");
        session->settle();
    }
    // Writes the file and returns it with LF line ends.
    std::string written() {
        // The colon is a command only outside text entry, so the keys typed before this call must
        // have ended with an escape. Otherwise ":w" would go into the text.
        session->type(":w\r");
        session->settle();
        std::string bytes = e2e::readFile(folder.path + "/text.txt");
        std::string out;
        // Leaving out the CRs lets the expected texts be written with LF alone, whichever case is
        // checked.
        for (char c : bytes)
            if (c != '\r') out += c;
        return out;
    }
    // Members are destroyed in reverse order, so the session goes before the folder its editor
    // works in. Keep the folder declared first.
    e2e::TempFolder folder{"tamzo-vin"};
    std::unique_ptr<Session> session;
};

// One row of the table: a file, the keys typed from its start, and the file they must leave. The
// keys must end in command mode, because the file is then written with ":w". The pointers are not
// owned, so what they point to has to outlive the tests.
struct TypingCase {
    const char* name;
    const char* text;  // the file before
    const char* setup; // one ex command, or ""
    const char* keys;
    const char* expected; // the file after
};

// The bool chooses the reduced configuration when true and the full one when false.
class Typing : public ::testing::TestWithParam<std::tuple<TypingCase, bool>> {};

TEST_P(Typing, WritesTheExpectedText) {
    const auto& [c, reduced] = GetParam();
    std::vector<std::string> setup;
    // An empty setup adds nothing; pushed as it is, it would type a bare colon and a return.
    if (*c.setup) setup.push_back(c.setup);
    Editing e(c.text, reduced, setup);
    e.session->type(c.keys);
    e.session->settle();
    EXPECT_EQ(e.written(), c.expected) << c.name;
}

// A line longer than a block of the store (and than the line limit it once had), then a short
// one.
const std::string longLine = std::string(10000, 'x') + "\nnext\n";
// The same text after "ab" is appended to the 10,000 characters and "Z" to the line below.
const std::string longLineTyped = std::string(10000, 'x') + "ab\nnextZ\n";

// Where a hex escape comes before a letter from a to f, the literal is split, since "\x1babc"
// would be read as one long escape. In countedInsertAndDot the first entry gives "foofoofooab"
// with the cursor on the last typed "o"; the dot then puts nine more characters before that "o",
// hence "foofoofo", "foofoofoo" and "oab". The last row keeps pointers into the two strings above,
// which must stay defined before this table.
const TypingCase typingCases[] = {
    {"insert", "abc\n", "", "iXY\x1b", "XYabc\n"},
    {"append", "abc\n", "", "aXY\x1b", "aXYbc\n"},
    {"insertAtFront", "  abc\n", "", "$IX\x1b", "  Xabc\n"},
    {"appendAtEnd", "abc\ndef\n", "", "AXY\x1b", "abcXY\ndef\n"},
    {"openBelow", "abc\ndef\n", "", "oNEW\x1b", "abc\nNEW\ndef\n"},
    {"openAbove", "abc\ndef\n", "", "jONEW\x1b", "abc\nNEW\ndef\n"},
    {"countedInsertAndDot", "ab\n", "", "3ifoo\x1b.", "foofoofofoofoofoooab\n"},
    {"countedAppendAtEnd", "ab\n", "", "2A-\x1b", "ab--\n"},
    {"backspaceRemovesTyped", "abc\n", "", "ixyz\b\b\x1b", "xabc\n"},
    {"backspaceThenOvertype", "abc\n", "", "ixyz\b\bQ\x1b", "xQabc\n"},
    {"lineBreak", "abcdef\n", "", "lllix\ry\x1b", "abcx\nydef\n"},
    {"wordErase", "abc\n", "", "A one two\x17X\x1b", "abc one X\n"},
    {"lineKill", "abc\n", "", "A one two\x15Z\x1b", "abcZ\n"},
    {"literalEscape", "abc\n", "", "i\x16\x1b\x1b",
     "\x1b"
     "abc\n"},
    {"changeWord", "one two three\n", "", "wcwXX\x1b", "one XX three\n"},
    {"changeWordEscapeEarly", "one twelve three\n", "", "wcwa\x1b", "one a three\n"},
    {"changeWordDot", "aa bb cc\n", "", "cwX\x1bw.", "X X cc\n"},
    {"changeLine", "abc\ndef\nghi\n", "", "jccNEW\x1b", "abc\nNEW\nghi\n"},
    {"changeTwoLines", "abc\ndef\nghi\n", "", "2ccNEW\x1b", "NEW\nghi\n"},
    {"changeToEnd", "abc def\n", "", "wCx\x1b", "abc x\n"},
    {"changeEmptyLine", "\nabc\n", "", "Cnew\x1b", "new\nabc\n"},
    {"substitute", "abcdef\n", "", "l3sX\x1b", "aXef\n"},
    {"substituteWholeLines", "abc\ndef\n", "", "SNEW\x1b", "NEW\ndef\n"},
    {"overtype", "one two\nabcdefg\n", "", "wRxy\x1bj0.", "one xyo\nxycdefg\n"},
    {"overtypePastEnd", "ab\n", "", "lRxyz\x1b", "axyz\n"},
    {"controlAPutsPreviousEntry", "ab\n", "",
     "iXY\x1b"
     "A\x01\x1b",
     "XYabXY\n"},
    {"controlOToEnd", "abc\n", "", "i\x0f$Z\x1b", "abcZ\n"},
    {"controlOLeftThenType", "abc\n", "", "A\x0fh\x0fhQ\x1b", "aQbc\n"},
    {"controlOLineDown", "abc\ndef\n", "", "i\x0fjQ\x1b", "abc\nQdef\n"},
    {"controlOWord", "one two\n", "", "i\x0fwQ\x1b", "one Qtwo\n"},
    {"controlORightMovesOne", "abcd\n", "", "i\x0flQ\x1b", "aQbcd\n"},
    {"controlORightPastTheLastCharacter", "ab\n", "", "A\x0fhi\x0flQ\x1b", "aibQ\n"},
    {"controlOx", "abc\n", "", "i\x0fxQ\x1b", "Qbc\n"},
    {"controlOSwitchToOvertype", "abcd\n", "", "i\x0fiXY\x1b", "XYcd\n"},
    {"cursorKeysInInput", "abc\ndef\n", "", "iX\x1b[BY\x1b", "Xabc\ndYef\n"},
    {"autoindentOpen", "  abc\n", "set ai", "oxy\x1b", "  abc\n  xy\n"},
    {"autoindentOpenEscape", "  abc\n", "set ai", "o\x1b", "  abc\n\n"},
    {"autoindentOpenAbove", "x\n    abc\n", "set ai", "jOyy\x1b", "x\n    yy\n    abc\n"},
    {"autoindentEnterTwice", "  abc\n", "set ai", "A\r\rz\x1b", "  abc\n\n  z\n"},
    {"autoindentShiftRight", "abc\n", "set sw=4", "A\x14X\x1b", "    abcX\n"},
    {"autoindentShiftLeft", "        abc\n", "set sw=4", "A\x04X\x1b", "    abcX\n"},
    {"wrapmargin", "\n", "set wm=10",
     "iaaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa bbbbb\x1b",
     "aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa\nbbbbb\n"},
    {"digraph", "\n", "set digraph nou8", "ia\b`\x1b", "\x85\n"}, // code page 437
    {"abbreviation", "\n", "ab tz Tamzo", "itz is\x1b", "Tamzo is\n"},
    {"undoWholeEntry", "abc\n", "", "Axyz\x1bu", "abc\n"},
    // A long line takes the typing whole; nothing lands in the next line.
    {"longLineTakesTyping", longLine.c_str(), "", "Aab\x1b\x1bjAZ\x1b", longLineTyped.c_str()},
};

// GoogleTest wants unique names of letters, digits and underscores, so a row's name must keep to
// these. The row "insert" becomes "insert_full" and "insert_reduced".
std::string caseName(const ::testing::TestParamInfo<std::tuple<TypingCase, bool>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) ? "_reduced" : "_full");
}

INSTANTIATE_TEST_SUITE_P(VisualInput, Typing,
                         ::testing::Combine(::testing::ValuesIn(typingCases), ::testing::Bool()),
                         caseName);

TEST(VisualInput, ChangeWordShowsADollarUntilTheTypingPassesIt) {
    Editing e("one twelve three\n");
    e.session->type("wcwab");
    e.session->settle();
    // The changed word stays visible with "$" over its last letter: "ab" covers "tw", "elv" is
    // still the old text, and "$" stands on the final "e".
    EXPECT_EQ(e.session->row(0), "one abelv$ three");
    // With these six the entry has eight characters against the six of "twelve", so the last two
    // push " three" to the right.
    e.session->type("cdefgh");
    e.session->settle();
    EXPECT_EQ(e.session->row(0), "one abcdefgh three");
    e.session->type("\x1b");
    EXPECT_EQ(e.written(), "one abcdefgh three\n");
}

// The bell discards type-ahead, so the keys after it are typed once the screen has settled.
TEST(VisualInput, BackspaceAtTheStartRingsAndKeepsTheText) {
    Editing e("abc\n");
    // The first backspace takes back the typed "a"; the next has nothing of this entry left to
    // remove. At least one bell is asked for, not two, because the first may discard the key
    // behind it.
    e.session->type("lia\b\b\b");
    e.session->settle();
    EXPECT_GE(e.session->bells(), 1);
    e.session->type("q\x1b");
    EXPECT_EQ(e.written(), "aqbc\n");
}

TEST(VisualInput, ControlWAcrossTheStartRings) {
    Editing e("abc def\n");
    // The typed "x" joins "def" into one word that begins before the entry, so the erase rings and
    // even the "x" stays. In the wordErase row the last word was typed whole and goes.
    e.session->type("Ax\x17\x17");
    e.session->settle();
    EXPECT_GE(e.session->bells(), 1);
    e.session->type("\x1b");
    EXPECT_EQ(e.written(), "abc defx\n");
}

TEST(VisualInput, MultiLineOvertypeCannotBeRepeated) {
    Editing e("abc\ndef\nghi\n");
    // The return makes the overtype span two lines, which the dot then refuses.
    e.session->type("Rx\ry\x1bG.");
    EXPECT_TRUE(e.session->waitForText("Can't repeat a multi-line overtype command"));
}

TEST(VisualInput, ControlAWithoutPreviousEntryShowsTheEmptyBuffer) {
    Editing e("abc\n");
    e.session->type("i\x01");
    EXPECT_TRUE(e.session->waitForText("Cut buffer \". is empty"));
    // The message does not end the entry: "Z" still goes in as text.
    e.session->type("Z\x1b");
    EXPECT_EQ(e.written(), "Zabc\n");
}

TEST(VisualInput, ShowmatchPutsTheCursorOnTheOpeningBracket) {
    for (bool showmatch : {true, false}) {
        Editing e("\n", false, {showmatch ? "set sm" : "set nosm"});
        e.session->type("ix(abc");
        e.session->settle();
        // The cursor is back before the screen settles, so the final screen cannot show the visit.
        // Only the bytes sent after this mark can.
        size_t before = e.session->outputSize();
        e.session->type(")");
        e.session->settle();
        // The cursor visits the "(" in column 1 of row 0 for a moment, then comes back.
        std::string sent = e.session->output().substr(before);
        EXPECT_EQ(sent.find("\x1b[1;2H") != std::string::npos, showmatch)
            << (showmatch ? "sm" : "nosm");
        // "x(abc)" fills columns 0 to 5, so the entry goes on at 6.
        EXPECT_EQ(e.session->cursorColumn(), 6);
        e.session->type("\x1b");
        EXPECT_EQ(e.written(), "x(abc)\n");
    }
}

// Control-O p and P put the cut buffer in the full configuration; the reduced one has no such
// control-O command and the key does nothing.
TEST(VisualInput, ControlOPutOnlyInTheFullConfiguration) {
    for (bool reduced : {false, true}) {
        Editing e("abc\n", reduced);
        // In the full configuration the yanked line is put below and "Q" lands at its front. In
        // the reduced one the "p" is swallowed, not typed, and "Q" goes into the first line.
        e.session->type("yyi\x0fpQ\x1b");
        e.session->settle();
        EXPECT_EQ(e.written(), reduced ? "Qabc\n" : "abc\nQabc\n")
            << (reduced ? "reduced" : "full");
    }
}

TEST(VisualInput, InputmodeMessageAfterI) {
    Editing e("abc\n", false, {"set im"});
    e.session->type("\x1b");
    e.session->settle();
    e.session->type("iX\x1b");
    EXPECT_TRUE(e.session->waitForText("Now in command mode!  To return to input mode, hit <i>"));
}

// Typing into the middle of a long line sends few bytes per character.
TEST(VisualInput, TypingIntoALongLineIsCheap) {
    std::string line(70, 'a');
    line += '\n';
    Editing e(line);
    // Screen column 35 is index 34, so 34 characters stand before the entry and 36 after it.
    e.session->type("35|i");
    e.session->settle();
    // Taken after the screen has settled, so the cursor movement is not counted.
    size_t before = e.session->outputSize();
    const int typed = 20;
    for (int i = 0; i < typed; i++) e.session->type("x");
    e.session->settle();
    size_t bytes = e.session->outputSize() - before;
    std::printf(
        "[ measure ] %zu bytes for %d characters typed into a long line (%.1f per character)\n",
        bytes, typed, static_cast<double>(bytes) / typed);
    // The limit is 320 bytes for 20 keys. Sending the 36 characters behind the cursor again for
    // each key would take at least 720.
    EXPECT_LE(bytes, static_cast<size_t>(16 * typed));
    e.session->type("\x1b");
    EXPECT_EQ(e.written(),
              std::string(34, 'a') + std::string(typed, 'x') + std::string(36, 'a') + "\n");
}

} // namespace
