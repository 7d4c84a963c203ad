// The configuration commands' tables and rules: function-key labels, colour words and names,
// the colours that the first `color` derives, the map argument split, and which start-up
// file lines read back as one command.
#include "ex/config_commands.h"
#include "ex/commands.h"
#include "host/callbacks.h"
#include "host/console.h"
#include "screen/keys.h"
#include "screen/messages.h"

#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screentest;

namespace {

// Messages land here in the order they are sent. It is shared by the whole file because the
// capture hook is a plain function and cannot reach a fixture member.
std::vector<std::string> shown;
void capture(const char* text) {
    shown.push_back(text);
}

// SetUp clears the configured colours before each test, which matters because the first color
// command behaves differently from later ones. TearDown unhooks capture so that tests outside this
// fixture do not add to the shown list.
class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
        ex::resetConfigForTests();
        host::callbacks.captureMessage = capture;
        shown.clear();
    }
    void TearDown() override { host::callbacks.captureMessage = nullptr; }

    static void color(const char* argument) {
        // The command takes a writable char pointer, so the literal is copied into a string that
        // lives until the call returns.
        std::string text = argument;
        cmd_color(NoPosition, NoPosition, CmdColor, 0, text.data());
    }
    // Runs one of the four mapping commands, choosing the handler from the code: CmdMap and
    // CmdUnmap go to cmd_map, and any other code goes to cmd_abbreviate.
    static void map(int code, int bang, const char* argument) {
        std::string text = argument;
        if (code == CmdMap || code == CmdUnmap)
            cmd_map(NoPosition, NoPosition, code, bang, text.data());
        else
            cmd_abbreviate(NoPosition, NoPosition, code, bang, text.data());
    }
};

