// A failure ends a script, but keys typed by a person go on after it: the refused or failed
// command has left the text and the editor as they were, and the next command sees that. Each
// case types ex commands in ex mode on the pseudo-terminal and checks the files and the exit.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

using e2e::Session;
using e2e::SessionOptions;

struct TypedCase {
    const char* name;
    std::map<std::string, std::string> files; // made in the folder before the start
    std::vector<std::string> arguments;       // after "-e"
    std::map<std::string, std::string> environment;
    std::vector<std::string> lines;              // typed one after another, each with a return
    const char* shown;                           // a text the screen shows at the end ("" for none)
    std::map<std::string, std::string> expected; // files afterwards
    // The temporary folder is a small tmpfs, filled once the editor has loaded its text.
    bool fullTemp = false;
};

const TypedCase typedCases[] = {
    // With files left in the list, the first ":q" warns; the second, with nothing changed
    // between them, quits.
    {"QuitWarnsOnceThenQuits",
     {{"one", "first\n"}, {"two", "second\n"}},
     {"one", "two"},
     {},
     {"q", "q"},
     "",
     {{"one", "first\n"}}},
    // A refused ":e" makes its name the alternate file: after ":w", ":e #" loads it.
    {"RefusedEditNamesTheAlternate",
     {{"first", "f1\nf2\n"}, {"second", "s1\ns2\n"}},
     {"first"},
     {},
     {"1d", "e second", "w", "e #", "w! copy", "q"},
     "",
     {{"first", "f2\n"}, {"copy", "s1\ns2\n"}}},
    // The "@" command's flag is cleared after a refused run too: the next "@" runs.
    {"AtRunsAfterARefusedAt",
     {{"notes", "s/x/X/\nx\n"}},
     {"notes"},
     {},
     {"@1", "1y a", "2", "@a", "w", "q"},
     "",
     {{"notes", "s/x/X/\nX\n"}}},
    // Refused reads leave nothing for undo to take back, and the text unmodified.
    {"RefusedReadsChangeNothing",
     {{"notes", "one\n"}},
     {"notes"},
     {},
     {"r missing", "r .", "u", "q"},
     "You haven't modified this file yet.",
     {{"notes", "one\n"}}},
    // A filter the shell cannot run keeps the lines it was given.
    {"FailedFilterKeepsTheLines",
     {{"notes", "one\ntwo\nthree\n"}},
     {"notes"},
     {},
     {"1,2!tamzo-no-such-filter-program", "w! copy", "q"},
     "",
     {{"copy", "one\ntwo\nthree\n"}}},
    // Output the temporary folder has no room for is refused whole: the text keeps its three
    // lines, and is written to the file's own folder.
    {"OutputWithNoRoomChangesNothing",
     {{"notes", "a\nb\nc\n"}},
     {"notes"},
     {},
     {"r !yes 'a line of output from the command' | head -n 80000", "f", "w! copy", "q"},
     "\"notes\"  3 lines,",
     {{"copy", "a\nb\nc\n"}},
     true},
    // A file the temporary folder has no room for, read into a new text, leaves it empty:
    // written as nothing, not as one line end.
    {"RefusedReadLeavesANewTextEmpty",
     {},
     {"new"},
     {},
     {"!yes 'a line of text for the file' | head -n 80000 > big", "r big", "w", "q"},
     "The temporary folder is full",
     {{"new", ""}},
     true},
    // A write that failed leaves the text modified: quitting is refused until "q!".
    {"FailedWriteKeepsTheTextModified",
     {{"notes", "one\ntwo\n"}},
     {"notes"},
     {{"TAMZO_FAIL_WRITE_AFTER", "2"}},
     {"1d", "w", "q", "q!"},
     "Use q! to abort changes, or wq to save changes",
     {{"notes", "one\ntwo\n"}}},
    // A write refused elsewhere leaves the text as it was: its own write then works.
    {"RefusedWriteThenItsOwnWrite",
     {{"notes", "one\ntwo\n"}},
     {"notes"},
     {},
     {"1d", "w! .", "w nofolder/x", "w", "q"},
     "",
     {{"notes", "two\n"}}},
};

class TypedFailures : public ::testing::TestWithParam<std::tuple<e2e::Setup, TypedCase>> {};

TEST_P(TypedFailures, TheEditorGoesOn) {
    const e2e::Setup& setup = std::get<0>(GetParam());
    const TypedCase& c = std::get<1>(GetParam());
    e2e::TempFolder folder{"tamzo-typed"};
    std::unique_ptr<e2e::SmallTempFolder> temp;
    if (c.fullTemp) {
        temp = std::make_unique<e2e::SmallTempFolder>();
        if (temp->path.empty()) GTEST_SKIP() << temp->why;
    }
    for (const auto& [name, text] : c.files) e2e::writeFile(folder.path + "/" + name, text);
    SessionOptions o = e2e::optionsFor(setup, folder.path, "");
    o.arguments = {"-e"};
    o.arguments.insert(o.arguments.end(), c.arguments.begin(), c.arguments.end());
    o.environment = c.environment;
    if (temp) o.environment["TMPDIR"] = temp->path;
    Session session(o);
    ASSERT_TRUE(session.waitForText(c.arguments.front())) << session.screenText();
    session.settle();
    if (temp) temp->fill();
    for (const std::string& line : c.lines) e2e::typeAndSettle(session, line + "\r");
    e2e::ExitStatus status = session.waitExit();
    EXPECT_TRUE(status.exited) << session.screenText();
    EXPECT_EQ(status.code, 0) << session.screenText();
    if (*c.shown) {
        EXPECT_NE(session.output().find(c.shown), std::string::npos) << session.screenText();
    }
    for (const auto& [name, text] : c.expected) {
        struct stat info {};
        ASSERT_EQ(stat((folder.path + "/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(e2e::readFile(folder.path + "/" + name), text) << name;
    }
}

const e2e::Setup consoleSetups[] = {
    {"console_full", "xterm", false},
    {"console_reduced", "xterm", true},
};

INSTANTIATE_TEST_SUITE_P(Typed, TypedFailures,
                         ::testing::Combine(::testing::ValuesIn(consoleSetups),
                                            ::testing::ValuesIn(typedCases)),
                         e2e::SetupAndCaseName{});

} // namespace
