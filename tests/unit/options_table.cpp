// The option table, initOptions, setOptions, showOptions and saveOptions.
#include "ex/set_options.h"
#include "host/charclass.h"
#include "options/options.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "textstore/blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// What the option layer showed and printed, caught from the real messages and console.
namespace {
// These two names are references to the shared capture buffers in the test support, so the tests
// read what the option code reported and printed without passing a sink around. The buffers
// outlive a single test; reset() empties them.
std::vector<std::string>& messages = support::CapturedMessages::texts;
std::string& output = support::CapturedOutput::bytes;
} // namespace

namespace {

// Fixture for the option tests. It puts options, terminal, redraw state, screen size, text and
// character classes back to a known start, and a test may call reset() again between the cases of
// a table. Expected values such as shiftwidth 8 or 25 lines are measured from that start.
class Options : public support::EditorTest {
  protected:
    // The base fixture goes first, so that reset() has the last word on the starting state and on
    // what is already caught.
    void SetUp() override {
        support::EditorTest::SetUp();
        reset();
    }
    // Tests here plant a marked capability and a top line, so terminal and redraw state are put
    // back before the base fixture is torn down.
    void TearDown() override {
        terminal::resetForTests();
        redrawing::resetForTests();
        support::EditorTest::TearDown();
    }
    // Start-up options on a 25 x 80 "pcbios" screen, no text, nothing caught yet.
    void reset() {
        // The defaults must be back before the character classes are rebuilt below, because that
        // rebuild reads flipcase from the option state. The two buffers are cleared last, so
        // nothing reported by the steps before them counts against a test.
        options::resetOptions();
        terminal::resetForTests();
        redrawing::resetForTests();
        setScreenSize(25, 80);
        textstore::resetForTests();
        charclass::rebuild(options::state.flipcase.data());
        messages.clear();
        output.clear();
    }
    // setOptions edits its text in place, so every call gets a fresh copy.
    void set(const char* text) {
        // The + 1 takes the terminating NUL along; without it setOptions would run past the end of
        // the copy.
        std::vector<char> copy(text, text + std::strlen(text) + 1);
        setOptions(copy.data());
    }
    // Reads the live flags, which change as options are set, not the fixed ones in optionTable.
    // The name must exist: findOption answers -1 for an unknown one, and that would index before
    // the array.
    uint8_t flagsOf(const char* name) { return options::status.flags[options::findOption(name)]; }
};

TEST_F(Options, TableHasEveryRowInOrderEndedByAnEmptyRow) {
    // The names stand in table order, which is also the order in which showOptions and saveOptions
    // write them. A new option needs its name here at the same position.
    const char* expected[] = {
        "autoindent", "autoprint",  "autotab",    "autowrite",    "beautify",   "cc",
#ifndef TAMZO_REDUCED
        "charattr",
#endif
        "columns",    "digraph",    "directory",  "edcompatible", "equalprg",   "errorbells",
        "exrc",       "exrefresh",  "flash",      "flipcase",     "hideformat", "ignorecase",
        "inputmode",  "keytime",    "keywordprg", "lines",        "list",       "magic",
        "make",       "mesg",       "modelines",  "more",         "novice",     "number",
        "paragraphs", "pcbios",     "prompt",     "readonly",     "remap",      "report",
        "ruler",      "scroll",     "sections",   "shell",        "showmatch",  "showmode",
        "shiftwidth", "sidescroll", "sync",       "tabstop",      "taglength",  "term",
        "terse",      "textmode",   "timeout",    "undolevels", "utf8",         "window",     "wrapmargin",
        "wrapscan",   "writeany"};
    // An assertion that stops the test, since the loop below would read past the shorter array if
    // the counts differed.
    ASSERT_EQ(sizeof expected / sizeof expected[0], static_cast<size_t>(options::OptionCount));
    for (int i = 0; i < options::OptionCount; i++)
        EXPECT_STREQ(options::optionTable[i].name, expected[i]) << "row " << i;
    // The table has one row more than OptionCount: the end marker, known by its null name.
    EXPECT_EQ(options::optionTable[options::OptionCount].name, nullptr);
#ifdef TAMZO_REDUCED
    // Without the option, both its long and its short name must be unknown.
    EXPECT_EQ(options::findOption("charattr"), -1);
    EXPECT_EQ(options::findOption("ca"), -1);
#else
    EXPECT_EQ(options::findOption("ca"), options::findOption("charattr"));
#endif
}

// Compares a sample of rows with the table itself. The flags matter for later tests: the four rows
// with WasSet count as changed from the start, and term lacks Settable, so setting it is refused.
TEST_F(Options, RowsCarryTheirShortNamesTypesFlagsAndDefaults) {
    struct Row {
        const char* name;
        const char* shortName;
        int type;
        int flags;
    };
    const Row rows[] = {
        {"autoindent", "ai", options::OptionBoolean, options::Settable},
        {"cc", "cc", options::OptionString, options::Settable},
        {"columns", "co", options::OptionNumber,
         options::WasSet | options::Settable | options::NotSaved | options::Redraw},
        {"directory", "dir", options::OptionString, options::Settable | options::StartupOnly},
        {"flash", "vbell", options::OptionBoolean, options::Settable},
        {"lines", "ls", options::OptionNumber,
         options::WasSet | options::Settable | options::NotSaved | options::Redraw},
        {"novice", "nov", options::OptionBoolean, options::Settable},
        {"pcbios", "pc", options::OptionBoolean,
         options::WasSet | options::Settable | options::NotSaved},
        {"tabstop", "ts", options::OptionNumber, options::Settable | options::Redraw},
        {"term", "te", options::OptionString, options::WasSet},
        {"timeout", "to", options::OptionBoolean, options::Settable},
        {"window", "wi", options::OptionNumber, options::Settable | options::Redraw},
    };
    for (const Row& row : rows) {
        int i = options::findOption(row.name);
        // Stops here on an unknown name, because -1 would be used as an index just below.
        ASSERT_GE(i, 0) << row.name;
        EXPECT_EQ(options::findOption(row.shortName), i) << row.name;
        EXPECT_STREQ(options::optionTable[i].shortName, row.shortName);
        EXPECT_EQ(options::optionTable[i].type, row.type) << row.name;
        EXPECT_EQ(options::optionTable[i].flags, row.flags) << row.name;
    }
    EXPECT_STREQ(options::state.shell.data(), "/bin/sh");
    EXPECT_STREQ(options::state.cc.data(), "cc -c");
    EXPECT_STREQ(options::state.directory.data(), "/tmp");
    EXPECT_STREQ(options::state.paragraphs.data(), "PPppIPLPQP");
    EXPECT_STREQ(options::state.flipcase.data(),
                 "\x87\x80\x81\x9A\x82\x90\x84\x8E\x86\x8F\x91\x92\x94\x99\xA4\xA5");
    EXPECT_EQ(options::state.keytime.value, 2);
    EXPECT_EQ(options::state.shiftwidth.minimum, 1);
    EXPECT_EQ(options::state.shiftwidth.maximum, 255);
    EXPECT_EQ(options::state.autoprint, 1);
    EXPECT_EQ(options::state.autoindent, 0);
    // timeout shares the value byte of keytime.
    EXPECT_EQ(options::optionTable[options::findOption("timeout")].value,
              &options::state.keytime.value);
}

// One case: the set text, the messages it gives, and a check of the resulting state.
struct SetCase {
    const char* text;
    std::vector<std::string> messages;
    // A plain function pointer, so the checks capture nothing and read the global option state
    // directly.
    bool (*holds)();
};

// Each case is one whole set text, run from the defaults. "neg" flips a boolean: negap turns
// autoprint from 1 to 0, negai turns autoindent from 0 to 1. A number is read as decimal up to the
// first other character, so 012 is 12 and 5x is 5. A refused item leaves its old value and does
// not stop the items after it: in "noxyz ai sw=0 sm" two are refused, yet ai and sm are set.
TEST_F(Options, SetOptionsAssignmentsAndMessages) {
    using options::state;
    // In string values a backslash keeps the next character and is itself dropped, so C:\temp
    // becomes C:temp and a doubled one is needed to keep it; quotes protect blanks and vanish,
    // even in mid-value. timeout and keytime work on one byte: timeout stores 1, notimeout 0, and
    // negtimeout turns the default 2 into 0. The storage of cc holds 29 characters and the NUL, so
    // 30 digits are refused whole, not cut.
    const SetCase cases[] = {
        {"ai sw=4", {}, [] { return state.autoindent == 1 && state.shiftwidth.value == 4; }},
        {"ai,sm", {}, [] { return state.autoindent == 1 && state.showmatch == 1; }},
        {"  ai\tsm  ", {}, [] { return state.autoindent == 1 && state.showmatch == 1; }},
        {"noap", {}, [] { return state.autoprint == 0; }},
        {"negap", {}, [] { return state.autoprint == 0; }},
        {"negai", {}, [] { return state.autoindent == 1; }},
        {"ai=1", {"option \"[no]ai\" is boolean"}, [] { return state.autoindent == 0; }},
        {"sw=0",
         {"option \"sw\" must have a value between 1 and 255"},
         [] { return state.shiftwidth.value == 8; }},
        {"sw=x",
         {"option \"sw\" must have a numeric value"},
         [] { return state.shiftwidth.value == 8; }},
        {"sw=", {"option \"sw\" must have a numeric value"}, [] { return true; }},
        {"sw=012", {}, [] { return state.shiftwidth.value == 12; }},
        {"sw=5x", {}, [] { return state.shiftwidth.value == 5; }},
        {"sw=99999999999999999999",
         {"option \"sw\" must have a value between 1 and 255"},
         [] { return state.shiftwidth.value == 8; }},
        {"ts=41",
         {"option \"ts\" must have a value between 1 and 40"},
         [] { return state.tabstop.value == 8; }},
        {"kt=0", {}, [] { return state.keytime.value == 0; }},
        {"notimeout", {}, [] { return state.keytime.value == 0; }},
        {"ul=10000", {}, [] { return state.undolevels.value == 10000; }},
        {"undolevels=1", {}, [] { return state.undolevels.value == 1; }},
        {"ul=0",
         {"option \"ul\" must have a value between 1 and 10000"},
         [] { return state.undolevels.value == 1000; }},
        {"ul=10001",
         {"option \"ul\" must have a value between 1 and 10000"},
         [] { return state.undolevels.value == 1000; }},
        {"noxyz", {"invalid option name \"xyz\""}, [] { return true; }},
        {"negxyz", {"invalid option name \"xyz\""}, [] { return true; }},
        {"xyz=3", {"invalid option name \"xyz\""}, [] { return true; }},
        {"term=ansi",
         {"option \"term\" can't be altered"},
         [] { return std::strcmp(state.term.data(), "pcbios") == 0; }},
        // A number or a string option named alone, and any option asked for with "?", shows
        // its value and changes nothing.
        {"sw", {"shiftwidth=8"}, [] { return state.shiftwidth.value == 8; }},
        {"sh",
         {"shell=\"/bin/sh\""},
         [] { return std::strcmp(state.shell.data(), "/bin/sh") == 0; }},
        {"nosw", {"option \"sw\" must be given a value"}, [] { return true; }},
        {"sw? ts?", {"shiftwidth=8", "tabstop=8"}, [] { return state.shiftwidth.value == 8; }},
        {"ai?", {"noautoindent"}, [] { return state.autoindent == 0; }},
        {"noai? ai", {"noautoindent"}, [] { return state.autoindent == 1; }},
        {"tx?", {"notextmode"}, [] { return state.textmode == 0; }},
        {"novice?", {"nonovice"}, [] { return state.novice == 0 && state.magic == 1; }},
        {"term? sh?", {"term=\"pcbios\"", "shell=\"/bin/sh\""}, [] { return true; }},
        {"xyz?", {"invalid option name \"xyz\""}, [] { return true; }},
        {"noxyz ai sw=0 sm",
         {"invalid option name \"xyz\"", "option \"sw\" must have a value between 1 and 255"},
         [] { return state.autoindent == 1 && state.showmatch == 1; }},
        {"sh=/usr/bin/env",
         {},
         [] { return std::strcmp(state.shell.data(), "/usr/bin/env") == 0; }},
        {"para=\"a b\"c", {}, [] { return std::strcmp(state.paragraphs.data(), "a bc") == 0; }},
        {"para=a\\ b ai",
         {},
         [] { return std::strcmp(state.paragraphs.data(), "a b") == 0 && state.autoindent; }},
        {"dir=C:\\temp", {}, [] { return std::strcmp(state.directory.data(), "C:temp") == 0; }},
        {"dir=C:\\\\temp", {}, [] { return std::strcmp(state.directory.data(), "C:\\temp") == 0; }},
        {"notimeout", {}, [] { return state.keytime.value == 0; }},
        {"timeout", {}, [] { return state.keytime.value == 1; }},
        {"negtimeout", {}, [] { return state.keytime.value == 0; }},
        {"novice",
         {},
         [] {
             // Setting novice also writes other options, here report, showmode and magic. The
             // nonov and nonovice cases below check the way back: report 5 and magic 1.
             return state.novice && state.report.value == 1 && state.showmode == 1 &&
                    state.magic == 0;
         }},
        {"nov", {}, [] { return state.novice == 1 && state.report.value == 1; }},
        {"nonov", {}, [] { return state.novice == 0 && state.report.value == 5; }},
        {"nonovice", {}, [] { return state.novice == 0 && state.magic == 1; }},
        // String values are checked against their storage: the longest that fits is kept.
        {"cc=123456789012345678901234567890",
         {"option \"cc\" can't be longer than 29 characters"},
         [] { return std::strcmp(state.cc.data(), "cc -c") == 0; }},
        {"cc=12345678901234567890123456789",
         {},
         [] { return std::strcmp(state.cc.data(), "12345678901234567890123456789") == 0; }},
        {"ai ,sm",
         {"invalid option name \"\""},
         [] { return state.autoindent && state.showmatch; }},
    };
    for (const SetCase& c : cases) {
        // Every case starts from the defaults with empty buffers; otherwise one case's values and
        // messages would show up in the next.
        reset();
        set(c.text);
        // The whole list is compared, so an extra message, a missing one or a different order
        // fails the case.
        EXPECT_EQ(messages, c.messages) << c.text;
        EXPECT_TRUE(c.holds()) << c.text;
    }
}

TEST_F(Options, WasSetIsGainedOnlyBySuccessfulAssignments) {
    set("sw=4");
    EXPECT_TRUE(flagsOf("shiftwidth") & options::WasSet);
    set("ts=0 ai=1");
    // Both items were refused, ts=0 for its range and ai=1 because a boolean takes no value, so
    // neither row may count as set.
    EXPECT_FALSE(flagsOf("tabstop") & options::WasSet);
    EXPECT_FALSE(flagsOf("autoindent") & options::WasSet);
    set("noai");
    // autoindent was already 0, so noai changes no value. The flag records that an assignment
    // succeeded, not that the value differs.
    EXPECT_TRUE(flagsOf("autoindent") & options::WasSet);
}

TEST_F(Options, StartupOnlyOptionRefusedOnceATextIsLoaded) {
    set("dir=/var/tmp");
    EXPECT_STREQ(options::state.directory.data(), "/var/tmp");
    // The same option was accepted a moment ago; having a text loaded is what makes the next
    // assignment fail.
    loadFixture("one line\n");
    set("dir=/x");
    EXPECT_EQ(messages,
              std::vector<std::string>{"option \"dir\" can only be set in a tamzo.rc file"});
    EXPECT_STREQ(options::state.directory.data(), "/var/tmp");
}

// Each repaint the redraw prepares, with a window on the text, clears the bottom row first: a
// marked clear-to-end-of-line capability counts them.
TEST_F(Options, RedrawRowsAskForARepaintOthersDoNot) {
    // Four things must hold for repaints to be countable: a text is loaded, direct video is off so
    // that output goes through the capabilities, the clear capability is a findable marker, and
    // the window has a top line.
    loadFixture("one line\n");
    options::state.pcbios = 0;
    terminal::state.caps.ce = "<ce>";
    redrawing::state.topLine = 1;
    auto repaints = [] {
        int count = 0;
        // The step of 4 is the length of "<ce>". The output is not cleared between sets, so the
        // counts below are running totals.
        for (size_t at = 0; (at = output.find("<ce>", at)) != std::string::npos; at += 4) count++;
        return count;
    };
    set("ai sw=3");
    EXPECT_EQ(repaints(), 0);
    set("nu");
    EXPECT_EQ(repaints(), 1);
    set("ts=4 list");
    // Two redraw options in one set give two repaints, not one shared at the end: 1 + 2 = 3.
    EXPECT_EQ(repaints(), 3);
    set("ts=0"); // a refused value of a Redraw row still repaints
    EXPECT_EQ(repaints(), 4);
}

TEST_F(Options, WindowFollowsLinesUnlessNamed) {
    set("ai");
    // Any set that does not name window derives it anew, so even "ai" gives 25 - 1 = 24.
    EXPECT_EQ(options::state.window.value, 24);
    set("window=10");
    // Naming window keeps the given value, but just for this call: the next set, which names lines
    // alone, puts it back to 24.
    EXPECT_EQ(options::state.window.value, 10);
    set("lines=30");
    EXPECT_EQ(options::state.window.value, 24); // lines - 1 as it was before this set
    EXPECT_EQ(screenRows(), 30);
    set("ai");
    // The new line count takes effect one set later: 30 - 1 = 29.
    EXPECT_EQ(options::state.window.value, 29);
}

TEST_F(Options, AfterTheTextScreenSizeReadonlyAndCharacterClasses) {
    set("co=100 ls=40");
    // Checks that the values reach the screen itself and not just the option state.
    EXPECT_EQ(screenColumns(), 100);
    EXPECT_EQ(screenRows(), 40);
    set("ro");
    // readonly is passed on to the flags of the loaded text.
    EXPECT_TRUE(textstore::blocks.textFlags & ReadOnly);
    set("fc=\xE0\xE1");
    // The flipcase string is read in pairs, the lower-case byte first and its upper-case partner
    // second. A new string replaces the old pairs instead of adding to them.
    EXPECT_TRUE(charclass::isLower(0xE0));
    EXPECT_EQ(charclass::toUpperCase(0xE0), 0xE1);
    EXPECT_FALSE(charclass::isLower(0x87)); // the old pairs are gone
    set("fc=\x87\x80");
    EXPECT_FALSE(charclass::isLower(0xE0));
}

TEST_F(Options, InitOptionsFromTheEnvironment) {
    // The first seven members are the environment, with null meaning the variable is unset; the
    // last four are the results wanted from it.
    struct Env {
        const char* comspec;
        const char* shell;
        const char* tmp;
        const char* temp;
        const char* tmpdir;
        const char* lines;
        const char* columns;
        const char* wantShell;
        const char* wantDirectory;
        int wantLines;
        int wantColumns;
    };
    // The rows show the precedence: COMSPEC before SHELL, and TMP before TEMP before TMPDIR. They
    // also show the lower limits of the screen size: 4 lines and 30 columns are ignored in favour
    // of 25 and 80, while 5 and 31 are accepted.
    const Env cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "/bin/sh", "/tmp", 25, 80},
        {"/bin/cs", "/bin/zs", "/t1", "/t2", "/t3", "50", "120", "/bin/cs", "/t1", 50, 120},
        {nullptr, "/bin/zs", nullptr, "/t2", "/t3", "4", "30", "/bin/zs", "/t2", 25, 80},
        {nullptr, nullptr, nullptr, nullptr, "/t3", "5", "31", "/bin/sh", "/t3", 5, 31},
    };
    // A null value removes the variable, so that one inherited from the calling shell or left by
    // the previous row cannot decide the result.
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Env& e : cases) {
        reset();
        put("COMSPEC", e.comspec);
        put("SHELL", e.shell);
        put("TMP", e.tmp);
        put("TEMP", e.temp);
        put("TMPDIR", e.tmpdir);
        put("LINES", e.lines);
        put("COLUMNS", e.columns);
        // This has to follow reset(), which resets the terminal state; initOptions then takes the
        // term option from this name.
        support::setString(terminal::state.name, "xterm");
        initOptions();
        EXPECT_STREQ(options::state.shell.data(), e.wantShell);
        EXPECT_STREQ(options::state.directory.data(), e.wantDirectory);
        EXPECT_STREQ(options::state.term.data(), "xterm");
        EXPECT_EQ(options::state.lines.value, e.wantLines);
        EXPECT_EQ(options::state.columns.value, e.wantColumns);
        // Integer division: 25 lines give 12 - 1 = 11, and 5 lines give 2 - 1 = 1.
        EXPECT_EQ(options::state.scroll.value, e.wantLines / 2 - 1);
        // At start-up the window is the full line count, unlike after a set, where it is one less.
        EXPECT_EQ(options::state.window.value, e.wantLines);
        EXPECT_EQ(options::state.window.maximum, e.wantLines);
        EXPECT_EQ(screenRows(), e.wantLines);
    }
    // The environment belongs to the process, and later tests call initOptions too, so these
    // values must not stay behind.
    for (const char* name : {"COMSPEC", "SHELL", "TMP", "TEMP", "TMPDIR", "LINES", "COLUMNS"})
        unsetenv(name);
}

