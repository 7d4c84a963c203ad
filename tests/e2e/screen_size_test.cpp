// The editor's screen size against the terminal's: a screen shorter than the terminal scrolls
// only its own rows, a terminal too small is refused and one too wide is used 255 columns wide,
// on both output paths and in both configurations.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using e2e::Session;
using e2e::withCrLf;

constexpr int TerminalRows = 25;
constexpr int Lines = 10; // the editor's height: rows 0-8 text, row 9 the status row

std::string numberedLines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

struct ShortWay {
    const char* name;
    bool environment; // LINES=10 at start-up, else ":set lines=10" typed
};

const ShortWay shortWays[] = {{"LINES", true}, {"set_lines", false}};

class ShortScreen : public ::testing::TestWithParam<std::tuple<e2e::Setup, ShortWay>> {
  protected:
    void SetUp() override {
        e2e::writeFile(folder.path + "/text.txt", withCrLf(numberedLines(40)));
        e2e::SessionOptions o = e2e::optionsFor(std::get<0>(GetParam()), folder.path, "text.txt");
        o.rows = TerminalRows;
        if (std::get<1>(GetParam()).environment) o.environment["LINES"] = "10";
        session = e2e::startEditor(o, "text.txt");
        if (!std::get<1>(GetParam()).environment) type(":set lines=10\r");
    }
    void type(const std::string& keys) { e2e::typeAndSettle(*session, keys); }
    // The text rows show consecutive lines of the text (as the model holds it), the cursor's
    // row shows the line it is on, and nothing lies on the status row or below the screen.
    void expectScreen(const std::vector<std::string>& text, int cursorLine) {
        std::string first = session->row(0);
        auto at = std::find(text.begin(), text.end(), first);
        ASSERT_NE(at, text.end()) << session->screenText();
        size_t top = static_cast<size_t>(at - text.begin());
        for (int r = 0; r < Lines - 1; ++r) {
            std::string want = top + r < text.size() ? text[top + r] : "~";
            EXPECT_EQ(session->row(r), want) << "row " << r << "\n" << session->screenText();
        }
        EXPECT_NE(session->row(Lines - 1).rfind("line ", 0), 0u) << session->screenText();
        for (int r = Lines; r < TerminalRows; ++r)
            EXPECT_EQ(session->row(r), "") << "row " << r << "\n" << session->screenText();
        EXPECT_EQ(session->cursorRow(), static_cast<int>(cursorLine - 1 - top))
            << session->screenText();
    }

    e2e::TempFolder folder{"tamzo-short"};
    std::unique_ptr<Session> session;
};

TEST_P(ShortScreen, MovingAndEditingScrollOnlyTheEditorsRows) {
    std::vector<std::string> text;
    for (int i = 1; i <= 40; ++i) text.push_back("line " + std::to_string(i));
    expectScreen(text, 1);
    // A few lines past the bottom: the window scrolls by rows.
    type("12j");
    expectScreen(text, 13);
    // Back above the top: rows open at the top.
    type("5k");
    expectScreen(text, 8);
    // Lines deleted and inserted inside the window move rows.
    type("2dd");
    text.erase(text.begin() + 7, text.begin() + 9);
    expectScreen(text, 8);
    type("Onew above\x1b");
    text.insert(text.begin() + 7, "new above");
    expectScreen(text, 8);
    type("jjonew below\x1b");
    text.insert(text.begin() + 10, "new below");
    expectScreen(text, 11);
    // An edit lands on the line the cursor is shown on (Escape left it on the last "w").
    type("x");
    text[10] = "new belo";
    expectScreen(text, 11);
    type("Gx");
    text.back() = "ine 40";
    expectScreen(text, static_cast<int>(text.size()));
    session->type(":wq\r");
    EXPECT_EQ(session->waitExit().code, 0);
    std::string written;
    for (const std::string& line : text) written += line + "\n";
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf(written));
}

