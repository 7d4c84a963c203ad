// The ex command table, the dispatcher's checks and messages, file-name expansion, command
// files and texts, modelines, the ex-mode loop and the set / source / version commands.
#include "control/wiring.h"
#include "ex/callbacks.h"
#include "ex/commands.h"
#include "ex/ex.h"
#include "ex/set_options.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/keys.h"
#include "screen/script_stop.h"
#include "screen/terminal.h"
#include "screen_test_support.h"
#include "test_support.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

// ---- What the handlers were called with, recorded.
namespace {
struct Call {
    std::string handler;
    Position from, to;
    int code, bang;
    // A copy, not the pointer the handler got: run() hands the dispatcher a local buffer that is
    // gone by the time a test compares the calls.
    std::string argument;
    // The member-by-member comparison lets a test compare a whole vector of expected calls in one
    // EXPECT_EQ, so an extra, missing or reordered call fails too.
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
void (*onCall)() = nullptr; // lets a case act from inside a handler
int ulineForgotten;
// The program's wiring of the screen, and the modelines of the ex command language (its fakes
// stand in for handlers that the rest of the ex step would pull in).
void wireAsTheProgram() {
    control::wireScreen();
    textstore::callbacks.modeline = execute_modeline;
}
// Counts the line-undo line being forgotten, by the ex commands and by the text store alike.
void forgetULineCounted() {
    ex::callbacks.forgetULine = [] { ulineForgotten++; };
    textstore::callbacks.forgetULine = ex::callbacks.forgetULine;
}

std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << c.handler << "(" << lineOf(c.from) << ":" << columnOf(c.from) << ", "
               << lineOf(c.to) << ":" << columnOf(c.to) << ", code " << c.code << ", bang "
               << c.bang << ", \"" << c.argument << "\")";
}
} // namespace