TEST_F(Options, InitOptionsRefusesAShellTooLongForItsStorage) {
    // 70 characters are more than the shell's storage takes. The value is refused whole and the
    // default stays, instead of a cut path that names another program.
    std::string longShell(70, 'x');
    setenv("COMSPEC", longShell.c_str(), 1);
    initOptions();
    unsetenv("COMSPEC");
    EXPECT_STREQ(options::state.shell.data(), "/bin/sh");
}

TEST_F(Options, FlashBecomesUnchangeableOnTheConsole) {
    initOptions();
    EXPECT_EQ(options::state.flash, 0);
    // initOptions takes Settable away in the live flags while pcbios is on, which is why the set
    // below gets the same refusal as term.
    EXPECT_FALSE(flagsOf("flash") & options::Settable);
    set("flash");
    EXPECT_EQ(messages, std::vector<std::string>{"option \"flash\" can't be altered"});
    EXPECT_EQ(options::state.flash, 0);
}

TEST_F(Options, ShowOptionsChangedOnlyAtStartup) {
    // columns, lines, pcbios and term carry WasSet from the start.
    showOptions(false);
    // The entries come in table order, and a number is padded to three places. With two blanks
    // between columns the widths are 13, 11, 8 and 15, together 47, so one row is enough on 80
    // columns.
    EXPECT_EQ(output, "columns=80   lines=25   pcbios  term=\"pcbios\"  \n");
}

