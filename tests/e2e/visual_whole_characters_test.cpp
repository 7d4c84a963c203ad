// Commands that step over, put, replace or erase characters act on whole characters with utf8
// on, in both configurations: "a" and "p" step past a whole character, "r" with Enter replaces
// the whole character, "r" looks digraphs up, an abbreviation of any script expands in text
// entry and on the ":" line, and Backspace on the ":" line takes a character with its mark.
// With utf8 off the same keys act on bytes, as code page 437 characters.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace e2e {

// The parameter shows as the setup's name.
void PrintTo(const Setup& s, std::ostream* os) {
    *os << s.name;
}

} // namespace e2e

namespace {

struct KeyCase {
    const char* name;
    const char* text;
    const char* keys;
    const char* expected;
    bool fullOnly = false; // the key exists in the full configuration only
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The console in both configurations: what lands in the file does not depend on the output
// path.
const e2e::Setup configurations[] = {e2e::allSetups[0], e2e::allSetups[2]};

class WholeCharacters
    : public ::testing::TestWithParam<std::tuple<e2e::Setup, KeyCase>> {};

TEST_P(WholeCharacters, LeaveTheFileWellFormed) {
    const e2e::Setup& setup = std::get<0>(GetParam());
    const KeyCase& c = std::get<1>(GetParam());
    if (c.fullOnly && setup.reduced) GTEST_SKIP() << "no such key in the reduced configuration";
    e2e::TempFolder folder("tamzo-whole");
    e2e::writeFile(folder.path + "/text.txt", c.text);
    e2e::SessionOptions o = e2e::optionsFor(setup, folder.path, "text.txt");
    auto session = e2e::startEditor(o, "text.txt");
    ASSERT_TRUE(session);
    e2e::typeAndSettle(*session, c.keys);
    session->type("\x1b:wq\r");
    e2e::ExitStatus st = session->waitExit();
    EXPECT_TRUE(st.exited) << session->screenText();
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), c.expected)
        << c.keys << "\n"
        << session->screenText();
}