// The handlers of the table stand in for the library's: a dispatcher test looks at which
// command ran with which addresses, bang and argument. The library's handler objects are not
// otherwise needed by what this test links, so these definitions are the only ones. set,
// source and version are the library's own and are observed by their effects.
#define RECORDING_HANDLER(name)                                                                    \
    void name(Position from, Position to, int code, int bang, char* argument) {                    \
        calls.push_back({#name, from, to, code, bang, argument});                                  \
        if (onCall) onCall();                                                                      \
    }
RECORDING_HANDLER(cmd_edit)
RECORDING_HANDLER(cmd_file)
RECORDING_HANDLER(cmd_next)
RECORDING_HANDLER(cmd_previous)
RECORDING_HANDLER(cmd_rewind)
RECORDING_HANDLER(cmd_args)
RECORDING_HANDLER(cmd_quit)
RECORDING_HANDLER(cmd_read)
RECORDING_HANDLER(cmd_write)
RECORDING_HANDLER(cmd_xit)
RECORDING_HANDLER(cmd_wq)
RECORDING_HANDLER(cmd_cd)
RECORDING_HANDLER(cmd_visual)
RECORDING_HANDLER(cmd_append)
RECORDING_HANDLER(cmd_change)
RECORDING_HANDLER(cmd_insert)
RECORDING_HANDLER(cmd_delete)
RECORDING_HANDLER(cmd_yank)
RECORDING_HANDLER(cmd_put)
RECORDING_HANDLER(cmd_join)
RECORDING_HANDLER(cmd_mark)
RECORDING_HANDLER(cmd_move)
RECORDING_HANDLER(cmd_copy)
RECORDING_HANDLER(cmd_print)
RECORDING_HANDLER(cmd_shift)
RECORDING_HANDLER(cmd_line_number)
RECORDING_HANDLER(cmd_undo)
RECORDING_HANDLER(cmd_global)
RECORDING_HANDLER(cmd_substitute)
RECORDING_HANDLER(cmd_digraph)
RECORDING_HANDLER(cmd_bang)
RECORDING_HANDLER(cmd_shell)
RECORDING_HANDLER(cmd_tag)
RECORDING_HANDLER(cmd_errlist)
RECORDING_HANDLER(cmd_make)
RECORDING_HANDLER(cmd_pop)
RECORDING_HANDLER(cmd_help)
RECORDING_HANDLER(cmd_suspend)

// The wildcard helper, as the dispatcher sees it: "a*.c" expands to two names, "o*.c" to one,
// anything else fails and stays as typed. (The library's helper lives with the filters, which
// this test does not link.)
std::vector<std::string> expanded;
// The two-name answer holds a blank, which is what makes "e a*.c" fail the one-name check while "e
// o*.c" passes it. A pattern that matches nothing comes back as the very pointer passed in.
const char* expandWildcards(const char* text) {
    // Recorded before the pattern is looked at, so a request that expands to nothing counts as
    // asked too.
    expanded.push_back(text);
    if (std::strcmp(text, "a*.c") == 0) return "a1.c a2.c";
    if (std::strcmp(text, "o*.c") == 0) return "one.c";
    return text;
}
RECORDING_HANDLER(cmd_map)
RECORDING_HANDLER(cmd_abbreviate)
RECORDING_HANDLER(cmd_mkexrc)
RECORDING_HANDLER(cmd_at)
RECORDING_HANDLER(cmd_color)

namespace {

constexpr Position L(LineNumber line, Column column = 0) {
    return makePosition(line, column);
}

void setName(std::array<char, 4096>& name, const std::string& value) {
    std::snprintf(name.data(), name.size(), "%s", value.c_str());
}

// Ten lines in the real text store, the cursor on line 3, mark a at line 4 column 3, "cur.txt"
// the current and "alt.txt" the alternate file; messages and output are caught.
class Ex : public support::EditorTest {
  protected:
    void SetUp() override {
        support::EditorTest::SetUp();
        reset();
    }
    void TearDown() override {
        cmdline::echoKeys = inputIsTerminal;
        keys::resetForTests();
        terminal::resetForTests();
        support::EditorTest::TearDown();
    }
    // Back to the state above, for each case of a table.
    void reset() {
        wireAsTheProgram();
        support::resetEditorState(folder);
        loadFixture(support::joinLines({"one", "two", "three", "four and more", "five", "six",
                                        "seven", "eight", "nine", "ten"}));
        ASSERT_EQ(textstore::blocks.lineCount, 10);
        textstore::lines.marks.fill(NoPosition);
        textstore::lines.marks['a' - 'a'] = L(4, 3);
        textstore::lines.textChanged = 0;
        cursor = L(3);
        setName(textstore::files.currentName, "cur.txt");
        setName(textstore::files.alternateName, "alt.txt");
        host::setEditorMode(::Ex);
        console::lineWritten = false;
        calls.clear();
        expanded.clear();
        onCall = nullptr;
        ulineForgotten = 0;
        forgetULineCounted();
        captureMessages();
    }
    // The text store left empty, as while the start-up files run.
    void resetWithoutText() {
        reset();
        emptyTextStore();
    }
    // Only the text goes: what was shown so far stays caught.
    void emptyTextStore() {
        textstore::resetForTests();
        ASSERT_EQ(textstore::blocks.lineCount, 0);
        cursor = NoPosition;
        forgetULineCounted();
    }
    const std::vector<std::string>& shown() const { return shownMessages(); }
    const std::string& printed() const { return printedOutput(); }
    void clearOutput() { support::CapturedOutput::bytes.clear(); }
    void run(const std::string& line) {
        std::vector<char> copy(line.begin(), line.end());
        copy.push_back('\0');
        execute_ex_command(copy.data());
    }
    void runText(const std::string& text, int quote) {
        execute_command_string(text.data(), static_cast<int>(text.size()), quote);
    }
};

// ---- The command table.

// The commands added after the first 57 rows come after them, so every abbreviation that chose
// one of those rows still chooses it.
TEST_F(Ex, TableHasItsRowsInOrderEndedByAnEmptyRow) {
    const char* names[] = {"append",     "change",     "delete",
                           "edit",       "file",       "global",
                           "insert",     "join",       "k",
                           "list",       "move",       "next",
                           "Next",       "print",      "quit",
                           "read",       "substitute", "to",
                           "undo",       "vglobal",    "write",
                           "xit",        "yank",       "!",
                           "#",          "<",          ">",
                           "=",          "&",          "@",
                           "abbreviate", "args",       "cc",
                           "cd",         "copy",       "digraph",
                           "errlist",    "ex",         "mark",
                           "mkexrc",     "number",     "put",
                           "set",        "shell",      "source",
                           "tag",        "version",    "visual",
                           "wq",         "chdir",      "color",
                           "make",       "map",        "previous",
                           "rewind",     "unmap",      "unabbreviate",
                           "pop",        "help",       "suspend",
                           "stop",       "redo"};
    static_assert(sizeof names / sizeof names[0] == ExCommandCount);
    for (int i = 0; i < ExCommandCount; i++)
        EXPECT_STREQ(exCommandTable[i].name, names[i]) << "row " << i + 1;
    for (int i = 0; i < ExCommandCount; i++) {
        ASSERT_NE(exCommandTable[i].description, nullptr) << names[i];
        EXPECT_GT(std::strlen(exCommandTable[i].description), 8u) << names[i];
    }
    // Abbreviations keep their old rows; only new beginnings reach the new ones.
    const std::pair<const char*, const char*> abbreviations[] = {
        {"p", "print"}, {"po", "pop"}, {"h", "help"}, {"s", "substitute"}, {"pu", "put"},
        {"r", "read"},  {"re", "read"},  {"red", "redo"}, {"u", "undo"}};
    for (auto [typed, name] : abbreviations)
        EXPECT_STREQ(find_ex_command(typed, static_cast<int>(std::strlen(typed)))->name, name)
            << typed;
    EXPECT_EQ(exCommandTable[ExCommandCount].name, nullptr);
    EXPECT_EQ(exCommandTable[ExCommandCount].code, 0);
}

// Flags are compared as a whole, so a flag too many fails as well as one missing. The rows for
// edit and ex differ only in EX_PLUSCMD, and that difference decides whether "+10 foo" counts as
// one file name or two.
TEST_F(Ex, RowsCarryTheirFlags) {
    struct Row {
        const char* name;
        uint16_t flags;
    };
    const Row rows[] = {
        {"append", EX_ADDR | EX_BANG | EX_ZERO},
        {"edit", EX_BANG | EX_ARGS | EX_FILES | EX_ONEWORD | EX_PLUSCMD},
        {"ex", EX_BANG | EX_ARGS | EX_FILES | EX_ONEWORD},
        {"global", EX_ADDR | EX_RANGE | EX_BANG | EX_ARGS | EX_WHOLE},
        {"read", EX_ADDR | EX_ARGS | EX_FILES | EX_ONEWORD | EX_NONAME | EX_ZERO},
        {"undo", 0},
        {"write", EX_ADDR | EX_RANGE | EX_BANG | EX_ARGS | EX_FILES | EX_ONEWORD | EX_WHOLE},
        {"!",
         EX_ADDR | EX_RANGE | EX_ARGS | EX_FILES | EX_NOLINE | EX_NONAME | EX_STARTUP | EX_NEWLINE},
        {"set", EX_ARGS | EX_STARTUP},
        {"source", EX_ARGS | EX_FILES | EX_ONEWORD | EX_NONAME | EX_STARTUP},
        {"version", EX_STARTUP},
        {"put", EX_ADDR | EX_ARGS | EX_ONEWORD | EX_ZERO},
        {"unabbreviate", EX_ARGS | EX_ONEWORD | EX_STARTUP},
    };
    for (const Row& row : rows) {
        // The full name must find its own row and not an earlier one that it happens to fit; the
        // name check below makes sure of that before the flags are trusted.
        const ExCommandEntry* entry = find_ex_command(row.name, std::strlen(row.name));
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_STREQ(entry->name, row.name);
        EXPECT_EQ(entry->flags, row.flags) << row.name;
    }
}

TEST_F(Ex, SynonymsShareCodeHandlerAndFlags) {
    const std::pair<const char*, const char*> synonyms[] = {
        {"to", "copy"}, {"k", "mark"}, {"#", "number"}, {"cd", "chdir"}, {"Next", "previous"}};
    for (auto [a, b] : synonyms) {
        const ExCommandEntry* x = find_ex_command(a, std::strlen(a));
        const ExCommandEntry* y = find_ex_command(b, std::strlen(b));
        // Both lookups are checked before either pointer is used; a missing row ends the test here
        // instead of crashing it.
        ASSERT_TRUE(x && y) << a;
        EXPECT_EQ(x->code, y->code) << a;
        EXPECT_EQ(x->handler, y->handler) << a;
        EXPECT_EQ(x->flags, y->flags) << a;
    }
    // Kept out of the pairs above because ex and edit share a code but not their flags: only edit
    // takes a "+command" before the name.
    EXPECT_EQ(find_ex_command("ex", 2)->code, find_ex_command("edit", 4)->code);
    // Codes otherwise differ: a handler that serves several commands tells them apart.
    EXPECT_NE(find_ex_command("print", 5)->code, find_ex_command("list", 4)->code);
    EXPECT_NE(find_ex_command("map", 3)->code, find_ex_command("unmap", 5)->code);
    EXPECT_NE(find_ex_command("<", 1)->code, find_ex_command(">", 1)->code);
}

TEST_F(Ex, AbbreviationsResolveByTableOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"s", "substitute"}, {"co", "copy"},
        {"col", "color"},    {"ch", "change"},
        {"chd", "chdir"},    {"ma", "mark"},
        {"mak", "make"},     {"pre", "previous"},
        {"rew", "rewind"},   {"una", "unabbreviate"},
        {"u", "undo"},       {"un", "undo"},
        {"unm", "unmap"},    {"N", "Next"},
        {"n", "next"},       {"e", "edit"},
        {"ex", "ex"},        {"k", "k"},
        {"a", "append"},     {"ab", "abbreviate"},
        {"v", "vglobal"},    {"vis", "visual"},
        {"w", "write"},      {"wq", "wq"},
        {"x", "xit"},        {"t", "to"},
        {"ta", "tag"},       {"se", "set"},
        {"sh", "shell"},     {"so", "source"},
        {"ve", "version"},   {"r", "read"},
        {"c", "change"},     {"d", "delete"},
        {"m", "move"},       {"p", "print"},
        {"ka", nullptr},     {"z", nullptr},
        {"sets", nullptr},   {"Q", nullptr},
        // The rows added last take only what no earlier row begins with.
        {"st", "stop"},      {"su", "substitute"},
        {"sus", "suspend"},  {"sto", "stop"},
    };
    for (auto [typed, name] : cases) {
        const ExCommandEntry* row = find_ex_command(typed, std::strlen(typed));
        if (!name) {
            EXPECT_EQ(row, nullptr) << typed;
            continue;
        }
        ASSERT_NE(row, nullptr) << typed;
        EXPECT_STREQ(row->name, name) << typed;
    }
}

// ---- The dispatcher.

struct DispatchCase {
    const char* line;
    // Empty when the line must be refused, or when it only moves the cursor, as "5" does.
    std::vector<Call> calls;
    std::vector<std::string> messages;
    Position cursorAfter = L(3);
};

TEST_F(Ex, DispatcherAddressesChecksAndMessages) {
    const DispatchCase cases[] = {
        {"d", {{"cmd_delete", L(3), L(3), CmdDelete, 0, ""}}, {}},
        {"3,5d", {{"cmd_delete", L(3), L(5), CmdDelete, 0, ""}}, {}},
        {"%d", {{"cmd_delete", L(1), L(10), CmdDelete, 0, ""}}, {}},
        {":::  d", {{"cmd_delete", L(3), L(3), CmdDelete, 0, ""}}, {}},
        {"\"d", {}, {}},
        {"5", {}, {}, L(5)},
        {"3,7", {}, {}, L(7)},
        {"0", {}, {}},
        {"'a", {}, {}, L(4, 3)},
        {"'b", {}, {"mark 'b is unset"}},
        {"'bd", {}, {"mark 'b is unset"}},
        {"3,1p", {}, {"first address exceeds the second"}},
        {"'a,3p", {}, {"first address exceeds the second"}},
        {"4,'ap", {{"cmd_print", L(4), L(4, 3), CmdPrint, 0, ""}}, {}},
        {"'a,4p", {{"cmd_print", L(4, 3), L(4), CmdPrint, 0, ""}}, {}},
        {"1;+2p", {{"cmd_print", L(3), L(3), CmdPrint, 0, ""}}, {}},
        {"1,+2p", {{"cmd_print", L(1), L(3), CmdPrint, 0, ""}}, {}},
        {"11p", {}, {"Invalid line number -- must be from 1 to 10"}},
        {"2,11p", {}, {"Invalid line number -- must be from 1 to 10"}},
        {"", {}, {}},
        {"ka", {}, {"Unknown command \"ka\""}},
        {"zz top", {}, {"Unknown command \"zz\""}},
        {"k a", {{"cmd_mark", L(3), L(3), CmdMark, 0, "a"}}, {}},
        {"<<", {}, {"Extra characters after \"<\" command."}},
        {">", {{"cmd_shift", L(3), L(3), CmdShiftRight, 0, ""}}, {}},
        {"2,4<", {{"cmd_shift", L(2), L(4), CmdShiftLeft, 0, ""}}, {}},
        {"e a b", {}, {"Too many filenames to \"edit\" command."}},
        {"e +10 foo", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "+10 foo"}}, {}},
        {"e +10 foo bar", {}, {"Too many filenames to \"edit\" command."}},
        {"ex +10 foo", {}, {"Too many filenames to \"ex\" command."}},
        {"k a b", {}, {"Too many arguments to \"k\" command."}},
        {"r !ls -l", {{"cmd_read", L(3), L(3), CmdRead, 0, "!ls -l"}}, {}},
        {"w !sort -r", {{"cmd_write", L(1), L(10), CmdWrite, 0, "!sort -r"}}, {}},
        {"r a b", {}, {"Too many filenames to \"read\" command."}},
        {"0d", {}, {"Can't use address 0 with \"delete\" command."}},
        {"0r foo", {{"cmd_read", NoPosition, NoPosition, CmdRead, 0, "foo"}}, {}},
        {"0a", {{"cmd_append", NoPosition, NoPosition, CmdAppend, 0, ""}}, {}},
        {"0put", {{"cmd_put", NoPosition, NoPosition, CmdPut, 0, ""}}, {}},
        {"5u", {}, {"Can't use address with \"undo\" command."}},
        {"2,3k a", {}, {"Can't use a range with \"k\" command."}},
        {"u x", {}, {"Extra characters after \"undo\" command."}},
        {"q!", {{"cmd_quit", L(3), L(3), CmdQuit, 1, ""}}, {}},
        {"q !", {}, {"Extra characters after \"quit\" command."}},
        {"w! foo", {{"cmd_write", L(1), L(10), CmdWrite, 1, "foo"}}, {}},
        {"2,4w foo", {{"cmd_write", L(2), L(4), CmdWrite, 0, "foo"}}, {}},
        {"g/x/d", {{"cmd_global", L(1), L(10), CmdGlobal, 0, "/x/d"}}, {}},
        {"5g!/x/d", {{"cmd_global", L(5), L(5), CmdGlobal, 1, "/x/d"}}, {}},
        {"v/x/d", {{"cmd_global", L(1), L(10), CmdVglobal, 0, "/x/d"}}, {}},
        {"s/a/b/", {{"cmd_substitute", L(3), L(3), CmdSubstitute, 0, "/a/b/"}}, {}},
        {"&", {{"cmd_substitute", L(3), L(3), CmdAgain, 0, ""}}, {}},
        {"Next", {{"cmd_previous", L(3), L(3), CmdPrevious, 0, ""}}, {}},
        {"prev!", {{"cmd_previous", L(3), L(3), CmdPrevious, 1, ""}}, {}},
        {"#", {{"cmd_print", L(3), L(3), CmdNumber, 0, ""}}, {}},
        {"nu", {{"cmd_print", L(3), L(3), CmdNumber, 0, ""}}, {}},
        {"l", {{"cmd_print", L(3), L(3), CmdList, 0, ""}}, {}},
        {"=", {{"cmd_line_number", L(3), L(3), CmdLineNumber, 0, ""}}, {}},
        {"co 5", {{"cmd_copy", L(3), L(3), CmdCopy, 0, "5"}}, {}},
        {"1,2t0", {{"cmd_copy", L(1), L(2), CmdCopy, 0, "0"}}, {}},
        // File names: "%" and "#" expand, a backslash makes them literal.
        {"e %", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "cur.txt"}}, {}},
        {"e #", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "alt.txt"}}, {}},
        {"e %.bak", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "cur.txt.bak"}}, {}},
        {"e \\%", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "%"}}, {}},
        {"e \\#", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "#"}}, {}},
        {"e \\\\x", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "\\x"}}, {}},
        {"e \\\\%", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "\\cur.txt"}}, {}},
        {"e \\a", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "\\a"}}, {}},
        // The one-word check looks at the expanded names.
        {"e a*.c", {}, {"Too many filenames to \"edit\" command."}},
        {"e o*.c", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "one.c"}}, {}},
        {"e b?.c", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "b?.c"}}, {}},
        {"w >>a*", {{"cmd_write", L(1), L(10), CmdWrite, 0, ">>a*"}}, {}},
        {"!ls a*.c", {{"cmd_bang", NoPosition, NoPosition, CmdBang, 0, "ls a*.c"}}, {}},
        {"r !cat %", {{"cmd_read", L(3), L(3), CmdRead, 0, "!cat 'cur.txt'"}}, {}},
        {"mak %", {{"cmd_make", L(3), L(3), CmdMake, 0, "'cur.txt'"}}, {}},
        {"e", {{"cmd_edit", L(3), L(3), CmdEdit, 0, "cur.txt"}}, {}},
        {"f", {{"cmd_file", L(3), L(3), CmdFile, 0, ""}}, {}},
        {"r", {{"cmd_read", L(3), L(3), CmdRead, 0, ""}}, {}},
        {"w", {{"cmd_write", L(1), L(10), CmdWrite, 0, "cur.txt"}}, {}},
        {"e % #", {}, {"Too many filenames to \"edit\" command."}},
        // The configuration commands: map and unmap share a handler, as do abbreviate and
        // unabbreviate; the code tells them apart.
        {"map x y", {{"cmd_map", L(3), L(3), CmdMap, 0, "x y"}}, {}},
        {"map! x y", {{"cmd_map", L(3), L(3), CmdMap, 1, "x y"}}, {}},
        {"unm x", {{"cmd_map", L(3), L(3), CmdUnmap, 0, "x"}}, {}},
        {"ab! x y", {{"cmd_abbreviate", L(3), L(3), CmdAbbreviate, 1, "x y"}}, {}},
        {"una x", {{"cmd_abbreviate", L(3), L(3), CmdUnabbreviate, 0, "x"}}, {}},
        {"una x y", {}, {"Too many arguments to \"unabbreviate\" command."}},
        {"mk", {{"cmd_mkexrc", L(3), L(3), CmdMkexrc, 0, ""}}, {}},
        {"mk %.rc", {{"cmd_mkexrc", L(3), L(3), CmdMkexrc, 0, "cur.txt.rc"}}, {}},
        {"@a", {{"cmd_at", L(3), L(3), CmdAt, 0, "a"}}, {}},
        {"col red", {{"cmd_color", L(3), L(3), CmdColor, 0, "red"}}, {}},
        // Commands of later issues say so.
        {"!ls", {{"cmd_bang", NoPosition, NoPosition, CmdBang, 0, "ls"}}, {}},
        {"2,3!sort", {{"cmd_bang", L(2), L(3), CmdBang, 0, "sort"}}, {}},
        {"sh", {{"cmd_shell", L(3), L(3), CmdShell, 0, ""}}, {}},
        {"ta main", {{"cmd_tag", L(3), L(3), CmdTag, 0, "main"}}, {}},
        {"er", {{"cmd_errlist", L(3), L(3), CmdErrlist, 0, ""}}, {}},
        {"mak", {{"cmd_make", L(3), L(3), CmdMake, 0, ""}}, {}},
        {"cc x.c", {{"cmd_make", L(3), L(3), CmdCc, 0, "x.c"}}, {}},
        {"cc", {{"cmd_make", L(3), L(3), CmdCc, 0, "cur.txt"}}, {}},
        {"so", {}, {"\"source\" requires a filename"}},
    };
    for (const DispatchCase& c : cases) {
        reset();
        run(c.line);
        EXPECT_EQ(calls, c.calls) << c.line;
        EXPECT_EQ(shown(), c.messages) << c.line;
        EXPECT_EQ(cursor, c.cursorAfter) << c.line;
        EXPECT_EQ(ulineForgotten, 1) << c.line;
    }
}

