// The global and substitute handlers over a plain vector of lines: the walk, every message, the
// flags kept between commands, edcompatible, confirm, line splitting and the report count.
// The text store, the screen and the dispatcher are small fakes here; the ex-script cases run
// the same commands through the real editor.
#include "ex/commands.h"
#include "ex/ex.h"
#include "host/charclass.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "options/options.h"
#include "position_printer.h"
#include "regex/regex.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {
std::vector<std::string> shown;
std::vector<std::string> text;
std::string fetched;
std::string output;
std::deque<int> typed;
int groupDepth;
int outermostGroups;
int changes;
int refuseFromChange; // the text store refuses this change and every later one (0: never)
bool storeDeletesWalk; // deleteLinesWhere does the deletions (false: it declines them)
int interruptAfter;    // the break key comes after this many lines judged (0: never)
int walkDeletions;     // the times deleteLinesWhere did them
// The text, line count and cursor as the outermost change group found them, and whether a
// change was refused since.
std::vector<std::string> groupText;
Position groupCursor;
bool groupRefused;
} // namespace

// Keeps the message among those shown; returns its text.
const std::string& keepShown(const char* format, va_list args) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    shown.push_back(buffer);
    return shown.back();
}

void showMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    keepShown(format, args);
    va_end(args);
}

// Failures as the editor counts them: each is a message too, and it counts for a script unless
// a FailuresInform is alive.
std::vector<std::string> failures; // the failures that counted, by reason
unsigned long failureCount;
int informing;
std::string lastReason;

void reportFailure(const char* reason) {
    std::string copy = reason ? reason : "";
    failureCount++;
    lastReason = copy;
    if (informing == 0) failures.push_back(copy);
}

void showError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = keepShown(format, args);
    va_end(args);
    reportFailure(text.c_str());
}

const char* messages::lastFailure() {
    return lastReason.c_str();
}
messages::FailuresInform::FailuresInform() : failuresBefore(failureCount) {
    informing++;
}
messages::FailuresInform::~FailuresInform() {
    informing--;
}
bool messages::FailuresInform::failed() const {
    return failureCount != failuresBefore;
}

// The fake store holds no versions of a text: the ones in its state stay empty.
textstore::Version::~Version() {}
void textstore::Version::clear() {}
textstore::BlockState textstore::blocks;
textstore::LineState textstore::lines;
Position cursor;
namespace ex {
ExState state;
}

