// readCommandLine: editing keys, cancelling, the full buffer, ^V and ^O, digraphs,
// abbreviations and maps, and what the bottom row shows.
#include "screen/cmdline.h"

#include "host/charclass.h"
#include "host/system.h"
#include "screen/callbacks.h"
#include "screen/digraphs.h"
#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace screentest;

namespace {

bool echoOn() {
    return true;
}
bool echoOff() {
    return false;
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
        digraphs::resetForTests();
        digraphs::installBuiltinDigraphs();
        cmdline::echoKeys = echoOff;
        host::setEditorMode(Visual);
    }
    void TearDown() override {
        cmdline::echoKeys = inputIsTerminal;
        digraphs::resetForTests();
    }
};

struct ReadCase {
    const char* name;
    std::vector<std::string> typed;
    int size;
    bool digraph;
    int expectedCount;
    std::string expectedText;
};

class ReadCases : public CommandLine, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCases, Read) {
    const ReadCase& c = GetParam();
    options::state.digraph = c.digraph;
    chunks.assign(c.typed.begin(), c.typed.end());
    std::vector<char> buffer(static_cast<size_t>(c.size) + 8, '#');
    int n = readCommandLine(':', buffer.data(), c.size);
    EXPECT_EQ(n, c.expectedCount);
    if (n >= 0) {
        EXPECT_EQ(std::string(buffer.data()), c.expectedText);
    }
    // Nothing is written past the buffer.
    for (size_t i = static_cast<size_t>(c.size); i < buffer.size(); i++) EXPECT_EQ(buffer[i], '#');
}

const ReadCase readCases[] = {
    {"Newline", {"abc\n"}, 80, false, 3, "abc"},
    {"CarriageReturn", {"abc\r"}, 80, false, 3, "abc"},
    {"EmptyLine", {"\n"}, 80, false, 0, ""},
    {"EscapeCancels", {"ab\x1b"}, 80, false, -1, ""},
    {"BackspaceEditsThenCancels", {"ab\b\b\b"}, 80, false, -1, ""},
    {"BackspaceOnEmptyCancels", {"\b"}, 80, false, -1, ""},
    {"BackspaceRemovesLast", {"ab\bc\n"}, 80, false, 2, "ac"},
    {"CtrlDOnEmptyCancels", {"\x04"}, 80, false, -1, ""},
    {"CtrlDLaterIsStored", {"a\x04\n"}, 80, false, 2, "a\x04"},
    {"CtrlVQuotesEscape", {"\x16\x1b\n"}, 80, false, 1, "\x1b"},
    {"CtrlVQuotesBackspace", {"a\x16\b\n"}, 80, false, 2, "a\b"},
    {"CtrlVDoesNotQuoteNewline", {"a\x16\n"}, 80, false, 1, "a"},
    {"CtrlVQuotesCarriageReturn", {"a\x16\rb\n"}, 80, false, 3, "a\rb"},
    {"CtrlOTakesTheNextKey", {"\x0fx\n"}, 80, false, 1, "x"},
    {"CtrlOEscapeStillCancels", {"\x0f\x1b"}, 80, false, -1, ""},
    {"FullBufferRefusesKeys", {"abcd", "\b", "x\n"}, 4, false, 3, "abx"},
    {"BellDropsTypeAhead", {"abcde\n", "\n"}, 4, false, 3, "abc"},
    {"OneByteBuffer", {"a", "\n"}, 1, false, 0, ""},
    {"DigraphAfterBackspace", {"a\be\n"}, 80, true, 1, "\x91"},
    {"DigraphEitherOrder", {"'\be\n"}, 80, true, 1, "\x82"},
    {"DigraphOff", {"e\b'\n"}, 80, false, 1, "'"},
    {"NoDigraphGivesTheKey", {"x\bq\n"}, 80, true, 1, "q"},
    {"DigraphOnlyRightAfterBackspace", {"e\bx'\n"}, 80, true, 2, "x'"},
};