TEST_F(Ex, WildcardsAreExpandedOnlyInFileNames) {
    // Where a name passes through unchanged above, it matters whether the helper was asked.
    const struct {
        const char* line;
        // The texts the helper was given, in order. "\*" arrives with its backslash still on, so
        // undoing backslashes must come after the wildcard step. An empty list means the helper
        // must not be called at all, as for shell commands and ">>" appends.
        std::vector<std::string> asked;
    } cases[] = {
        {"e a*.c", {"a*.c"}}, {"e b?.c", {"b?.c"}}, {"e o*.c", {"o*.c"}},
        {"w >>a*", {}},       {"!ls a*.c", {}},     {"mak *.c", {}},
        {"r !cat a*", {}},    {"e %", {}},          {"e \\*", {"\\*"}},
    };
    for (const auto& c : cases) {
        reset();
        run(c.line);
        EXPECT_EQ(expanded, c.asked) << c.line;
    }
}

TEST_F(Ex, RangeFromTheCursorInTheMiddleOfTheLastLine) {
    // "." takes over the cursor's column while "$" gives column 0. The second address is thus the
    // smaller position, and comparing positions instead of lines would wrongly refuse the range.
    cursor = L(10, 4);
    run(".,$d");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(calls, (std::vector<Call>{{"cmd_delete", L(10, 4), L(10), CmdDelete, 0, ""}}));
}

