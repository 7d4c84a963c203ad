// The command-line parser: flags, the "+" command, file names and program-name letters.
#include "control/arguments.h"
#include "host/editor_mode.h"
#include "screen/list_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using control::CommandLine;
using control::parseCommandLine;

namespace {

// Runs command lines through parseCommandLine and checks what it leaves in a CommandLine. Most
// tests pass a word list to parse(), which fills a Parsed, and then compare the fields of its
// line. Parsed holds the words and the pointer array beside the result, so anything in the line
// that points into the words stays valid for as long as the checks read it. The last two tests
// also use readListName and holdsSeveralNames, to show that the joined names can be taken apart
// again.
struct Parsed {
    CommandLine line;
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

// Parses words as the argument vector (the first word is the program name).
void parse(const std::vector<std::string>& words, Parsed& p) {
    // The pointers must lead into this copy and not into words: words is const, and callers often
    // pass a braced list that is gone once parse() returns, while p.line is read afterwards.
    p.storage = words;
    p.argv.clear();
    // The reference matters: with a copy of each string, the stored pointer would dangle after one
    // turn of the loop.
    for (auto& w : p.storage) p.argv.push_back(w.data());
    // A null ends the vector, as in the argv of main, but the count passed on leaves it out:
    // {"tamzo", "-e"} gives a count of 2 and three pointers.
    p.argv.push_back(nullptr);
    parseCommandLine(static_cast<int>(words.size()), p.argv.data(), p.line);
}

// Keeps "not given" apart from "given but empty": without "-t" the tag reads "<null>", while "-t"
// as the last word gives "". Returning a string also makes EXPECT_EQ compare text instead of
// addresses.
std::string orNull(const char* s) {
    return s ? std::string(s) : std::string("<null>");
}

struct Case {
    const char* title;
    // The first word is the program name, whose last letter can preset the mode, readOnly or
    // inputMode.
    std::vector<std::string> words;
    // Visual or Ex.
    int mode;
    bool readOnly;
    bool inputMode;
    const char* command; // "<null>" when none
    const char* tag;
    const char* errorList;
    // The names joined by one blank, so "a -R" goes with a fileCount of 2.
    const char* files;
    int fileCount;
};

// The rows rely on an order: the program name sets the starting values, flags change them, one "+"
// word may follow, and the rest are names. So "tamzo-ex -v" ends up Visual, while "tamzo-edit -e"
// becomes Ex and still keeps inputMode from its name. No row may hold an unknown or recover flag,
// since the loop below expects neither.
const Case Cases[] = {
    {"no arguments", {"tamzo"}, Visual, false, false, "<null>", "<null>", "<null>", "", 0},
    {"-R before a name",
     {"tamzo", "-R", "a"},
     Visual,
     true,
     false,
     "<null>",
     "<null>",
     "<null>",
     "a",
     1},
    {"-R after a name is a name",
     {"tamzo", "a", "-R"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "a -R",
     2},
    {"-Rv acts as -R",
     {"tamzo", "-e", "-Rv"},
     Ex,
     true,
     false,
     "<null>",
     "<null>",
     "<null>",
     "",
     0},
    {"-e", {"tamzo", "-e", "x"}, Ex, false, false, "<null>", "<null>", "<null>", "x", 1},
    {"-v after -e",
     {"tamzo", "-e", "-v"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "",
     0},
    {"-i", {"tamzo", "-i"}, Visual, false, true, "<null>", "<null>", "<null>", "", 0},
    {"-c next argument",
     {"tamzo", "-c", "set ai", "f"},
     Visual,
     false,
     false,
     "set ai",
     "<null>",
     "<null>",
     "f",
     1},
    {"-c glued", {"tamzo", "-c5", "f"}, Visual, false, false, "5", "<null>", "<null>", "f", 1},
    {"-c last gives no command",
     {"tamzo", "-c"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "",
     0},
    {"+ wins over -c",
     {"tamzo", "-c", "1", "+3", "f"},
     Visual,
     false,
     false,
     "3",
     "<null>",
     "<null>",
     "f",
     1},
    {"+ alone is $", {"tamzo", "+", "f"}, Visual, false, false, "$", "<null>", "<null>", "f", 1},
    {"only one + argument",
     {"tamzo", "+2", "+3"},
     Visual,
     false,
     false,
     "2",
     "<null>",
     "<null>",
     "+3",
     1},
    {"+ only right after the flags",
     {"tamzo", "f", "+3"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "f +3",
     2},
    {"-t glued", {"tamzo", "-tmain"}, Visual, false, false, "<null>", "main", "<null>", "", 0},
    {"-t next argument",
     {"tamzo", "-t", "main", "f"},
     Visual,
     false,
     false,
     "<null>",
     "main",
     "<null>",
     "f",
     1},
    {"-t last gives empty tag",
     {"tamzo", "-t"},
     Visual,
     false,
     false,
     "<null>",
     "",
     "<null>",
     "",
     0},
    {"-m last gives empty name",
     {"tamzo", "-m"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "",
     "",
     0},
    {"-m takes the next argument",
     {"tamzo", "-m", "errs", "f"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "errs",
     "f",
     1},
    {"flags end at the first name",
     {"tamzo", "f", "-e", "-i"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "f -e -i",
     3},
    {"name ending in x",
     {"/usr/bin/tamzo-ex", "f"},
     Ex,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "f",
     1},
    {"name ending in x, then -v",
     {"tamzo-ex", "-v"},
     Visual,
     false,
     false,
     "<null>",
     "<null>",
     "<null>",
     "",
     0},
    {"name ending in w",
     {"./tamzo-view", "f"},
     Visual,
     true,
     false,
     "<null>",
     "<null>",
     "<null>",
     "f",
     1},
    {"name ending in t", {"tamzo-edit"}, Visual, false, true, "<null>", "<null>", "<null>", "", 0},
    {"name ending in t, then -e",
     {"tamzo-edit", "-e"},
     Ex,
     false,
     true,
     "<null>",
     "<null>",
     "<null>",
     "",
     0},
};

TEST(ControlArguments, TableOfCommandLines) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.title);
        Parsed p;
        parse(c.words, p);
        EXPECT_EQ(p.line.startMode, c.mode);
        EXPECT_EQ(p.line.readOnly, c.readOnly);
        EXPECT_EQ(p.line.inputMode, c.inputMode);
        EXPECT_EQ(orNull(p.line.initialCommand), c.command);
        EXPECT_EQ(orNull(p.line.tag), c.tag);
        EXPECT_EQ(orNull(p.line.errorList), c.errorList);
        EXPECT_STREQ(p.line.fileNames.data(), c.files);
        EXPECT_EQ(p.line.fileNameCount, c.fileCount);
        EXPECT_FALSE(p.line.recoverAsked);
        EXPECT_TRUE(p.line.unknownFlags.empty());
    }
}

// An unknown word is recorded once and whole, so "-xyz" is one entry and not three letters. A lone
// "-" counts as a flag too, not as a file name, and "-e" after the unknown ones still takes
// effect.
TEST(ControlArguments, UnknownFlagsAreKeptWholeAndParsingGoesOn) {
    Parsed p;
    parse({"tamzo", "-q", "-xyz", "-e", "-", "f"}, p);
    // ASSERT, because the lines below index the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(p.line.unknownFlags.size(), 3u);
    EXPECT_STREQ(p.line.unknownFlags[0], "-q");
    EXPECT_STREQ(p.line.unknownFlags[1], "-xyz");
    EXPECT_STREQ(p.line.unknownFlags[2], "-");
    EXPECT_EQ(p.line.startMode, Ex);
    EXPECT_STREQ(p.line.fileNames.data(), "f");
}

// "-q" comes before the flag and is recorded, which shows that parsing got that far; "-z" and "f"
// come after it and leave no trace. "-rfoo" shows that text glued to the letter doesn't change
// this.
TEST(ControlArguments, RecoverFlagsStopParsing) {
    for (const char* flag : {"-r", "-L", "-rfoo"}) {
        SCOPED_TRACE(flag);
        Parsed p;
        parse({"tamzo", "-q", flag, "-z", "f"}, p);
        EXPECT_TRUE(p.line.recoverAsked);
        ASSERT_EQ(p.line.unknownFlags.size(), 1u); // "-z" after it is not looked at
        EXPECT_STREQ(p.line.fileNames.data(), "");
    }
}

// The long flags are whole words that stop parsing, as "-r" does; flags and names around them
// are not looked at. Any other word after "--" is an unknown flag.
TEST(ControlArguments, LongFlagsAreWholeWords) {
    const struct {
        const char* word;
        bool help, version, tables;
    } cases[] = {
        {"--help", true, false, false},
        {"--version", false, true, false},
        {"--print-tables", false, false, true},
        {"--helpme", false, false, false},
        {"--", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Parsed p;
        parse({"tamzo", "-e", c.word, "-z", "f"}, p);
        EXPECT_EQ(p.line.helpAsked, c.help);
        EXPECT_EQ(p.line.versionAsked, c.version);
        EXPECT_EQ(p.line.tablesAsked, c.tables);
        bool asked = c.help || c.version || c.tables;
        // A word that isn't a long flag lets parsing go on, so it and "-z" make two unknown flags
        // and "f" is still a name. This holds for "--" as well: it doesn't end the flags.
        EXPECT_EQ(p.line.unknownFlags.size(), asked ? 0u : 2u);
        EXPECT_STREQ(p.line.fileNames.data(), asked ? "" : "f");
    }
    // After the first name, "--help" is a name like any other.
    Parsed p;
    parse({"tamzo", "f", "--help"}, p);
    EXPECT_FALSE(p.line.helpAsked);
    EXPECT_STREQ(p.line.fileNames.data(), "f --help");
}

TEST(ControlArguments, WindowValueKeepsTheLowEightBits) {
    // Digits are read up to the first other character, so "7abc" is 7 and "x" is 0. The result is
    // cut to 8 bits: 300 - 256 = 44, and -1 becomes 255.
    struct {
        std::vector<std::string> words;
        int window;
    } cases[] = {
        {{"tamzo", "-w12"}, 12},
        {{"tamzo", "-w", "12", "f"}, 12},
        {{"tamzo", "-w300"}, 44},
        {{"tamzo", "-w7abc"}, 7},
        {{"tamzo", "-wx"}, 0},
        {{"tamzo", "-w"}, 0},
        {{"tamzo", "-w-1"}, 255},
        // Far past any int: still defined, still the low 8 bits (10^23 - 1 is 255 mod 256).
        {{"tamzo", "-w99999999999999999999999"}, 255},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        Parsed p;
        parse(c.words, p);
        // Set even when no number was read, as with "-w" alone, so a window of 0 can mean a flag
        // without a usable value.
        EXPECT_TRUE(p.line.windowGiven);
        EXPECT_EQ(p.line.window, c.window);
    }
    Parsed p;
    parse({"tamzo", "-w", "12", "f"}, p);
    EXPECT_STREQ(p.line.fileNames.data(), "f"); // the value was consumed
}

// Names are joined while the result stays below 2048 bytes.
TEST(ControlArguments, JoinedNamesStopBelow2048Bytes) {
    struct {
        const char* title;
        std::vector<size_t> lengths;
        int kept;
    } cases[] = {
        {"exactly 2047 bytes fit", {1000, 1046}, 2}, // 1000 + 1 + 1046 = 2047
        {"2048 bytes do not", {1000, 1047}, 1},
        {"later names dropped after the first misfit", {1000, 1047, 1}, 1},
        {"a first name of 2048 drops all", {2048, 1}, 0},
        {"a first name of 2047 fits alone", {2047}, 1},
        {"many short names", std::vector<size_t>(700, 2), 682}, // 682*3-1 = 2045, 683*3-1 = 2048
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> words{"tamzo"};
        char letter = 'a';
        for (size_t n : c.lengths) {
            // Neighbouring names use different letters, so the comparison also shows which names
            // were kept and in what order, not just how many bytes.
            words.push_back(std::string(n, letter));
            letter = letter == 'z' ? 'a' : letter + 1;
        }
        Parsed p;
        parse(words, p);
        EXPECT_EQ(p.line.fileNameCount, c.kept);
        std::string expected;
        for (int i = 0; i < c.kept; ++i) {
            if (i) expected += ' ';
            // Kept names are always the first ones: after 1000 and 1047, the name of length 1 is
            // dropped although it would fit. The added 1 skips the program name.
            expected += words[1 + i];
        }
        EXPECT_EQ(std::string(p.line.fileNames.data()), expected);
        EXPECT_LT(expected.size(), 2048u);
    }
}

// Each name of the command line is one name, whatever it holds: read back from the joined
// text, the names come out exactly as they went in.
TEST(ControlArguments, NamesWithBlanksAndBackslashesStayWhole) {
    // "-n" can stand here as a name because "my notes.txt" before it has already ended the flags.
    const std::vector<std::string> names = {
        "my notes.txt", "tab\there", "it's \"q\"",         "-n",    "a\\", "a\\ b", "a\\\\ b",
        "\\",           "x\\y",      "  lead and trail  ", "plain",
    };
    Parsed p;
    std::vector<std::string> words{"tamzo", "-e"};
    words.insert(words.end(), names.begin(), names.end());
    parse(words, p);
    EXPECT_EQ(p.line.fileNameCount, static_cast<int>(names.size()));
    std::vector<std::string> back;
    char name[2048];
    // Each call writes one name into the buffer and returns where the next call starts, or null
    // when no name is left. push_back copies the name before the next call overwrites it.
    for (const char* at = readListName(p.line.fileNames.data(), name, sizeof name); at;
         at = readListName(at, name, sizeof name))
        back.push_back(name);
    EXPECT_EQ(back, names);
    // Reading back proves only that joining and reading agree; this pins the text itself. Each
    // blank inside a name has a backslash before it, and the bare blank before "plain" is the
    // separator.
    EXPECT_STREQ(p.line.fileNames.data() + std::strlen(p.line.fileNames.data()) -
                     std::strlen("\\ \\ lead\\ and\\ trail\\ \\  plain"),
                 "\\ \\ lead\\ and\\ trail\\ \\  plain");
}

TEST(ControlArguments, SeveralNamesAreTheBlanksWithoutBackslash) {
    const struct {
        const char* text;
        bool several;
    } cases[] = {
        {"one", false},    {"my\\ notes", false}, {" one ", false}, {"a b", true},
        {"a\\\\ b", true}, {"a\\\\\\ b", false},  {"", false},      {"a\\", false},
        {"a\\\tb", false}, {"a\tb", true},
    };
    for (const auto& c : cases) EXPECT_EQ(holdsSeveralNames(c.text), c.several) << c.text;
}

} // namespace
