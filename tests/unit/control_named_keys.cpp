// The named-key maps of start-up: which rows are installed, and as visual commands.
#include "control/named_keys.h"
#include "screen/keys.h"
#include "screen/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const keys::KeyMap* findMap(const std::string& label) {
    for (const keys::KeyMap& m : keys::state.maps)
        if (m.label == label) return &m;
    return nullptr;
}

// Visual-command maps also act during text entry and in the operator menu.
constexpr int VisualContexts = KeyVisualCommand | KeyInsert | KeyReplace | KeyMenu;

class ControlNamedKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        terminal::resetForTests();
        keys::resetForTests();
    }
    void TearDown() override {
        terminal::resetForTests();
        keys::resetForTests();
    }
};

TEST_F(ControlNamedKeys, ConsoleEntryGivesAllTwelve) {
    terminal::readCapabilities(terminal::builtinEntry("pcbios"));
    control::installNamedKeyMaps();
    struct {
        const char* label;
        const char* keys;
        const char* command;
    } expected[] = {
        {"<Up>", "#H", "k"},        {"<Down>", "#P", "j"},      {"<Left>", "#K", "h"},
        {"<Right>", "#M", "l"},     {"<Home>", "#G", "^"},      {"<End>", "#O", "$"},
        {"<PageUp>", "#I", "\x02"}, {"<PageDn>", "#Q", "\x06"}, {"<Insert>", "#R", "i"},
        {"<Delete>", "#S", "x"},    {"^<Left>", "#s", "B"},     {"^<Right>", "#t", "W"},
    };
    ASSERT_EQ(keys::state.maps.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(expected[i].label);
        const keys::KeyMap& m = keys::state.maps[i]; // in table order
        EXPECT_EQ(m.label, expected[i].label);
        EXPECT_EQ(m.keys, expected[i].keys);
        EXPECT_EQ(m.text, expected[i].command); // the "visual " mark is not part of the text
        EXPECT_EQ(m.contexts & 0xFF, VisualContexts);
        EXPECT_TRUE(m.contexts & keys::MapVisualFlag);
    }
}

TEST_F(ControlNamedKeys, KeysTheTerminalLacksAreNotMapped) {
    // An entry with only an up arrow (and an empty page-down string) among the nine keys.
    terminal::readCapabilities(":up=\033[A:cm=\033[%i%d;%dH:ce=\033[K:ku=\033OA:kN=:");
    terminal::state.caps.kP = nullptr;
    terminal::state.caps.kN = "";
    terminal::state.caps.kh = nullptr;
    terminal::state.caps.kH = nullptr;
    control::installNamedKeyMaps();
    ASSERT_EQ(keys::state.maps.size(), 4u);
    ASSERT_NE(findMap("<Up>"), nullptr);
    EXPECT_EQ(findMap("<Up>")->keys, "\033OA");
    EXPECT_EQ(findMap("<Down>"), nullptr);
    EXPECT_EQ(findMap("<PageDn>"), nullptr);
    // The console's own codes for Delete and control-Left/Right are always there.
    ASSERT_NE(findMap("<Delete>"), nullptr);
    ASSERT_NE(findMap("^<Left>"), nullptr);
    ASSERT_NE(findMap("^<Right>"), nullptr);
    EXPECT_EQ(findMap("^<Right>")->keys, "#t");
}

} // namespace