// A missing name must stop the command before its handler runs, and with one message only. The
// last case shows that this holds inside a shell command as well.
TEST_F(Ex, MissingFileNamesAreReported) {
    const struct {
        const char* current;
        const char* alternate;
        const char* line;
        const char* message;
    } cases[] = {
        {"", "alt", "e %", "No filename to substitute for %"},
        {"cur", "", "e #", "No filename to substitute for #"},
        {"", "", "r !cat %", "No filename to substitute for %"},
    };
    for (const auto& c : cases) {
        reset();
        setName(textstore::files.currentName, c.current);
        setName(textstore::files.alternateName, c.alternate);
        run(c.line);
        EXPECT_TRUE(calls.empty()) << c.line;
        EXPECT_EQ(shown(), std::vector<std::string>{c.message}) << c.line;
    }
    // With no current file an empty argument stays empty.
    reset();
    setName(textstore::files.currentName, "");
    run("e");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, "");
}

TEST_F(Ex, ExpansionThatWouldNotFitIsRefused) {
    // With its null byte this name fills 2048 bytes exactly, so "e %" is the largest expansion
    // that must still pass.
    std::string longest(2047, 'n'); // the longest name a file can have
    setName(textstore::files.currentName, longest);
    run("e %");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, longest);

    reset();
    setName(textstore::files.currentName, longest);
    // One character more than the case above: 2048 characters plus the null byte no longer fit.
    // The command must be refused whole, because a shortened name would name another file.
    run("e x%");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{"Expanded argument is too long"});

    reset();
    // One such name would fit; two do not. Quoted, they make 1502 characters each, and with "!cat
    // " and the blank between them the argument comes to 3010.
    setName(textstore::files.currentName, std::string(1500, 'n'));
    run("r !cat % %");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{"Expanded argument is too long"});
}