char* fetchLine(LineNumber line) {
    fetched = line >= 1 && line <= static_cast<LineNumber>(text.size()) ? text[line - 1] : "";
    textstore::lines.fetchedLength = static_cast<Column>(fetched.size());
    return fetched.data();
}
Column lineLength(LineNumber line) {
    return line >= 1 && line <= static_cast<LineNumber>(text.size())
               ? static_cast<Column>(text[line - 1].size())
               : 0;
}
const char* peekLine(LineNumber line, Column& length) {
    fetchLine(line);
    length = textstore::lines.fetchedLength;
    return fetched.data();
}
void beginChange(bool) {
    if (groupDepth++ > 0) return;
    outermostGroups++;
    groupText = text;
    groupCursor = cursor;
    groupRefused = false;
}
void endChange() {
    groupDepth--;
}
bool changeGroupRefused() {
    return groupDepth > 0 && groupRefused;
}
void giveBackChange() {
    text = groupText;
    textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
    cursor = groupCursor;
}
// Any span of characters: the text is seen as its lines each ended by a line feed, the bytes
// from `from` up to `to` are replaced and the result is split into lines again.
void changeText(Position from, Position to, const char* newText) {
    changes++;
    textstore::lines.refused = refuseFromChange > 0 && changes >= refuseFromChange;
    if (textstore::lines.refused) {
        groupRefused = true;
        textstore::lines.refusals++;
        showError("Text is too large: change refused");
        return;
    }
    std::string whole;
    std::vector<size_t> lineStart;
    for (const std::string& line : text) {
        lineStart.push_back(whole.size());
        whole += line + "\n";
    }
    lineStart.push_back(whole.size());
    auto offset = [&](Position at) {
        size_t line = static_cast<size_t>(lineOf(at));
        if (line > text.size()) return whole.size();
        return lineStart[line - 1] + static_cast<size_t>(columnOf(at));
    };
    whole.replace(offset(from), offset(to) - offset(from), newText);
    text.clear();
    std::string current;
    for (char c : whole) {
        if (c == '\n') {
            text.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) text.push_back(current);
    // A line split by the change: the lines after it move down.
    LineNumber added = static_cast<LineNumber>(text.size()) - textstore::blocks.lineCount;
    if (added > 0) walkLinesInserted(lineOf(from) + 1, added);
    textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
}
void putChar(int c) {
    output += static_cast<char>(c);
}
void putString(const char* s) {
    output += s;
}
void flushOutput() {}
int getKey(int, const char*, int) {
    int key = typed.empty() ? 'n' : typed.front();
    if (!typed.empty()) typed.pop_front();
    return key;
}
void terminal::standoutOn() {
    output += "<so>";
}
void terminal::standoutOff() {
    output += "</so>";
}

// The store's one-pass delete of the lines the verdict sends away, or its refusal (-1).
long deleteLinesWhere(LineNumber first, LineNumber last, LineVerdict verdict, void* context) {
    if (!storeDeletesWalk) return -1;
    walkDeletions++;
    long deleted = 0;
    for (LineNumber line = first; line <= last; line++) {
        const std::string& t = text[static_cast<size_t>(line - deleted - 1)];
        int says = verdict(line, t.data(), static_cast<Column>(t.size()), context);
        if (interruptAfter > 0 && --interruptAfter == 0) interruptPending = 1;
        if (says < 0) break;
        if (says == 0) continue;
        text.erase(text.begin() + (line - deleted - 1));
        deleted++;
    }
    textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
    return deleted;
}

// The dispatcher: "d" deletes the current line, "t." copies it below itself, "s" and "g" run
// the handlers on the current line, and an empty command does nothing.
void execute_ex_command(char* line) {
    LineNumber current = lineOf(cursor);
    if (line[0] == '\0') return;
    if (std::strcmp(line, "d") == 0) {
        text.erase(text.begin() + (current - 1));
        walkLinesRemoved(current, 1);
        textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
        textstore::lines.reportCount = 1;
    } else if (std::strcmp(line, "t.") == 0) {
        text.insert(text.begin() + current, text[current - 1]);
        walkLinesInserted(current + 1, 1);
        textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
        textstore::lines.reportCount = 1;
    } else if (std::strcmp(line, "-1d") == 0) {
        text.erase(text.begin() + (current - 2));
        walkLinesRemoved(current - 1, 1);
        textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
        textstore::lines.reportCount = 1;
    } else if (line[0] == 's') {
        cmd_substitute(cursor, cursor, CmdSubstitute, 0, line + 1);
    } else if (line[0] == '&') {
        cmd_substitute(cursor, cursor, CmdAgain, 0, line + 1);
    } else if (std::strcmp(line, "F") == 0) {
        // Refused on a line that holds an "f", done (nothing to do) on any other.
        if (text[current - 1].find('f') != std::string::npos) showError("refused here");
        textstore::lines.reportCount = 0;
    } else if (line[0] == 'g') {
        cmd_global(makePosition(1, 0), makePosition(static_cast<LineNumber>(text.size()), 0),
                   CmdGlobal, 0, line + 1);
    }
}

namespace {

class GlobalSubstitute : public ::testing::Test {
  protected:
    void SetUp() override {
        options::resetOptions();
        charclass::rebuild(nullptr);
        regex::resetRegex();
        shown.clear();
        failures.clear();
        informing = 0;
        output.clear();
        typed.clear();
        groupDepth = outermostGroups = changes = 0;
        refuseFromChange = 0;
        storeDeletesWalk = false;
        walkDeletions = 0;
        interruptAfter = 0;
        interruptPending = 0;
        host::setEditorMode(Ex);
        // Flags are kept between commands: start each test from clear ones.
        options::state.edcompatible = 0;
        runSubstitute(1, 1, "/^//");
        load({});
        shown.clear();
        outermostGroups = changes = 0;
    }
    void TearDown() override { regex::resetRegex(); }

    void load(std::vector<std::string> lines) {
        text = std::move(lines);
        textstore::blocks.lineCount = static_cast<LineNumber>(text.size());
        cursor = makePosition(1, 0);
    }
    void runSubstitute(LineNumber from, LineNumber to, const char* argument,
                       int code = CmdSubstitute, int bang = 0) {
        std::string copy = argument;
        cmd_substitute(makePosition(from, 0), makePosition(to, 0), code, bang, copy.data());
    }
    void runGlobal(const char* argument, int code = CmdGlobal, int bang = 0) {
        std::string copy = argument;
        cmd_global(makePosition(1, 0), makePosition(static_cast<LineNumber>(text.size()), 0), code,
                   bang, copy.data());
    }
    std::string lastMessage() { return shown.empty() ? "" : shown.back(); }
};

struct SubstituteCase {
    std::vector<std::string> before;
    const char* argument;
    std::vector<std::string> after;
    const char* message;
};

TEST_F(GlobalSubstitute, SubstituteRewritesEachMatchingLine) {
    const SubstituteCase cases[] = {
        {{"aab"}, "/\\(a*\\)b/[\\1]/", {"[aa]"}, ""},
        {{"aab"}, "/\\(a*\\)b/&&/", {"aabaab"}, ""},
        {{"abc"}, "/x*/-/g", {"-a-b-c"}, ""},
        {{"abc"}, "/$/!/g", {"abc!"}, ""},
        {{"abb"}, "/b*/-/g", {"-a-"}, ""},
        {{"a a a"}, "/a/b/", {"b a a"}, ""},
        {{"a a a"}, "/a/b/g", {"b b b"}, ""},
        {{"a a a"}, "?a?b?g", {"b b b"}, ""},
        {{"a,b"}, "/,/\r/", {"a", "b"}, ""},
        {{"x"}, "/x/1\r2\r3/", {"1", "2", "3"}, ""},
        {{"a/b"}, "/\\//|/", {"a|b"}, ""},
        {{"a/b"}, "/a/x\\/y/", {"x/y/b"}, ""},
        {{"one"}, "/one", {""}, ""}, // no closing delimiter: the replacement is empty
        {{"abc"}, "/b/[&]/ g ", {"a[b]c"}, ""},
        {{"word"}, "/word/\\u&-\\U&\\E!/", {"Word-WORD!"}, ""},
        {{"nothing"}, "/a/b/", {"nothing"}, "Substitution failed"},
        {{"a"}, "#a#b#", {"a"}, "Usage: s/regular expression/new text/"},
        {{"a"}, "/a/b/q", {"a"}, "Subst options are p, c, and g -- not q"},
        {{"a"}, "/\\(/b/", {"a"}, "RE error: Not enough \\)s"},
    };
    for (const SubstituteCase& c : cases) {
        SCOPED_TRACE(c.argument);
        load(c.before);
        shown.clear();
        runSubstitute(1, 1, c.argument);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(lastMessage(), c.message);
    }
}

TEST_F(GlobalSubstitute, ReportCountsAndTheSummaryMessage) {
    load({"a a", "a a", "a a", "a a", "a a", "none"});
    runSubstitute(1, 6, "/a/b/g");
    EXPECT_EQ(lastMessage(), "10 substitutions on 5 lines");
    EXPECT_EQ(textstore::lines.reportCount, 0);
    EXPECT_EQ(outermostGroups, 1);

    load({"a a", "a a", "a a", "a a", "a a"});
    options::state.report.value = 6;
    shown.clear();
    runSubstitute(1, 5, "/a/b/g");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(text[4], "b b");

    shown.clear();
    runSubstitute(1, 1, "/q\\(/b/");
    EXPECT_EQ(textstore::lines.reportCount, -1);
}

TEST_F(GlobalSubstitute, ARefusedChangeStopsTheCommandWithoutASummary) {
    // The text store takes the first line and refuses the second (a full text): the command
    // stops there, gives the first line back, claims no substitutions, and a global walk
    // stops with it.
    load({"a a", "a a", "a a", "a a", "a a", "a a"});
    refuseFromChange = 2;
    runSubstitute(1, 6, "/a/b/g");
    EXPECT_EQ(text, (std::vector<std::string>{"a a", "a a", "a a", "a a", "a a", "a a"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Text is too large: change refused"}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(textstore::lines.reportCount, -1);

    load({"a", "a", "a", "a"});
    shown.clear();
    changes = 0;
    refuseFromChange = 2;
    runGlobal("/a/s//b/");
    EXPECT_EQ(text, (std::vector<std::string>{"a", "a", "a", "a"}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(shown, (std::vector<std::string>{"Text is too large: change refused"}));
}

TEST_F(GlobalSubstitute, TheRangeEndMovesWithAddedLines) {
    load({"a,b", "c,d", "e,f"});
    runSubstitute(1, 2, "/,/\r/");
    EXPECT_EQ(text, (std::vector<std::string>{"a", "b", "c", "d", "e,f"}));
    EXPECT_EQ(lineOf(cursor), 4); // the last line the replacement produced
}

TEST_F(GlobalSubstitute, FlagsAreKeptAndAgainRepeatsTheLastSubstitution) {
    load({"a a a", "a a a"});
    runSubstitute(1, 1, "/a/b/g");
    runSubstitute(2, 2, "", CmdAgain);
    EXPECT_EQ(text, (std::vector<std::string>{"b b b", "b b b"}));

    // Without edcompatible a new substitute clears the flags first.
    load({"c c"});
    runSubstitute(1, 1, "/c/d/");
    EXPECT_EQ(text[0], "d c");

    // With edcompatible each option toggles the kept flag.
    options::state.edcompatible = 1;
    load({"c c c", "c c c"});
    runSubstitute(1, 1, "/c/d/g");
    runSubstitute(2, 2, "/c/d/g");
    EXPECT_EQ(text, (std::vector<std::string>{"d d d", "d c c"}));
}

TEST_F(GlobalSubstitute, AgainWithoutAPreviousReplacementFails) {
    regex::resetRegex();
    load({"abc"});
    runSubstitute(1, 1, "", CmdAgain);
    EXPECT_EQ(lastMessage(), "RE error: No previous RE");
    freePattern(compilePattern("b")); // "b" becomes the previous pattern
    shown.clear();
    runSubstitute(1, 1, "", CmdAgain);
    EXPECT_EQ(lastMessage(), "RE error: No prev text to substitute for ~");
    EXPECT_EQ(text[0], "abc");
    EXPECT_EQ(textstore::lines.reportCount, -1);
}

TEST_F(GlobalSubstitute, TildeIsTheSameTextForEveryMatchOfACommand) {
    load({"b", "aaa", "a"});
    runSubstitute(1, 1, "/b/Q/");
    runSubstitute(2, 2, "/a/<~>/g");
    EXPECT_EQ(text[1], "<Q><Q><Q>");
    // The next command's "~" is what this one put in.
    runSubstitute(3, 3, "/a/~~/");
    EXPECT_EQ(text[2], "<Q><Q>");
}

TEST_F(GlobalSubstitute, ALineThatWouldNotChangeIsLeftAlone) {
    load({"abc", "xyz"});
    runSubstitute(1, 2, "/b/b/");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(cursor, makePosition(1, 0));
    EXPECT_EQ(text, (std::vector<std::string>{"abc", "xyz"}));
    runSubstitute(1, 2, "/[bz]/&/p");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(output, "abc\nxyz\n"); // printed all the same
    EXPECT_EQ(cursor, makePosition(2, 0));
}

TEST_F(GlobalSubstitute, ConfirmAsksForEachMatch) {
    load({"a a a", "a"});
    typed = {'y', 'n', 'y'};
    runSubstitute(1, 1, "/a/b/gc");
    EXPECT_EQ(text[0], "b a b");
    EXPECT_EQ(output, "<so>a</so> a a\na <so>a</so> a\na a <so>a</so>\n");
    typed = {'n'};
    shown.clear();
    runSubstitute(2, 2, "/a/b/c");
    EXPECT_EQ(text[1], "a");
    EXPECT_EQ(changes, 1); // the declined line is left alone
    EXPECT_EQ(lastMessage(), "Substitution failed");
    // "&" with the bang flag clears print and confirm.
    typed = {'y'};
    runSubstitute(1, 1, "/b/c/c");
    EXPECT_EQ(text[0], "c a b");
    output.clear();
    runSubstitute(1, 1, "", CmdAgain, 1);
    EXPECT_EQ(text[0], "c a c");
    EXPECT_EQ(output, "");
}

TEST_F(GlobalSubstitute, PrintWritesTheNewLine) {
    load({"abc"});
    runSubstitute(1, 1, "/b/B/p");
    EXPECT_EQ(output, "aBc\n");
    host::setEditorMode(Visual);
    output.clear();
    runSubstitute(1, 1, "/B/b/p");
    EXPECT_EQ(output, "\nabc\n"); // below the visual screen first
}

// A line's result has no bound: it grows past the argument buffer and the old line length to
// any size, every match replaced.
TEST_F(GlobalSubstitute, LongResultsAreBuiltWhole) {
    load({std::string(1500, 'a')});
    runSubstitute(1, 1, "/a*/&&/");
    EXPECT_EQ(text[0], std::string(3000, 'a'));
    EXPECT_EQ(lastMessage(), "");
    load({std::string(2000, 'a'), "x"});
    runSubstitute(1, 2, "/a/bb/g");
    EXPECT_EQ(text[0], std::string(4000, 'b'));
    EXPECT_EQ(text[1], "x");
    // A line of a megabyte and a half, its groups and case changes kept apart.
    std::string line;
    for (int i = 0; i < 300000; i++) line += "ab-cd";
    load({line});
    runSubstitute(1, 1, "/\\(a\\)b-\\(c\\)d/\\U\\2\\E<\\1>/g");
    std::string wanted;
    for (int i = 0; i < 300000; i++) wanted += "C<a>";
    EXPECT_TRUE(text[0] == wanted) << text[0].size();
    EXPECT_EQ(cursor, makePosition(1, 0));
}

TEST_F(GlobalSubstitute, GlobalAndVglobalSelectLines) {
    load({"x1", "x2", "keep", "x3", "x4"});
    runGlobal("/x/d");
    EXPECT_EQ(text, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(textstore::lines.reportCount, 4);
    EXPECT_EQ(outermostGroups, 1); // one undo step for the whole command

    load({"x1", "drop", "x2", "drop"});
    runGlobal("/x/d", CmdVglobal);
    EXPECT_EQ(text, (std::vector<std::string>{"x1", "x2"}));
    load({"x1", "drop", "x2", "drop"});
    runGlobal("?x?d", CmdGlobal, 1);
    EXPECT_EQ(text, (std::vector<std::string>{"x1", "x2"}));
}

TEST_F(GlobalSubstitute, APlainDeleteGoesToTheStoreInOnePass) {
    storeDeletesWalk = true;
    struct Case {
        const char* argument;
        int passes; // 1: the store deleted the walk's lines at once
    };
    const Case cases[] = {
        {"/x/d", 1}, {"/x/ d ", 1}, {"/x/delete", 1}, {"/x/-1d", 0}, {"/x/t.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        walkDeletions = 0;
        load({"head", "x1", "keep", "x2", "x3"});
        runGlobal(c.argument);
        EXPECT_EQ(walkDeletions, c.passes);
    }
    load({"x1", "keep", "x2", "x3"});
    runGlobal("/x/d");
    EXPECT_EQ(text, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(textstore::lines.reportCount, 3);
    EXPECT_EQ(outermostGroups > 0, true);
    // A store that declines leaves the lines to the walk, one command each.
    storeDeletesWalk = false;
    load({"x1", "keep", "x2"});
    runGlobal("/x/d");
    EXPECT_EQ(text, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(textstore::lines.reportCount, 2);
}

TEST_F(GlobalSubstitute, TheWalkSurvivesInsertionsAndDeletionsAbove) {
    load({"m1", "a", "m2", "m3", "b"});
    runGlobal("/^m/t.");
    EXPECT_EQ(text, (std::vector<std::string>{"m1", "m1", "a", "m2", "m2", "m3", "m3", "b"}));
    load({"head", "k1", "tail1", "k2", "tail2", "k3"});
    std::string argument = "/^k/-1d";
    cmd_global(makePosition(2, 0), makePosition(6, 0), CmdGlobal, 0, argument.data());
    EXPECT_EQ(text, (std::vector<std::string>{"k1", "k2", "k3"}));
}

TEST_F(GlobalSubstitute, EmptyCommandLeavesTheCursorOnTheLastMatch) {
    load({"x", "y", "x", "z"});
    runGlobal("/x/");
    EXPECT_EQ(cursor, makePosition(3, 0));
    EXPECT_EQ(text.size(), 4u);
}

TEST_F(GlobalSubstitute, GlobalMessages) {
    struct {
        const char* argument;
        int code;
        const char* message;
    } cases[] = {
        {" x", CmdGlobal, "Usage: g /regular expression/ command"},
        {"x", CmdVglobal, "Usage: v /regular expression/ command"},
        {"//d", CmdGlobal, "Can't use empty regular expression with 'g' command"},
        {"//d", CmdVglobal, "Can't use empty regular expression with 'v' command"},
        {"/[/d", CmdGlobal, "RE error: ] missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        load({"x", "y"});
        shown.clear();
        runGlobal(c.argument, c.code);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(text.size(), 2u);
    }
}

TEST_F(GlobalSubstitute, NestedGlobalIsRefusedOnceAndStopsTheWalk) {
    load({"xy", "xy", "plain"});
    runGlobal("/x/g/y/d");
    EXPECT_EQ(shown, (std::vector<std::string>{"Can't nest global commands."}));
    EXPECT_EQ(text.size(), 3u);
    // The flag is cleared again: a later global runs.
    runGlobal("/plain/d");
    EXPECT_EQ(text.size(), 2u);
}

TEST_F(GlobalSubstitute, SubstituteInsideGlobalIsQuietAndCountsLines) {
    load({"xa aa", "ya", "xaa", "x"});
    runGlobal("/x/s/a/b/");
    EXPECT_EQ(text, (std::vector<std::string>{"xb aa", "ya", "xba", "x"}));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(textstore::lines.reportCount, 2);
    EXPECT_STREQ(textstore::lines.reportLabel, "changed");
    // A failing substitute stops the walk at once.
    load({"xa", "xa"});
    runGlobal("/x/s/\\(/b/");
    EXPECT_EQ(shown.size(), 1u);
}

// What a script ends at: a command that fails on some of the lines is no failure of the global
// command; one that fails on every line it ran on, or whose failure stops the walk, is, with the
// reason the command gave; so are the global command's own refusals.
TEST_F(GlobalSubstitute, TheGlobalCommandFailsWhenItsCommandNeverWorks) {
    const struct {
        std::vector<std::string> lines;
        const char* argument;
        int refuseFrom;
        std::vector<std::string> failures;
    } cases[] = {
        {{"xf", "x", "xf"}, "/x/F", 0, {}},
        {{"xf", "y", "xf"}, "/x/F", 0, {"refused here"}},
        {{"xf", "y"}, "/y/F", 0, {}},
        {{"xa", "ya"}, "/x/s/zz/b/", 0, {}},
        {{"a", "a", "a"}, "/a/s//b/", 2, {"Text is too large: change refused"}},
        {{"xy", "x"}, "/x/g/y/d", 0, {"Can't nest global commands."}},
        {{"a"}, "a", 0, {"Usage: g /regular expression/ command"}},
        {{"a"}, "/zz/d", 0, {}},
    };
    for (const auto& c : cases) {
        load(c.lines);
        failures.clear();
        changes = 0;
        refuseFromChange = c.refuseFrom;
        runGlobal(c.argument);
        EXPECT_EQ(failures, c.failures) << c.argument;
    }
}

// The break key during the one-pass delete stops it there: the lines judged before it are gone,
// in the command's one change group; nothing else is deleted.
TEST_F(GlobalSubstitute, InterruptStopsTheOnePassDelete) {
    storeDeletesWalk = true;
    load({"x1", "x2", "keep", "x3", "x4"});
    interruptAfter = 3;
    runGlobal("/x/d");
    EXPECT_EQ(text, (std::vector<std::string>{"keep", "x3", "x4"}));
    EXPECT_EQ(textstore::lines.reportCount, 2);
    EXPECT_EQ(outermostGroups, 1);
    interruptPending = 0;
}

TEST_F(GlobalSubstitute, InterruptStopsTheWalk) {
    load({"x", "x", "x"});
    interruptPending = 1;
    runGlobal("/x/d");
    EXPECT_EQ(text.size(), 3u);
    runSubstitute(1, 3, "/x/y/");
    EXPECT_EQ(text, (std::vector<std::string>{"x", "x", "x"}));
    interruptPending = 0;
}

} // namespace