TEST_F(Options, ShowOptionsDropsColumnsOnANarrowScreen) {
    // This narrows the screen but not the columns option, which still shows 80. The 47 characters
    // of a single row no longer fit in 40, so the entries fold into two rows, filled downwards:
    // columns above lines, pcbios above term.
    setScreenSize(25, 40);
    showOptions(false);
    EXPECT_EQ(output, "columns=80   pcbios         \n"
                      "lines=25     term=\"pcbios\"\n");
}

TEST_F(Options, ShowOptionsLaysOutColumnByColumnAndCutsLongStrings) {
    set("ai noap sw=4 sh=/a/very/long/shell/path");
    // Drops anything the set itself printed, leaving the listing alone to be compared.
    output.clear();
    showOptions(false);
    // Eight entries, five columns of two rows, of which four are used.
    std::string row0 = "autoindent" + std::string(3, ' ') + "columns=80 " + std::string(2, ' ') +
                       "pcbios" + std::string(21, ' ') + "shiftwidth=4  " + std::string(2, ' ');
    // The shell path is cut to 14 characters and three dots, which makes its entry 25 wide and its
    // column 27. That is why pcbios, above it, is followed by 21 blanks.
    std::string row1 = "noautoprint" + std::string(2, ' ') + "lines=25 " + std::string(4, ' ') +
                       "shell=\"/a/very/long/s...\"" + std::string(2, ' ') + "term=\"pcbios\"";
    EXPECT_EQ(output, row0 + "\n" + row1 + "\n");
}