// A blank inside a name is written with a backslash; "%", "#" and the default name keep a name
// with blanks whole, and a one-name command gets the name with its backslashes undone.
TEST_F(Ex, NamesWithBlanksAreOneName) {
    const struct {
        const char* line;
        const char* handler;
        const char* argument; // null: refused as more than one name
    } cases[] = {
        {"e my\\ notes.txt", "cmd_edit", "my notes.txt"},
        {"w my\\ copy.txt", "cmd_write", "my copy.txt"},
        {"r my\\ notes.txt", "cmd_read", "my notes.txt"},
        {"w >>my\\ log", "cmd_write", ">>my log"},
        {"e %", "cmd_edit", "my cur.txt"},
        {"e #", "cmd_edit", "it's alt\\"},
        {"w", "cmd_write", "my cur.txt"},
        {"e +5 %", "cmd_edit", "+5 my cur.txt"},
        {"e my notes.txt", nullptr, nullptr},
        {"e % x", nullptr, nullptr},
        // The list commands split the names themselves: they get the backslashes.
        {"args % #", "cmd_args", "my\\ cur.txt it's\\ alt\\\\"},
        {"n my\\ a b", "cmd_next", "my\\ a b"},
        // A shell command gets each name quoted, blanks and all.
        {"!cat %", "cmd_bang", "cat 'my cur.txt'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset();
        setName(textstore::files.currentName, "my cur.txt");
        setName(textstore::files.alternateName, "it's alt\\");
        run(c.line);
        if (!c.handler) {
            EXPECT_TRUE(calls.empty());
            // Only the number of messages is checked here; their wording is covered by the
            // dispatcher table.
            EXPECT_EQ(shown().size(), 1u);
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, c.handler);
        EXPECT_EQ(calls[0].argument, c.argument);
    }
}

// "~", "~user", "$NAME" and "${NAME}" in a file name are expanded where the shell expands
// them, each into one name (no word splitting), written in the argument list's form; a
// backslash keeps them; an unset variable is refused; a shell command is left to the shell.
TEST_F(Ex, TildesAndVariablesInNamesAreExpandedAsTheShellDoes) {
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    const std::string user = me->pw_name;
    const std::string userHome = me->pw_dir;
    const struct {
        std::string line;
        const char* handler;
        std::string argument; // the refusal's message when handler is null
    } cases[] = {
        {"e ~/notes", "cmd_edit", "/home/me/notes"},
        {"e ~", "cmd_edit", "/home/me"},
        {"e ~" + user + "/x", "cmd_edit", userHome + "/x"},
        {"e ~tamzo-no-such-user/x", "cmd_edit", "~tamzo-no-such-user/x"},
        {"e $TAMZO_DIR/x.c", "cmd_edit", "/src/my dir/x.c"},
        {"e ${TAMZO_DIR}x", "cmd_edit", "/src/my dirx"},
        {"e a$TAMZO_DIR.b", "cmd_edit", "a/src/my dir.b"},
        {"e $TAMZO_EMPTY/x", "cmd_edit", "/x"},
        {"e x$", "cmd_edit", "x$"},
        {"e $1", "cmd_edit", "$1"},
        {"e \\~/x", "cmd_edit", "~/x"},
        {"e \\$TAMZO_DIR", "cmd_edit", "$TAMZO_DIR"},
        {"e a~/x", "cmd_edit", "a~/x"},
        {"w >>~/log", "cmd_write", ">>/home/me/log"},
        {"r ~/in", "cmd_read", "/home/me/in"},
        {"n ~/a $TAMZO_DIR", "cmd_next", "/home/me/a /src/my\\ dir"},
        {"cd ~", "cmd_cd", "/home/me"},
        {"so $HOME/rc", "cmd_source", ""},
        {"mkexrc ~/tamzo.rc", "cmd_mkexrc", "/home/me/tamzo.rc"},
        // The command word of "e +cmd name" is no name.
        {"e +/~x$ ~/f", "cmd_edit", "+/~x$ /home/me/f"},
        {"e $TAMZO_UNSET", nullptr, "environment variable $TAMZO_UNSET not set"},
        {"e ${TAMZO_DIR", nullptr, "Bad substitution in a file name: \"${TAMZO_DIR\""},
        {"e ${}", nullptr, "Bad substitution in a file name: \"${}\""},
        // The shell expands its own.
        {"!echo ~ $TAMZO_UNSET", "cmd_bang", "echo ~ $TAMZO_UNSET"},
        {"r !ls ~", "cmd_read", "!ls ~"},
    };
    const char* homeBefore = std::getenv("HOME");
    const std::string savedHome = homeBefore ? homeBefore : "";
    setenv("HOME", "/home/me", 1);
    setenv("TAMZO_DIR", "/src/my dir", 1);
    setenv("TAMZO_EMPTY", "", 1);
    unsetenv("TAMZO_UNSET");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset();
        run(c.line);
        if (!c.handler) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(shown(), std::vector<std::string>{c.argument});
            continue;
        }
        if (std::string(c.handler) == "cmd_source") {
            // source is the library's own: it ran the (missing) file silently.
            EXPECT_TRUE(shown().empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, c.handler);
        EXPECT_EQ(calls[0].argument, c.argument);
    }
    unsetenv("TAMZO_DIR");
    unsetenv("TAMZO_EMPTY");
    if (homeBefore)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// What /bin/sh prints for the command, run in the test's folder.
std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A text that no case expects, so a failed start shows up as a mismatch and the null stream is
    // never read.
    if (!pipe) return "<no shell>";
    // The output is appended by byte count until the stream ends, so newlines inside a name and
    // output longer than this buffer come through whole.
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// A name put into a shell command reaches the command verbatim wherever it lands: as a word,
// inside the user's double quotes, inside the user's single quotes, inside "$(...)", after a
// backslash; nothing it holds runs. A relative name beginning with "-" arrives as "./-name".
TEST_F(Ex, NamesReachTheShellVerbatimInEveryQuotingContext) {
    // Each name breaks at least one simple way of quoting: "it's" ends a single-quoted word,
    // "$HOME" is expanded inside double quotes, and the last one mixes both kinds of quote around
    // a command.
    const char* names[] = {
        "$(touch PWNED)",
        "`touch PWNED`",
        "it's",
        "say \"hi\"",
        "x;touch PWNED",
        "two\nlines",
        "-n",
        "back\\slash",
        "$HOME",
        "a'\"$(touch PWNED)\"'b",
    };
    // The command, and the output around the name (printf's "%s" written "\%s").
    const struct {
        // A bare "%" is where the name goes; "\%" reaches the shell as a plain percent sign. In
        // the seventh context the name stands between quoted parentheses inside "$(...)", so a
        // scan that took the quoted ")" for the end of the substitution would lose track of the
        // quoting.
        const char* line;
        const char* before;
        const char* after;
    } contexts[] = {
        {"!printf '[\\%s]' %", "[", "]"},
        {"!printf '[\\%s]' \"%\"", "[", "]"},
        {"!printf '[\\%s]' '%'", "[", "]"},
        {"!printf '[\\%s]' \"<%>\"", "[<", ">]"},
        {"!printf '[\\%s]' '<%>'", "[<", ">]"},
        {"!printf '[\\%s]' \"$(printf '\\%s|' \"%\")\"", "[", "|]"},
        {"!x=$(printf '\\%s' '(%)'); printf '[\\%s]' \"$x\"", "[(", ")]"},
        {"!printf '[\\%s]' x\\\\%", "[x\\", "]"},
        {"!printf '[\\%s]' \"x\\\\%\"", "[x\\", "]"},
        {"!printf '[\\%s]' \"it's \"%", "[it's ", "]"},
    };
    for (const char* name : names) {
        // The "./" belongs to the name and not to the word around it: in "<%>" the name -n must
        // come out as <./-n>.
        std::string expected = name[0] == '-' ? std::string("./") + name : name;
        for (const auto& c : contexts) {
            SCOPED_TRACE(std::string(c.line) + " with " + name);
            reset();
            setName(textstore::files.currentName, name);
            run(c.line);
            ASSERT_EQ(calls.size(), 1u);
            // The recorded argument is run by a real shell, so the test judges what arrives and
            // not which quoting was chosen. The dispatcher may change its quoting as long as this
            // output stays the same.
            EXPECT_EQ(shellOutput(calls[0].argument), c.before + expected + c.after);
            // The names that hold a command would create this file if the shell ran them. It is
            // looked for after each run because the output alone could still match.
            EXPECT_NE(access("PWNED", F_OK), 0) << "the name ran a command";
            // Removed even after a failure, so that one bad combination isn't reported again for
            // all that follow.
            std::remove("PWNED");
        }
    }
}

// Inside "`...`", right after "$", after "$'" or "$\"" and after a "case" inside "$(...)" no
// quoting keeps a name harmless: it is refused.
TEST_F(Ex, NamesAreRefusedWhereNoQuotingHolds) {
    // The refusal hangs on where the name would land, not on what it holds: cur.txt and alt.txt
    // are plain names and are refused all the same. Single quotes inside backquotes don't help
    // either, as "!echo `echo '%'`" shows.
    for (const char* line : {"!echo `cat %`", "!echo \"`cat %`\"", "!echo $%", "!echo \"$%\"",
                             "!echo `echo '%'`", "r !echo $#", "!echo $'a\\'' %", "!echo $\"x\" %",
                             "!echo \"$(case a in a) echo %;; esac)\""}) {
        SCOPED_TRACE(line);
        reset();
        run(line);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(shown().size(), 1u);
        // Searching backwards from index 0 can match only at the start, so this tests the
        // beginning of the message and leaves the rest of it open.
        EXPECT_EQ(shown()[0].rfind("Can't put a file name for ", 0), 0u) << shown()[0];
    }
    // Once the backquotes are closed, or the "$" is quoted, names go in again.
    for (const char* line : {"!echo `date` %", "!echo \\$%", "!echo '$'%", "!echo cases %",
                             "!case a in a) echo %;; esac"}) {
        SCOPED_TRACE(line);
        reset();
        // These lines look much like the refused ones and guard against refusing too much: "cases"
        // merely begins with "case", and a real "case" outside "$(...)" is allowed.
        run(line);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_TRUE(shown().empty());
    }
}

TEST_F(Ex, ShellCommandWithANameIsEchoed) {
    // Each substituted name is one quoted word of the shell.
    run("r !cat %");
    EXPECT_EQ(printed(), "!cat 'cur.txt'\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, "!cat 'cur.txt'");

    reset();
    host::setEditorMode(Visual);
    run("w !lpr #");
    EXPECT_EQ(printed(), "\n!lpr 'alt.txt'\n");

    reset();
    run("r !ls");
    EXPECT_EQ(printed(), ""); // nothing substituted, nothing echoed
    reset();
    run("w %");
    EXPECT_EQ(printed(), ""); // not a shell command
}

TEST_F(Ex, NewlineCommandsStartOnAFreshLineBelowTheVisualScreen) {
    const struct {
        int16_t mode;
        bool written;
        const char* line;
        const char* output;
    } cases[] = {
        {Visual, false, "p", "\n"},      {Visual, true, "p", ""},  {::Ex, false, "p", ""},
        {VisualColon, false, "l", "\n"}, {Visual, false, "d", ""},
    };
    for (const auto& c : cases) {
        reset();
        host::setEditorMode(c.mode);
        console::lineWritten = c.written;
        run(c.line);
        EXPECT_EQ(printed(), c.output) << c.line << " in mode " << c.mode;
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(Ex, WithNoTextOnlyStartupCommandsRun) {
    const DispatchCase cases[] = {
        {"d", {}, {"Can't use the \"delete\" command in a tamzo.rc file"}, 0},
        {"e foo", {}, {"Can't use the \"edit\" command in a tamzo.rc file"}, 0},
        {"args a b", {{"cmd_args", NoPosition, NoPosition, CmdArgs, 0, "a b"}}, {}, 0},
        {"cd /tmp", {{"cmd_cd", NoPosition, NoPosition, CmdCd, 0, "/tmp"}}, {}, 0},
        {"", {}, {}, 0},
        {"set ai", {}, {}, 0},
    };
    for (const DispatchCase& c : cases) {
        resetWithoutText();
        run(c.line);
        EXPECT_EQ(calls, c.calls) << c.line;
        EXPECT_EQ(shown(), c.messages) << c.line;
        EXPECT_EQ(cursor, NoPosition) << c.line;
    }
    EXPECT_EQ(options::state.autoindent, 1);
}

// ---- set, source, version.

TEST_F(Ex, SetShowsChangedOrAllOptionsOrSetsThemAndAdvancesTheChangeCounter) {
    // Kept to show that listing options leaves the counter alone, while "se ai sw=4" raises it by
    // one, however many options the line sets.
    const uint32_t changes = textstore::blocks.changeCounter;
    run("set");
    EXPECT_EQ(printed(), "columns=80   lines=25   pcbios  term=\"pcbios\"  \n");
    clearOutput();
    run("set all");
    EXPECT_NE(printed().find("noautoindent"), std::string::npos);
    EXPECT_NE(printed().find("wrapscan"), std::string::npos);
    EXPECT_EQ(textstore::blocks.changeCounter, changes);
    run("se ai sw=4");
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.shiftwidth.value, 4);
    EXPECT_EQ(textstore::blocks.changeCounter, changes + 1);
    run("set xyz");
    EXPECT_EQ(shown(), std::vector<std::string>{"invalid option name \"xyz\""});
}

TEST_F(Ex, VersionShowsFourMessages) {
    run("version");
    ASSERT_EQ(shown().size(), 4u);
    EXPECT_EQ(shown()[0].rfind("TAMZO ", 0), 0u);
    EXPECT_EQ(shown()[2].rfind("Compiled by ", 0), 0u);
    // Something has to follow the label, but what it is depends on the build, so only its presence
    // is tested.
    EXPECT_GT(shown()[2].size(), std::strlen("Compiled by "));
    // The "5" is refused because the version row carries no EX_ADDR. The short form is resolved
    // first, so the message shows the full name.
    run("5ve");
    EXPECT_EQ(shown().back(), "Can't use address with \"version\" command.");
}

// ---- Command texts and files.

TEST_F(Ex, CommandTextIsCutAtNewlinesAndBars) {
    // Cut into "version", "set ai", an empty piece, "set sm" and "d", run in that order. The four
    // messages below are those of version, so the empty piece must pass without a word.
    runText("version|set ai\n\nset sm|d", 0x16);
    EXPECT_EQ(shown().size(), 4u);
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.showmatch, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "cmd_delete");
}

TEST_F(Ex, QuoteCharacterBeforeABarKeepsIt) {
    const struct {
        const char* text;
        int quote;
        std::vector<std::string> globalArguments;
        std::vector<std::string> messages;
    } cases[] = {
        {"g/a\x16|b/p", 0x16, {"/a|b/p"}, {}},
        {"g/a\\|b/p", '\\', {"/a|b/p"}, {}},
        {"g/a\\|b/p", 0x16, {"/a\\"}, {"Unknown command \"b\""}},
        {"g/a\x16x/p", 0x16, {"/a\x16x/p"}, {}},
        {"g/a\x16", 0x16, {"/a\x16"}, {}},
    };
    for (const auto& c : cases) {
        reset();
        runText(c.text, c.quote);
        std::vector<std::string> arguments;
        for (const Call& call : calls) arguments.push_back(call.argument);
        EXPECT_EQ(arguments, c.globalArguments) << c.text;
        EXPECT_EQ(shown(), c.messages) << c.text;
    }
}

TEST_F(Ex, LongCommandIsCutAt132Characters) {
    // 140 characters: 132 run, the 133rd is dropped, the last 7 are a command of their own.
    std::string text = "g/" + std::string(130, 'a') + "Z" + "2,3yank";
    // Guards the sum behind the expectations, 132 + 1 + 7, so that a change to the text fails here
    // and not in some puzzling call below.
    ASSERT_EQ(text.size(), 140u);
    runText(text, 0x16);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              (Call{"cmd_global", L(1), L(10), CmdGlobal, 0, "/" + std::string(130, 'a')}));
    // Shows that the 133rd character really is dropped: had the "Z" been kept, the second piece
    // would read "Z2,3yank" and be refused as unknown.
    EXPECT_EQ(calls[1], (Call{"cmd_yank", L(2), L(3), CmdYank, 0, ""}));
    EXPECT_TRUE(shown().empty());
}

// Adds a path for a command file. Nothing is created there until a test writes to it, and the text
// store keeps its ten lines unless the test empties it.
class CommandFile : public Ex {
  protected:
    std::string file; // in the test's folder, removed with it
    void SetUp() override {
        Ex::SetUp();
        file = path("commands.rc");
    }
    // The bytes must reach the file as given, because some tests put carriage returns and a Ctrl-Z
    // into them.
    void write(const std::string& bytes) { support::writeFile(file, bytes); }
};

TEST_F(CommandFile, OnlyTheFirst2048BytesRun) {
    // The padding grows to 2047 characters (7 + 204 times 10) and is then cut to 2040, the last
    // one a newline. The cut line still begins with a quote mark, so it stays a comment.
    std::string text = "set ai\n";
    while (text.size() < 2040) text += "\" padding\n";
    text.resize(2040, 'x');
    text.back() = '\n';
    text += "set s"; // bytes 2041-2045; the file is cut after the "c" that follows
    // With "set s" ending at byte 2045, "abc" fills bytes 2046 to 2048. The last command run is
    // therefore "set sabc", whose error message proves where the cut falls; "set nu" lies beyond
    // it and must not take effect.
    text += "abcdm\nset nu\n";
    ASSERT_GT(text.size(), 2048u);
    write(text);
    EXPECT_EQ(execute_command_file(file.c_str()), 1);
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.number, 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"invalid option name \"sabc\""});
}