// What a program wrote over the terminal is gone from below the screen after the repaint,
// and after control-L.
TEST_P(ShortScreen, RepaintBlanksTheRowsBelowTheScreen) {
    std::vector<std::string> text;
    for (int i = 1; i <= 40; ++i) text.push_back("line " + std::to_string(i));
    type(":!seq 1 30\r");
    ASSERT_TRUE(session->waitForText("[Press <RETURN> to continue]")) << session->screenText();
    type("\r");
    expectScreen(text, 1);
    type("\x0c");
    expectScreen(text, 1);
    type("jj:p\r");
    ASSERT_TRUE(session->waitForText("[Hit <RETURN> to continue]")) << session->screenText();
    EXPECT_EQ(session->row(Lines - 1), "[Hit <RETURN> to continue]") << session->screenText();
    EXPECT_EQ(session->row(Lines - 2), "line 3") << session->screenText();
    for (int r = Lines; r < TerminalRows; ++r)
        EXPECT_EQ(session->row(r), "") << "row " << r << "\n" << session->screenText();
    type("\r");
    expectScreen(text, 3);
    session->type(":q\r");
    EXPECT_EQ(session->waitExit().code, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ShortScreen,
                         ::testing::Combine(::testing::ValuesIn(e2e::allSetups),
                                            ::testing::ValuesIn(shortWays)),
                         e2e::SetupAndCaseName());

struct SizeCase {
    const char* name;
    int rows;
    int columns;
    bool tooSmall;
};

const SizeCase sizeCases[] = {
    {"columns_29", 25, 29, true},  {"columns_12", 25, 12, true}, {"one_row", 1, 80, true},
    {"columns_30", 25, 30, false}, {"two_rows", 2, 80, false},
};

class WindowSize : public ::testing::TestWithParam<std::tuple<e2e::Setup, SizeCase>> {};

TEST_P(WindowSize, TooSmallIsRefusedAtStartUp) {
    const e2e::Setup& setup = std::get<0>(GetParam());
    const SizeCase& c = std::get<1>(GetParam());
    e2e::TempFolder folder{"tamzo-size"};
    e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha\n"));
    e2e::SessionOptions o = e2e::optionsFor(setup, folder.path, "text.txt");
    o.rows = c.rows;
    o.columns = c.columns;
    Session s(o);
    if (c.tooSmall) {
        e2e::ExitStatus st = s.waitExit();
        ASSERT_TRUE(st.exited);
        EXPECT_EQ(st.code, 2);
        EXPECT_NE(s.output().find("Screen too small"), std::string::npos) << s.output();
        EXPECT_TRUE(s.modesRestored());
        EXPECT_FALSE(s.alternateScreen());
    } else {
        s.settle();
        EXPECT_EQ(s.row(0), "alpha") << s.screenText();
        s.type(":q\r");
        e2e::ExitStatus st = s.waitExit();
        ASSERT_TRUE(st.exited) << s.screenText();
        EXPECT_EQ(st.code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSize,
                         ::testing::Combine(::testing::ValuesIn(e2e::allSetups),
                                            ::testing::ValuesIn(sizeCases)),
                         e2e::SetupAndCaseName());

class WideWindow : public ::testing::TestWithParam<e2e::Setup> {};

// 300 columns: the editor uses 255 of them, also after a set, and the rest stays blank.
TEST_P(WideWindow, UsesAtMost255Columns) {
    e2e::TempFolder folder{"tamzo-wide"};
    std::string digits;
    while (digits.size() < 300) digits += "0123456789";
    e2e::writeFile(folder.path + "/text.txt", withCrLf(digits + "\nshort\n"));
    e2e::SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "text.txt");
    o.columns = 300;
    Session s(o);
    ASSERT_TRUE(s.waitForText("text.txt")) << s.screenText();
    s.settle();
    auto expectRows = [&] {
        EXPECT_EQ(s.row(0), digits.substr(0, 255)) << s.screenText();
        EXPECT_EQ(s.row(1), "short");
        EXPECT_EQ(s.row(2), "~");
    };
    expectRows();
    s.type(":set ai\r");
    s.settle();
    expectRows();
    // The cursor reaches the last used column, and the text scrolls sideways there.
    s.type("255|");
    s.settle();
    EXPECT_EQ(s.cursorColumn(), 254);
    EXPECT_EQ(s.row(0), digits.substr(0, 255));
    s.type(":q\r");
    EXPECT_EQ(s.waitExit().code, 0);
}

// A resize to a window too small to use does not end the editor: it goes on at the old size
// until the window is large enough again, and is then painted for it.
class SmallResize : public ::testing::TestWithParam<e2e::Setup> {};

TEST_P(SmallResize, WaitsForALargerWindow) {
    e2e::TempFolder folder{"tamzo-shrink"};
    e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha\nbeta\n"));
    auto s = e2e::startEditor(e2e::optionsFor(GetParam(), folder.path, "text.txt"), "text.txt");
    s->resize(25, 20);
    s->settle();
    e2e::typeAndSettle(*s, "jx");
    s->resize(30, 90);
    s->settle();
    EXPECT_EQ(s->row(0), "alpha") << s->screenText();
    EXPECT_EQ(s->row(1), "eta") << s->screenText();
    EXPECT_EQ(s->row(28), "~");
    s->type(":wq\r");
    EXPECT_EQ(s->waitExit().code, 0);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("alpha\neta\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, WideWindow, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Setups, SmallResize, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