TEST_F(Options, ShowAllListsEveryOptionOnce) {
    showOptions(true);
    for (int i = 0; i < options::OptionCount; i++) {
        const options::OptionEntry& row = options::optionTable[i];
        std::string shown = row.name;
        // The type is tested first because just a boolean row's value may be read as a single byte
        // here; the pointers of the other rows lead to different types.
        if (row.type == options::OptionBoolean && !*static_cast<uint8_t*>(row.value))
            shown = "no" + shown;
        if (row.type != options::OptionBoolean) shown += "=";
        EXPECT_NE(output.find(shown), std::string::npos) << shown;
    }
    int lines = 0;
    for (char c : output) lines += c == '\n';
    // No row is wider than the screen.
    size_t start = 0;
    // The length leaves out the newline, so a row may have at most 78 characters.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LT(end - start, 79u);
    // The string entries (flipcase is 27 wide) leave room for three columns on 80.
    EXPECT_EQ(lines, (options::OptionCount + 2) / 3);
}

namespace {
// Runs saveOptions into a memory stream and returns exactly the bytes a file would get.
std::string saved() {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    saveOptions(file);
    // The stream must be closed before data and size are read, as they are up to date only after a
    // flush or close. The buffer then belongs to the caller, hence the free after the copy.
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}
} // namespace