TEST_F(CommandFile, TextModeLineEndsAndCtrlZ) {
    // A carriage return before the newline must not end up in an option's value, and Ctrl-Z ends
    // the text, so the "set nu" behind it never runs.
    write("set ai\r\nset sw=4\r\n\x1Aset nu\r\n");
    EXPECT_EQ(execute_command_file(file.c_str()), 1);
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.shiftwidth.value, 4);
    EXPECT_EQ(options::state.number, 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(CommandFile, StartupFileRunsOnlyStartupCommandsWithCtrlVQuote) {
    emptyTextStore();
    write("set ai\nd\nversion|set sm\nargs a\x16|b\n");
    // As start-up runs it: a failure is a message, and the file goes on.
    messages::FailuresInform startup;
    EXPECT_EQ(execute_command_file(file.c_str()), 1);
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.showmatch, 1);
    ASSERT_EQ(shown().size(), 5u);
    EXPECT_EQ(shown()[0], "Can't use the \"delete\" command in a tamzo.rc file");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, "a|b");
}

// Keys from a file or a pipe: the first failure ends the script, so nothing after it in a file
// or a text of commands runs. Typed keys go on, and so does a start-up file.
TEST_F(CommandFile, ScriptStopsAtTheFirstFailureOfAFileItSources) {
    write("set ai\nxyz\nset sm\n");
    const struct {
        bool typed;
        bool startup;
        uint8_t showmatch;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    for (const auto& c : cases) {
        reset();
        keys::resetForTests();
        keys::state.keysAreTyped = c.typed ? +[] { return true; } : +[] { return false; };
        {
            std::optional<messages::FailuresInform> startup;
            if (c.startup) startup.emplace();
            run("so " + file);
        }
        EXPECT_EQ(options::state.autoindent, 1);
        EXPECT_EQ(options::state.showmatch, c.showmatch) << c.typed << c.startup;
        EXPECT_EQ(shown(), std::vector<std::string>{"Unknown command \"xyz\""});
        EXPECT_EQ(scriptStop::stopped(), !c.typed && !c.startup);
    }
    keys::resetForTests();
}

TEST_F(CommandFile, MissingFileIsIgnoredSilently) {
    // The return value tells a missing file (0) from one that was run (1), and is the only sign of
    // it, as no message appears.
    EXPECT_EQ(execute_command_file("/nonexistent/tamzo.rc"), 0);
    run("source /nonexistent/tamzo.rc");
    EXPECT_TRUE(shown().empty());
}

TEST_F(CommandFile, SourceRunsTheFileAndMayNest) {
    std::string inner = file + ".inner";
    std::FILE* f = std::fopen(inner.c_str(), "wb");
    std::fputs("set sm\n", f);
    std::fclose(f);
    // "set nu" stands after the nested file on purpose: it takes effect only if the outer file's
    // text and place survive the inner run.
    write("set ai\nso " + inner + "\nset nu\n");
    run("so " + file);
    std::remove(inner.c_str());
    EXPECT_EQ(options::state.autoindent, 1);
    EXPECT_EQ(options::state.showmatch, 1);
    EXPECT_EQ(options::state.number, 1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(CommandFile, SavedOptionsReadBackThroughAStartupFile) {
    run("set sw=3 nomagic");
    char value[] = "para=a|b\\\"c\\ d";
    setOptions(value);
    ASSERT_STREQ(options::state.paragraphs.data(), "a|b\"c d");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    saveOptions(f);
    std::fclose(f);

    // Forgets all settings, so the values found afterwards can have come only from the file. The
    // directory option is lost with them and is put back on the next line.
    options::resetOptions();
    support::setString(options::state.directory, folder.c_str());
    emptyTextStore();
    EXPECT_EQ(execute_command_file(file.c_str()), 1);
    EXPECT_EQ(options::state.shiftwidth.value, 3);
    EXPECT_EQ(options::state.magic, 0);
    EXPECT_STREQ(options::state.paragraphs.data(), "a|b\"c d");
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// ---- Modelines.

TEST_F(Ex, ModelinesRunOnlyHarmlessSetCommands) {
    // The option names of a set command are checked before any is applied: "set ts=4
    // shell=/bin/evil" leaves the tabstop at 8 although ts=4 comes first. Commands parted by a bar
    // are judged one by one, so in "set ts=4|!rm -rf x" the first still counts and the tabstop
    // becomes 4. A "no" in front is removed before the name is looked up, as "nosh" shows.
    const struct {
        const char* text;
        std::vector<std::string> messages;
        int tabstop;
    } cases[] = {
        {"set ts=4", {}, 4},
        {"se ts=4", {}, 4},
        {":set ts=4", {}, 4},
        {" set ts=4 sw=2", {}, 4},
        {"set ts=4|set ai", {}, 4},
        {"s/a/b/", {"Modeline command refused: \"s/a/b/\""}, 8},
        {"5d", {"Modeline command refused: \"5d\""}, 8},
        {"set ts=4|!rm -rf x", {"Modeline command refused: \"!rm -rf x\""}, 4},
        {"set ts=4\\|x", {}, 4},
        {"set sh=/bin/evil", {"option \"sh\" can't be set from a modeline"}, 8},
        {"set ts=4 shell=/bin/evil", {"option \"shell\" can't be set from a modeline"}, 8},
        {"set cc=evil", {"option \"cc\" can't be set from a modeline"}, 8},
        {"set mk=evil", {"option \"mk\" can't be set from a modeline"}, 8},
        {"set make=evil", {"option \"make\" can't be set from a modeline"}, 8},
        {"set kp=evil", {"option \"kp\" can't be set from a modeline"}, 8},
        {"set keywordprg=evil", {"option \"keywordprg\" can't be set from a modeline"}, 8},
        {"set ep=evil", {"option \"ep\" can't be set from a modeline"}, 8},
        {"set equalprg=evil", {"option \"equalprg\" can't be set from a modeline"}, 8},
        {"set dir=/x", {"option \"dir\" can't be set from a modeline"}, 8},
        {"set directory=/x", {"option \"directory\" can't be set from a modeline"}, 8},
        {"set nosh", {"option \"sh\" can't be set from a modeline"}, 8},
        {"set ts=\"4 sh=x\"", {}, 4}, // the blank is quoted: one value, no second name
        {"version", {"Modeline command refused: \"version\""}, 8},
        {"so /tmp/x", {"Modeline command refused: \"so /tmp/x\""}, 8},
    };
    for (const auto& c : cases) {
        reset();
        // A writable copy with its null byte; the length passed on the next line leaves that byte
        // out.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        execute_modeline(text.data(), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(shown(), c.messages) << c.text;
        EXPECT_EQ(options::state.tabstop.value, c.tabstop) << c.text;
        // Checked for each case, so a refusal that shows its message but sets the option anyway
        // still fails.
        EXPECT_STREQ(options::state.shell.data(), "/bin/sh") << c.text;
        EXPECT_STREQ(options::state.directory.data(), folder.c_str()) << c.text;
        EXPECT_TRUE(calls.empty()) << c.text;
    }
}

// ---- The ex-mode loop.

// The loop reads through the real command-line reader: keys come from a script, they are
// echoed as from a terminal, and the terminal's capability strings are plain markers, so the
// output shows each prompt, each echoed line and what the loop itself prints.
class ExLoop : public Ex {
  protected:
    void SetUp() override {
        Ex::SetUp();
        keys::resetForTests();
        keys::state.source = screentest::scriptedKeys;
        // Makes the script count as a person typing. Together with the echo switch below, this
        // makes the reader show the keys it reads.
        keys::state.keysAreTyped = [] { return true; };
        cmdline::echoKeys = [] { return true; };
        terminal::resetForTests();
        // With this option off the output uses the capability strings set below, so their markers
        // turn up in the printed text.
        options::state.pcbios = 0;
        terminal::state.caps.ce = "<ce>";
        // The %i makes row and column count from 1: row 24, column 0 comes out as "\033[25;1H",
        // the move that echoed() expects.
        terminal::state.caps.cm = "\033[%i%d;%dH";
        // Clears reads left over from an earlier test; the one in which a command leaves ex mode
        // ends with a read still waiting.
        screentest::chunks.clear();
    }
    // The keys: each string is one read of the keyboard.
    void type(std::initializer_list<std::string> reads) { screentest::feed(reads); }
    // What the reader shows for one line: the move to the start of the bottom row (none when
    // the cursor is known to be there already), the prompt, the row cleared, the echoed keys
    // and the clearing at Enter.
    static std::string echoed(const std::string& prompt, const std::string& keys,
                              bool moved = false) {
        // For example, prompt ":" and keys "5" give ":<ce>5<ce>", with the cursor move in front
        // when moved is true.
        return (moved ? "\033[25;1H" : "") + prompt + "<ce>" + keys + "<ce>";
    }
};

TEST_F(ExLoop, LoopRunsLinesAndPrintsTheNewCurrentLine) {
    type({"\n", "5\n", "set ai\n", "d\n", "\033"});
    // The recording cmd_delete changes no text, so the flag a real deletion would raise is set
    // here. The loop has to see it to print the line.
    onCall = [] {
        if (calls.back().handler == "cmd_delete") textstore::lines.textChanged = 1;
    };
    ex_mode_loop();
    // Enter runs ".+1": line 4 is printed; "5" moves and prints; "set ai" does not move;
    // "d" changes the text and prints the line it leaves the cursor on.
    std::vector<Call> expected = {{"cmd_print", L(4), L(4), CmdPrint, 0, ""},
                                  {"cmd_print", L(5), L(5), CmdPrint, 0, ""},
                                  {"cmd_delete", L(5), L(5), CmdDelete, 0, ""},
                                  {"cmd_print", L(5), L(5), CmdPrint, 0, ""}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(options::state.autoindent, 1);
    // Five reads, each after the ":" prompt; the loop adds "\r" and a cleared row for the empty
    // line and a newline after each typed one. Escape ends the last read and the loop.
    // Only the first read has to move the cursor.
    EXPECT_EQ(printed(), echoed(":", "", true) + "\r<ce>" + echoed(":", "5") + "\n" +
                             echoed(":", "set ai") + "\n" + echoed(":", "d") + "\n" + ":<ce>");
    // The loop must clear the flag once it has printed, or the next command would print a line as
    // well.
    EXPECT_EQ(textstore::lines.textChanged, 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ExLoop, LoopWithoutPromptOrAutoprint) {
    options::state.prompt = 0;
    options::state.autoprint = 0;
    type({"\n", "7\n", "\033"});
    ex_mode_loop();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cursor, L(7));
    // Three reads, none with a prompt.
    EXPECT_EQ(printed(), echoed("", "", true) + "\r<ce>" + echoed("", "7") + "\n" + "<ce>");
}

TEST_F(ExLoop, LoopEnterOnTheLastLineReportsTheRange) {
    cursor = L(10);
    type({"\n", "\033"});
    ex_mode_loop();
    EXPECT_EQ(shown(), std::vector<std::string>{"Invalid line number -- must be from 1 to 10"});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cursor, L(10));
}

TEST_F(ExLoop, LoopEndsWhenACommandLeavesExMode) {
    type({"vis\n", "d\n"});
    onCall = [] { host::setEditorMode(Visual); };
    ex_mode_loop();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "cmd_visual");
    // The second line was never read.
    EXPECT_EQ(screentest::chunks, (std::deque<std::string>{"d\n"}));
    EXPECT_EQ(keys::state.typeAhead.next, keys::state.typeAhead.end);
}

} // namespace