// "é" is C3 A9, 日 E6 97 A5, 本 E6 9C AC, 語 E8 AA 9E, the emoji F0 9F 98 80; "e" and U+0301
// (CC 81) are one character.
const KeyCase cases[] = {
    // "a" and "p" step over the whole character under the cursor.
    {"a_after_an_accented_letter", "\xC3\xA9"
                                   "a\n",
     "a!\x1b", "\xC3\xA9!a\n"},
    {"a_with_a_count", "\xC3\xA9"
                       "a\n",
     "3a!\x1b", "\xC3\xA9!!!a\n"},
    {"a_repeated_by_dot", "\xC3\xA9"
                          "a\xC3\xA9\n",
     "a!\x1b$.", "\xC3\xA9!a\xC3\xA9!\n"},
    {"a_after_an_emoji", "\xF0\x9F\x98\x80"
                         "a\n",
     "a!\x1b", "\xF0\x9F\x98\x80!a\n"},
    {"a_after_a_combining_mark", "e\xCC\x81"
                                 "a\n",
     "a!\x1b", "e\xCC\x81!a\n"},
    {"p_after_a_wide_character", "\xE6\x97\xA5\xE6\x9C\xAC\n", "yl$p",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\n"},
    {"xp_swaps_whole_characters", "a\xC3\xA9\n", "xp", "\xC3\xA9"
                                                       "a\n"},
    {"p_after_a_combining_mark", "e\xCC\x81x\n", "ylp", "e\xCC\x81"
                                                         "e\xCC\x81x\n"},
    {"control_o_p_puts_after_the_whole_character", "\xE6\x97\xA5\xE6\x9C\xAC\n", "ylA\x0fh\x0fp\x1b",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\n", true},
    // "r" and Enter replaces the whole character by the line break.
    {"r_enter_on_a_wide_character", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", "lr\r",
     "\xE6\x97\xA5\n\xE8\xAA\x9E\n"},
    {"r_enter_with_a_count", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", "2r\r", "\n\n\xE8\xAA\x9E\n"},
    {"r_enter_after_a_combining_mark", "ae\xCC\x81z\n", "lr\r", "a\nz\n"},
    {"r_enter_with_a_count_past_the_end_changes_nothing", "\xE6\x97\xA5\xE6\x9C\xAC\n", "3r\r",
     "\xE6\x97\xA5\xE6\x9C\xAC\n"},
    // "r" takes the old and the new character as a digraph pair, in either order.
    {"r_composes_a_digraph", "e\n", ":set dig\rr'", "\xC3\xA9\n"},
    {"r_composes_a_digraph_in_either_order", "'\n", ":set dig\rre", "\xC3\xA9\n"},
    {"r_without_the_digraph_option", "e\n", "r'", "'\n"},
    {"r_composes_a_digraph_with_utf8_off", "e\n", ":set nou8 dig\rr'", "\x82\n"},
    // An abbreviation whose word is not ASCII is taken back one character per character.
    {"an_abbreviation_of_an_accented_word", "x\n", ":ab \xC3\xA7"
                                                   "a cela\rA \xC3\xA7"
                                                   "a.\x1b",
     "x cela.\n"},
    {"an_abbreviation_of_a_wide_word", "x\n", ":ab \xE6\x97\xA5\xE6\x9C\xAC Japan\rA q \xE6\x97\xA5\xE6\x9C\xAC \x1b",
     "x q Japan \n"},
    {"an_abbreviation_on_the_colon_line", "x\n", ":ab! \xC3\xA7"
                                                 "a cela\r:s/x/\xC3\xA7"
                                                 "a\r",
     "cela\n"},
    // Backspace on the ":" line takes a character with its combining mark, as "x" does.
    {"backspace_on_the_colon_line_after_a_combining_mark", "x\n", ":s/x/ae\xCC\x81\bb\r", "ab\n"},
};

INSTANTIATE_TEST_SUITE_P(Keys, WholeCharacters,
                         ::testing::Combine(::testing::ValuesIn(configurations),
                                            ::testing::ValuesIn(cases)),
                         e2e::SetupAndCaseName{});

} // namespace

namespace {

// A ":" line of wide characters longer than the row: no character takes the row's last
// column (which would scroll the screen), the row shows the stretch of the line the cursor
// is in, and Backspace brings the stretch before it back.
class LongColonLine : public e2e::VisualFixture {
  protected:
    LongColonLine() : VisualFixture("tamzo-wideline") {}
};

std::string wide(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "\xE6\x97\xA5";
    return s;
}

TEST_P(LongColonLine, OfWideCharactersShowsWhole) {
    start("xy\nsecond\n");
    // ":s/xy/" takes columns 0 to 5, so the 37th wide character would need columns 78 and
    // 79 of the 80: it begins the next stretch instead, and the last four show from column 0.
    type(":s/xy/" + wide(40));
    EXPECT_EQ(session->row(0), "xy") << session->screenText();
    EXPECT_EQ(session->row(1), "second");
    EXPECT_EQ(session->row(24), wide(4)) << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 8);
    type(std::string(4, '\b'));
    EXPECT_EQ(session->row(24), ":s/xy/" + wide(36)) << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 78);
    EXPECT_EQ(session->row(0), "xy");
    type(wide(4) + "/\r");
    EXPECT_EQ(session->row(0), wide(40)) << session->screenText();
    EXPECT_EQ(quitWith(":wq\r"), wide(40) + "\r\nsecond\r\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, LongColonLine, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Control-A searches for the whole word under the cursor, however long it is: one of 3,000 bytes
// too, longer than the line limit the store once had.
class ControlA : public e2e::VisualFixture {
  protected:
    ControlA() : VisualFixture("tamzo-ctrla") {}
};

TEST_P(ControlA, SearchesForTheWholeWord) {
    // Thirty letters, and twenty two-byte ones: both longer than a search for the word once
    // had room for.
    const std::string a30(30, 'a'), b3000(3000, 'b'), e20 = [] {
        std::string s;
        for (int i = 0; i < 20; i++) s += "\xC3\xA9";
        return s;
    }();
    // A longer relative of the word comes first: only the whole word matches.
    start(a30 + " " + a30 + "a " + a30 + "\n" + e20 + " " + e20 + "\xC3\xA9 " + e20 + "\n" +
          b3000 + "\n" + "x " + b3000 + "b\n" + b3000 + "\n");
    type("\x01");
    EXPECT_EQ(session->cursorRow(), 0) << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 31 + 32);
    type("j0\x01");
    EXPECT_EQ(session->cursorRow(), 1) << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 21 + 22);
    // The long word's longer relative is passed over; the cursor lands on the fifth line, where
    // the "X" goes.
    type("j0\x01");
    type("iX\x1b");
    EXPECT_EQ(quitWith(":wq\r"),
              e2e::withCrLf(a30 + " " + a30 + "a " + a30 + "\n" + e20 + " " + e20 + "\xC3\xA9 " +
                            e20 + "\n" + b3000 + "\n" + "x " + b3000 + "b\n" + "X" + b3000 + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Configurations, ControlA, ::testing::ValuesIn(configurations),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
