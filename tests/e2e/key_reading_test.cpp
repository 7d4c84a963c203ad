// Keys as the user types them in visual mode: Backspace on the ":" line, maps that loop, and
// Escape followed at once by other keys, on both output paths and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <unistd.h>

namespace {

using e2e::withCrLf;

constexpr int Bottom = 24;

class KeyReading : public e2e::VisualFixture {
  protected:
    KeyReading() : VisualFixture("tamzo-keys") {}
};

// Backspace erases on the ":" line; what is left is the command that runs.
TEST_P(KeyReading, BackspaceOnTheColonLineErases) {
    start("one\ntwo\nthree\n");
    type(":2dxyz");
    EXPECT_EQ(session->row(Bottom), ":2dxyz");
    type("\b\b\b");
    EXPECT_EQ(session->row(Bottom), ":2d") << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 3);
    type("\x16\x01\b"); // a control character's caret goes as well
    EXPECT_EQ(session->row(Bottom), ":2d") << session->screenText();
    type("\r");
    EXPECT_EQ(session->row(1), "three") << session->screenText();
    EXPECT_EQ(quit(), withCrLf("one\nthree\n"));
}

struct LoopCase {
    const char* name;
    const char* maps; // the map commands, typed
    const char* key;  // the key that starts the loop
};

class MapLoopCases : public ::testing::TestWithParam<std::tuple<e2e::Setup, LoopCase>> {
  protected:
    e2e::TempFolder folder{"tamzo-maploop"};
};

// A looping map runs nothing: the bell, "Map loop" on the bottom row, and the next key is a
// command of its own.
TEST_P(MapLoopCases, StopsWithTheMessageAndRunsNothing) {
    const LoopCase& c = std::get<1>(GetParam());
    e2e::writeFile(folder.path + "/text.txt", withCrLf("abc\nsecond\n"));
    e2e::Session s(e2e::optionsFor(std::get<0>(GetParam()), folder.path, "text.txt"));
    ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
    s.settle();
    s.type(c.maps);
    s.settle();
    int bells = s.bells();
    s.type(c.key);
    ASSERT_TRUE(s.waitForText("Map loop")) << s.screenText();
    s.settle();
    EXPECT_NE(s.row(Bottom).find("Map loop"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_EQ(s.row(0), "abc") << s.screenText();
    EXPECT_EQ(s.row(1), "second");
    // Still in command mode, the cursor where it was: "l" moves, "D" deletes to the end.
    s.type("lD");
    s.settle();
    EXPECT_EQ(s.row(0), "a") << s.screenText();
    s.type(":wq\r");
    EXPECT_EQ(s.waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("a\nsecond\n"));
}

const LoopCase loopCases[] = {
    {"maps_to_itself_and_more", ":map x xx\r", "x"},
    {"maps_to_itself", ":map q q\r", "q"},
    {"two_maps_lead_to_each_other", ":map a b\r:map b a\r", "a"},
};

INSTANTIATE_TEST_SUITE_P(Loops, MapLoopCases,
                         ::testing::Combine(::testing::ValuesIn(e2e::allSetups),
                                            ::testing::ValuesIn(loopCases)),
                         e2e::SetupAndCaseName());

// Escape then "O" opens a line above, however fast the keys come: pasted in one piece, or
// typed a few milliseconds apart.
TEST_P(KeyReading, EscapeThenOIsNoKeySequence) {
    const std::string keys = "Oedit 1\x1bOedit 2\x1b";
    for (bool paste : {true, false}) {
        start("first\n");
        if (paste) {
            session->sendRaw(keys);
        } else {
            for (char k : keys) {
                session->sendRaw(std::string(1, k));
                usleep(3000);
            }
        }
        session->settle();
        EXPECT_EQ(session->row(0), "edit 2")
            << (paste ? "pasted\n" : "typed\n") << session->screenText();
        EXPECT_EQ(session->row(1), "edit 1");
        EXPECT_EQ(session->row(2), "first");
        EXPECT_EQ(quit(), withCrLf("edit 2\nedit 1\nfirst\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, KeyReading, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