INSTANTIATE_TEST_SUITE_P(Keys, ReadCases, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With utf8 on a typed character is one key: it goes in whole, a backspace takes it whole, a
// full line refuses it whole, and a digraph gives its character as UTF-8.
TEST_F(CommandLine, Utf8CharactersAreWholeKeys) {
    struct {
        const char* name;
        std::vector<std::string> typed;
        int size;
        bool digraph;
        int count;
        std::string text;
    } cases[] = {
        {"whole", {"\xE6\x97\xA5\xC3\xA9\n"}, 80, false, 5, "\xE6\x97\xA5\xC3\xA9"},
        {"backspace",
         {"a\xE6\x97\xA5\xC3\xA9\b\b"
          "b\n"},
         80,
         false,
         2,
         "ab"},
        {"full", {"a\xE6\x97\xA5", "\n"}, 4, false, 1, "a"},
        {"digraph", {"a\be\n"}, 80, true, 2, "\xC3\xA6"},
        // A byte that starts no character is kept as it came, not taken for a code point.
        {"bytes that start none", {"q\xFFr\x80\xE6\x97z\n"}, 80, false, 7, "q\xFFr\x80\xE6\x97z"},
        {"backspace takes a mark with its base", {"ae\xCC\x81\b"
                                                  "b\n"},
         80, false, 2, "ab"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        options::state.utf8 = 1;
        options::state.digraph = c.digraph;
        chunks.assign(c.typed.begin(), c.typed.end());
        std::vector<char> buffer(static_cast<size_t>(c.size) + 8, '#');
        int n = readCommandLine(':', buffer.data(), c.size);
        options::state.utf8 = 0;
        EXPECT_EQ(n, c.count);
        if (n >= 0) {
            EXPECT_EQ(std::string(buffer.data()), c.text);
        }
    }
}

TEST_F(CommandLine, AbbreviationExpandsOnTheCommandLine) {
    defineKeyMap("teh", "the", KeyInsert | KeyReplace | KeyExLine, "abbr");
    feed({"s/teh /x/\n"});
    char buffer[80];
    EXPECT_EQ(readCommandLine(':', buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "s/the /x/");
}

TEST_F(CommandLine, MapsApplyInVisualButNotInExMode) {
    defineKeyMap("#;", "w", KeyExLine, nullptr);
    char buffer[80];
    feed({"#;\n"});
    EXPECT_EQ(readCommandLine(':', buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "w");
    host::setEditorMode(Ex);
    feed({"#;\n"});
    EXPECT_EQ(readCommandLine(':', buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "#;");
}

TEST_F(CommandLine, TabShowsAsSpacesAndBackspaceGoesBackOverThem) {
    cmdline::echoKeys = echoOn;
    options::state.tabstop.value = 8;
    char buffer[80];
    feed({"\t", "\b", "x\x01\x7f", "\n"});
    EXPECT_EQ(readCommandLine(':', buffer, sizeof buffer), 3);
    EXPECT_EQ(rowText(24), ":x^A^?");
}

TEST_F(CommandLine, TabWidthFromTheColumn) {
    cmdline::echoKeys = echoOn;
    options::state.tabstop.value = 8;
    char buffer[80];
    // The end of input ends the process, so the cursor is looked at by the key source when
    // the keys have run out, in the child of the death test.
    // Tab in column 1 reaches column 8: 7 spaces; a backspace then returns to column 1.
    feed({"\tx", "\b"});
    keys::state.source = [](char* b, int room, int t) {
        int n = scriptedKeys(b, room, t);
        if (n == EndOfKeyboardInput) {
            // Seen from inside the reader: the cursor after the last key.
            std::fprintf(stderr, "column=%d\n", console::cursorColumn());
        }
        return n;
    };
    EXPECT_EXIT(readCommandLine(':', buffer, sizeof buffer), ::testing::ExitedWithCode(1),
                "column=8");
    feed({"\t", "\b"});
    EXPECT_EXIT(readCommandLine(':', buffer, sizeof buffer), ::testing::ExitedWithCode(1),
                "column=1");
}

TEST_F(CommandLine, CtrlVShowsACaretUntilTheNextKey) {
    cmdline::echoKeys = echoOn;
    char buffer[80];
    feed({"a\x16"});
    keys::state.source = [](char* b, int room, int t) {
        int n = scriptedKeys(b, room, t);
        if (n == EndOfKeyboardInput)
            std::fprintf(stderr, "row=[%s] column=%d\n", rowText(24).c_str(),
                         console::cursorColumn());
        return n;
    };
    EXPECT_EXIT(readCommandLine(':', buffer, sizeof buffer), ::testing::ExitedWithCode(1),
                "row=\\[:a\\^\\] column=2");
}

// What the bottom row shows when the keys have run out (seen from the child of a death test).
int reportRow(char* b, int room, int t) {
    int n = scriptedKeys(b, room, t);
    if (n == EndOfKeyboardInput)
        std::fprintf(stderr, "row=[%s] column=%d\n", rowText(24).c_str(), console::cursorColumn());
    return n;
}

// Backspace erases what it goes back over, in visual mode as in ex mode: a tab's spaces and a
// control character's caret as well.
TEST_F(CommandLine, BackspaceErasesInBothModes) {
    cmdline::echoKeys = echoOn;
    char buffer[80];
    keys::state.source = reportRow;
    for (EditorModeValue mode : {Visual, Ex}) {
        host::setEditorMode(mode);
        feed({"ab\b"});
        EXPECT_EXIT(readCommandLine(':', buffer, sizeof buffer), ::testing::ExitedWithCode(1),
                    "row=\\[:a\\] column=2")
            << "mode " << mode;
        feed({"a\x16\x01\t\b\b"});
        EXPECT_EXIT(readCommandLine(':', buffer, sizeof buffer), ::testing::ExitedWithCode(1),
                    "row=\\[:a\\] column=2")
            << "mode " << mode;
    }
}

// A completion as the ex layer gives it: a last word that begins "notes" becomes "notes", with
// two choices; nothing else completes.
bool fakeCompletion(const char* line, int length, cmdline::Completion& out) {
    std::string text(line, static_cast<size_t>(length));
    size_t blank = text.rfind(' ');
    std::string word = text.substr(blank == std::string::npos ? 0 : blank + 1);
    if (word.empty() || std::string("notes").compare(0, word.size(), word) != 0) return false;
    out.wordStart = length - static_cast<int>(word.size());
    out.replacement = "notes";
    out.choices = {"notes.txt", "notebook"};
    return true;
}

class Completing : public CommandLine {
  protected:
    void SetUp() override {
        CommandLine::SetUp();
        wired = screen::callbacks.completeLine;
        screen::callbacks.completeLine = fakeCompletion;
        cmdline::echoKeys = echoOn;
    }
    void TearDown() override {
        screen::callbacks.completeLine = wired;
        CommandLine::TearDown();
    }
    bool (*wired)(const char*, int, cmdline::Completion&) = nullptr;
    std::string read(int prompt, const std::string& keys) {
        feed({keys});
        char buffer[80];
        int n = readCommandLine(prompt, buffer, sizeof buffer);
        return n < 0 ? "<cancelled>" : std::string(buffer);
    }
};

// Tab completes on a ":" line from the keyboard; elsewhere, quoted, from a pipe and where
// nothing completes it is a tab.
TEST_F(Completing, TabCompletesOnlyWhereItCan) {
    EXPECT_EQ(read(':', "e no\t\n"), "e notes");
    EXPECT_EQ(read(':', "e x\t\n"), "e x\t");
    EXPECT_EQ(read(':', "e no\x16\t\n"), "e no\t");
    EXPECT_EQ(read('/', "no\t\n"), "no\t");
    EXPECT_EQ(read(':', "e no\t\b\n"), "e note"); // the completed characters are the line's
    EXPECT_EQ(rowText(24), ":e note");
    cmdline::echoKeys = echoOff;
    EXPECT_EQ(read(':', "e no\t\n"), "e no\t");
    for (EditorModeValue mode : {Visual, Ex}) {
        host::setEditorMode(mode);
        cmdline::echoKeys = echoOn;
        EXPECT_EQ(read(':', "e no\t\n"), "e notes") << mode;
    }
}

// A second Tab in a row lists the choices above the line, which stands again on the bottom
// row with what was typed.
TEST_F(Completing, SecondTabListsTheChoices) {
    for (EditorModeValue mode : {Visual, Ex}) {
        host::setEditorMode(mode);
        console::moveTo(23, 0);
        putString("text row");
        EXPECT_EQ(read(':', "e no\t\tx\n"), "e notesx") << mode;
        EXPECT_EQ(rowText(23), "notes.txt  notebook") << mode;
        EXPECT_EQ(rowText(24), ":e notesx") << mode;
    }
    // One Tab lists nothing.
    console::moveTo(23, 0);
    console::clearToEndOfLine();
    EXPECT_EQ(read(':', "e no\t\n"), "e notes");
    EXPECT_EQ(rowText(23), "");
}

TEST_F(CommandLine, NothingShownWhenKeysAreNotTyped) {
    console::moveTo(24, 0);
    putString("status");
    char buffer[80];
    feed({"abc\n"});
    EXPECT_EQ(readCommandLine(':', buffer, sizeof buffer), 3);
    EXPECT_EQ(rowText(24), "status");
}

} // namespace