// The last digit picks the key, with 0 standing for key 10, and the suffixes s, c and a add 10, 20
// and 30. So "#7a" gives 7 + 30 = 37, and "#12" gives 2. The label is rebuilt from the slot rather
// than copied, which is why "#0a" comes back as "#10a".
TEST(ConfigTables, FunctionKeyLabels) {
    const struct {
        const char* text;
        int slot;
        const char* label;
    } cases[] = {
        {"#1", 1, "#1"},    {"#9", 9, "#9"},      {"#10", 0, "#10"},  {"#0", 0, "#10"},
        {"#2s", 12, "#2s"}, {"#10c", 20, "#10c"}, {"#7a", 37, "#7a"}, {"#0a", 30, "#10a"},
        {"#12", 2, "#2"},   {"#", -1, ""},        {"#x", -1, ""},     {"1", -1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        char label[8] = "";
        EXPECT_EQ(ex::functionKeySlot(c.text, label, sizeof label), c.slot) << c.text;
        // A refused text has slot -1, and what the label buffer then holds is not checked.
        if (c.slot >= 0) {
            EXPECT_STREQ(label, c.label) << c.text;
        }
    }
}

TEST(ConfigTables, ColourWordsAreExactAndCaseSensitive) {
    const struct {
        const char* word;
        bool found;
        ex::ColourWordKind kind;
        int value;
    } cases[] = {
        {"normal", true, ex::ColourRole, 0},
        {"n", true, ex::ColourRole, 0},
        {"menu", true, ex::ColourRole, 5},
        {"p", true, ex::ColourRole, 5},
        {"yellow", true, ex::ColourName, 14},
        {"grey", true, ex::ColourName, 8},
        {"brown", true, ex::ColourName, 6},
        {"light", true, ex::ColourModifier, 0x08},
        {"blinking", true, ex::ColourModifier, 0x80},
        {"on", true, ex::ColourNoise, 0},
        {"Red", false, ex::ColourNoise, 0},
        {"re", false, ex::ColourNoise, 0},
        {"", false, ex::ColourNoise, 0},
#ifndef TAMZO_REDUCED
        {"visible", true, ex::ColourRole, 6},
        {"v", true, ex::ColourRole, 6},
#else
        {"visible", false, ex::ColourNoise, 0},
        {"v", false, ex::ColourNoise, 0},
#endif
    };
    for (const auto& c : cases) {
        const ex::ColourWord* row = ex::findColourWord(c.word);
        ASSERT_EQ(row != nullptr, c.found) << c.word;
        // The assertion above has already matched the result with the table, so a null row here is
        // an expected miss, and its kind and value columns are only fillers.
        if (!row) continue;
        EXPECT_EQ(row->kind, c.kind) << c.word;
        EXPECT_EQ(row->value, c.value) << c.word;
    }
}

TEST(ConfigTables, ForegroundNames) {
    // The index is the low four bits of an attribute. Bit 0x08 marks the bright half, so brown (6)
    // becomes yellow (14) and white (7) becomes bright white (15).
    const char* names[16] = {"black",     "blue",          "green",       "cyan",
                             "red",       "magenta",       "brown",       "white",
                             "gray",      "light blue",    "light green", "light cyan",
                             "light red", "light magenta", "yellow",      "bright white"};
    for (int fg = 0; fg < 16; fg++) {
        // The background and blinking bits never change the foreground's name.
        EXPECT_EQ(ex::foregroundName(static_cast<uint8_t>(fg)), names[fg]) << fg;
        EXPECT_EQ(ex::foregroundName(static_cast<uint8_t>(0xF0 | fg)), names[fg]) << fg;
    }
}

TEST(ConfigTables, StartupLinesThatReadBackAsOneCommand) {
    // The longest line that still fits, as one byte of the command buffer is kept back. A quoted
    // bar takes two bytes in the line but counts as one, so the case with 130 x's and "^V|" is 132
    // bytes long and still passes.
    const std::string atLimit(ExCommandTextSize - 1, 'x');
    const struct {
        std::string line;
        bool readsBack;
    } cases[] = {
        {"set ai", true},
        {"map a b\x16|c", true}, // a quoted bar stays in the command
        {"map a b|c", false},    // a bare bar cuts it
        {"digraph! a| b", false},
        {"map x a\nb", false},  // a newline cuts it
        {"map x a\x1a", false}, // the reader stops at Ctrl-Z
        {std::string("map x a\0b", 9), false},
        {"map \x16\r\x16  z", true}, // control characters and blanks are fine quoted
        {atLimit, true},             // 131 characters run as one command
        {atLimit + "y", false},      // 132 would cut the next one short
        {std::string(ExCommandTextSize - 2, 'x') + "\x16|", true}, // "^V|" counts once
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ex::startupLineReadsBack(c.line), c.readsBack) << c.line;
}

TEST_F(Config, TheFirstColourSetsNormalAndDerivesTheRest) {
    color("standout red"); // while normal has no colour, normal is set whatever role is named
    // Red on black is 0x04. Swapping foreground and background gives 0x40 for standout and the
    // roles that follow it, and bold adds the bright bit: 0x04 | 0x08 = 0x0C. The array is sized
    // by its initializers while the loop runs to ColourRoleCount, so a new role needs a value here
    // too.
    const uint8_t expected[] = {0x04, 0x40, 0x0C, 0x40, 0x40, 0x40,
#ifndef TAMZO_REDUCED
                                0x40
#endif
    };
    for (int role = 0; role < ex::ColourRoleCount; role++) {
        EXPECT_EQ(ex::config.colours[role], expected[role]) << role;
        EXPECT_EQ(console::roleAttribute(role), expected[role]) << role; // given to the console
    }
    EXPECT_TRUE(shown.empty());

    color("standout yellow on blue"); // now only the named role changes
    EXPECT_EQ(ex::config.colours[RoleStandout], 0x1E);
    EXPECT_EQ(ex::config.colours[RoleNormal], 0x04);
    EXPECT_EQ(ex::config.colours[RoleBold], 0x0C);
}

// For "n blue on yellow", yellow is 14 but a background keeps only 14 & 7 = 6, so normal is 0x61.
// Standout swaps the two halves to 0x16, and bold sets the bright bit to give 0x69.
TEST_F(Config, DerivedColours) {
    const struct {
        const char* argument;
        uint8_t normal, standout, bold;
    } cases[] = {
        {"red", 0x04, 0x40, 0x0C},
        {"n bright blue on white", 0x79, 0x17, 0x7F}, // already bright: bold is bright white
        {"n blue on yellow", 0x61, 0x16, 0x69},       // a background keeps three bits
        {"blinking white on blue", 0x97, 0x71, 0x9F}, // standout never blinks
        {"on green cyan red", 0x42, 0x24, 0x4A},      // a later colour replaces the background
    };
    for (const auto& c : cases) {
        // The other roles are derived only while normal has no colour, so each case has to start
        // from an unset configuration.
        ex::resetConfigForTests();
        color(c.argument);
        EXPECT_EQ(ex::config.colours[RoleNormal], c.normal) << c.argument;
        EXPECT_EQ(ex::config.colours[RoleStandout], c.standout) << c.argument;
        EXPECT_EQ(ex::config.colours[RoleBold], c.bold) << c.argument;
        EXPECT_EQ(ex::config.colours[RolePopup], c.standout) << c.argument;
    }
}

TEST_F(Config, RefusedColoursChangeNothing) {
    // Normal must already have a colour, so that a refused command has real values it could
    // damage.
    color("red");
    const auto before = ex::config.colours;
    const struct {
        const char* argument;
        const char* message;
    } cases[] = {
        {"normal", "usage: color [when] [\"bright\"] [\"blinking\"] foreground [background]"},
        {"bold on", "usage: color [when] [\"bright\"] [\"blinking\"] foreground [background]"},
        {"bold pink", "Invalid color name: pink"},
        {"bold red\tblue", "Invalid color name: red\tblue"}, // a tab does not separate
        {"blue Red", "Invalid color name: Red"},
    };
    for (const auto& c : cases) {
        // Each case expects exactly one message, so those of the case before must go first.
        shown.clear();
        color(c.argument);
        EXPECT_EQ(shown, std::vector<std::string>{c.message}) << c.argument;
        EXPECT_EQ(ex::config.colours, before) << c.argument;
    }
}

TEST_F(Config, ColourLinesName) {
    // This makes normal 0xBD: blinking 0x80, cyan background 0x30, light magenta 0x0D. Standout
    // swaps the colours without the bright and blinking bits, giving 0x53. Bold is already bright,
    // so it turns bright white and keeps the blink, giving 0xBF. The short role word "n" is
    // written back in full.
    color("n blinking light magenta on cyan");
    EXPECT_EQ(ex::colourLine(RoleNormal), "color normal blinking light magenta on cyan");
    EXPECT_EQ(ex::colourLine(RoleStandout), "color standout cyan on magenta");
    EXPECT_EQ(ex::colourLine(RoleBold), "color bold blinking bright white on cyan");
}

// Ctrl-V (\x16) quotes the character after it, so a quoted blank belongs to the keys or starts the
// text, and a doubled one leaves a single Ctrl-V. One left at the very end is dropped. The run of
// blanks between the two sides is skipped, but trailing blanks stay in the text. CmdUnmap with a
// right side defines a map like CmdMap.
TEST_F(Config, MapArgumentsSplitAtTheFirstUnquotedBlank) {
    const struct {
        int code, bang;
        const char* argument;
        bool abbreviation;
        const char* keys;
        const char* text;
        int contexts;
    } cases[] = {
        {CmdMap, 0, "x dd", false, "x", "dd", KeyVisualCommand},
        {CmdMap, 1, "x  \t hello there ", false, "x", "hello there ", KeyInsert | KeyReplace},
        {CmdMap, 0, "a\x16 b c", false, "a b", "c", KeyVisualCommand},
        {CmdMap, 0, "q \x16 lead", false, "q", " lead", KeyVisualCommand},
        {CmdMap, 0, "\x16\x16x y\x16", false, "\x16x", "y", KeyVisualCommand},
        {CmdUnmap, 0, "u undone", false, "u", "undone", KeyVisualCommand},
        {CmdAbbreviate, 0, "teh the", true, "teh", "the", KeyInsert | KeyReplace},
        {CmdAbbreviate, 1, "foo bar", true, "foo", "bar", KeyInsert | KeyReplace | KeyExLine},
    };
    for (const auto& c : cases) {
        // Without this, entries from earlier cases would remain and the size check below would
        // fail.
        keys::resetForTests();
        map(c.code, c.bang, c.argument);
        const auto& list = c.abbreviation ? keys::state.abbreviations : keys::state.maps;
        ASSERT_EQ(list.size(), 1u) << c.argument;
        EXPECT_EQ(list[0].keys, c.keys) << c.argument;
        EXPECT_EQ(list[0].text, c.text) << c.argument;
        // Only the low eight bits are compared, so any higher bits in the field do not affect the
        // result.
        EXPECT_EQ(list[0].contexts & 0xFF, c.contexts) << c.argument;
        EXPECT_TRUE(list[0].label.empty()) << c.argument;
    }
}

// For maps the bang chooses which contexts are removed, so the two maps of "x" go one at a time.
TEST_F(Config, AMissingRightSideRemovesWhicheverCommandIsUsed) {
    map(CmdMap, 0, "x dd");
    map(CmdMap, 1, "x hello");
    map(CmdUnmap, 0, "x");
    ASSERT_EQ(keys::state.maps.size(), 1u); // only the command-mode map went
    EXPECT_EQ(keys::state.maps[0].text, "hello");
    map(CmdMap, 1, "x");
    EXPECT_TRUE(keys::state.maps.empty());

    map(CmdAbbreviate, 1, "teh the");
    // The abbreviation was made with a bang, yet removing it without one takes the whole entry
    // away.
    map(CmdUnabbreviate, 0, "teh");
    EXPECT_TRUE(keys::state.abbreviations.empty());
}

} // namespace