TEST_F(Options, SaveOptionsWritesChangedSettableSavedRows) {
    initOptions(); // flash loses Settable on the console
    set("ai noap sw=4 notimeout sh=/bin/x lines=30 columns=90");
    // Rows come in table order, not in the order they were set. lines and columns are missing
    // because they are marked NotSaved, and term because it is not Settable. keytime is missing
    // too, although notimeout changed its byte: the set mark belongs to the row that was named.
    EXPECT_EQ(saved(), "set autoindent\r\n"
                       "set noautoprint\r\n"
                       "set shell=\"/bin/x\"\r\n"
                       "set shiftwidth=4  \r\n"
                       "set notimeout\r\n");
}

TEST_F(Options, SavedStringValuesReadBackUnchanged) {
    set("para=a\\\"b\\\\c\\ d");
    // First the input is checked: the escapes are gone and the value holds a bare quote, backslash
    // and blank. Saving must escape the quote and the backslash again, while the surrounding
    // quotes protect the blank.
    EXPECT_STREQ(options::state.paragraphs.data(), "a\"b\\c d");
    std::string text = saved();
    EXPECT_EQ(text, "set paragraphs=\"a\\\"b\\\\c d\"\r\n");
    // Back to the default first, so that the final check can pass only if the saved text really
    // restores the value.
    options::resetOptions();
    // Strips the line down to its assignment: 4 characters for "set " in front and 2 for the line
    // end, which makes the 6 taken off the size.
    std::string assignment = text.substr(4, text.size() - 6);
    set(assignment.c_str());
    EXPECT_STREQ(options::state.paragraphs.data(), "a\"b\\c d");
}

} // namespace
