// The visual commands that build or keep a copy of line text, on lines longer than a block of
// the store (4,096 bytes) and than the line limit it once had: each takes the whole line.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using e2e::withCrLf;

struct LongLineCase {
    const char* name;
    std::string text;     // the file
    const char* keys;     // typed in visual mode
    std::string expected; // the file written with ZZ
};

const std::string a10k(10000, 'a');
const std::string mixed10k = [] {
    std::string s;
    for (int i = 0; i < 5000; i++) s += "aB";
    return s;
}();
const std::string swapped10k = [] {
    std::string s;
    for (int i = 0; i < 5000; i++) s += "Ab";
    return s;
}();

// 300,000 bytes of "ab " and the same after w, e, b, b and f from its middle, each marked.
const std::string words300k = [] {
    std::string s;
    for (int i = 0; i < 100000; i++) s += "ab ";
    return s;
}();
const std::string words300kMarked = [] {
    std::string s = words300k;
    s[150000] = 'Z';
    s[150002] = 'W';
    s[150003] = 'X';
    s[150004] = 'Y';
    return s;
}();
const std::string farWord = std::string(150000, 'a') + " bb " + std::string(150000, 'c');
const std::string farWordMarked = std::string(150000, 'a') + " Xb " + std::string(150000, 'c');

const LongLineCase longLineCases[] = {
    // Word and character movements in the middle of a line of 300,000 bytes.
    {"wordsAndFindInTheMiddle", words300k + "\n", "150001|wrXerYbbrZf rW", words300kMarked + "\n"},
    // A word 150,000 bytes away.
    {"aFarWord", farWord + "\n", "0wrX", farWordMarked + "\n"},
    // "U" brings the whole line back, not its first 2,047 bytes.
    {"lineUndoKeepsTheWholeLine", a10k + "\nnext\n", "0x$x0rZU", a10k + "\nnext\n"},
    // "r" with a count larger than the old line limit replaces that many characters.
    {"countedReplace", a10k + "\n", "05000rZ",
     std::string(5000, 'Z') + std::string(5000, 'a') + "\n"},
    // "~" over the whole of a long line.
    {"countedSwitchCase", mixed10k + "\n", "010000~", swapped10k + "\n"},
    // "." repeats a change made on the long line, further along it.
    {"dotRepeatsAChangeOfALongWord", a10k + " " + a10k + "\n", "0cwXY\x1bw.", "XY XY\n"},
    {"dotRepeatsACountedDelete", a10k + "\n", "03000x.", std::string(4000, 'a') + "\n"},
    // "j" keeps a screen column far along a long line (not taken for the end of the line).
    {"jKeepsAFarColumn", std::string(20000, 'a') + "\n" + std::string(30000, 'b') + "\n", "20000|jrZ",
     std::string(20000, 'a') + "\n" + std::string(19999, 'b') + "Z" + std::string(10000, 'b') + "\n"},
    // A line break keeps an indentation longer than a block of the store.
    {"autoindentKeepsALongIndentation", std::string(5000, ' ') + "x\n", ":set ai\rA\ry\x1b",
     std::string(5000, ' ') + "x\n" + std::string(5000, ' ') + "y\n"},
};

class LongLines : public ::testing::TestWithParam<std::tuple<e2e::Setup, LongLineCase>> {};

TEST_P(LongLines, TheWholeLineIsTaken) {
    const e2e::Setup& setup = std::get<0>(GetParam());
    const LongLineCase& c = std::get<1>(GetParam());
    e2e::TempFolder folder{"tamzo-longline"};
    e2e::writeFile(folder.path + "/text.txt", withCrLf(c.text));
    auto session = e2e::startEditor(e2e::optionsFor(setup, folder.path, "text.txt"), "text.txt");
    ASSERT_TRUE(session);
    e2e::typeAndSettle(*session, c.keys);
    e2e::typeAndSettle(*session, "ZZ");
    session->waitExit();
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf(c.expected)) << c.name;
}

const e2e::Setup longLineSetups[] = {
    {"console_full", "xterm", false},
    {"console_reduced", "xterm", true},
};

INSTANTIATE_TEST_SUITE_P(Visual, LongLines,
                         ::testing::Combine(::testing::ValuesIn(longLineSetups),
                                            ::testing::ValuesIn(longLineCases)),
                         e2e::SetupAndCaseName());

} // namespace
