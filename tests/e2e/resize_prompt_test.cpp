// The terminal resized while the editor waits on its bottom row: a ":" or "/" line being typed,
// or a prompt. The text window is painted for the new size around the cursor's line, and the
// bottom row shows the prompt with what was typed, the cursor after it; the line then runs as
// typed.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

std::string rows(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "row " + std::to_string(i) + "\n";
    return text;
}

class Resize : public e2e::VisualFixture {
  protected:
    Resize() : VisualFixture("tamzo-resize") {}
    // The screen at a height: rows 0 to height-2 show the lines from first on, the bottom row
    // the typed line with the cursor after it.
    void expectScreen(int height, int first, const std::string& bottom) {
        for (int r = 0; r < height - 1; r++)
            EXPECT_EQ(session->row(r), "row " + std::to_string(first + r)) << "row " << r << "\n"
                                                                           << session->screenText();
        EXPECT_EQ(session->row(height - 1), bottom) << session->screenText();
        EXPECT_EQ(session->cursorRow(), height - 1);
        EXPECT_EQ(session->cursorColumn(), static_cast<int>(bottom.size()));
    }
};

TEST_P(Resize, ShrinkingAndGrowingWithAColonLineOpen) {
    start(rows(40));
    type("3G:s/row/ROW");
    session->resize(15, 80);
    session->settle();
    expectScreen(15, 1, ":s/row/ROW");
    session->resize(30, 80);
    session->settle();
    expectScreen(30, 1, ":s/row/ROW");
    type("\r");
    EXPECT_EQ(session->row(2), "ROW 3");
    type(":q!\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Resize, ASearchLineFarDownTheText) {
    start(rows(60));
    type("40G/row 5");
    session->resize(15, 80);
    session->settle();
    // Line 40 stays on the screen.
    bool shown = false;
    for (int r = 0; r < 14; r++) shown = shown || session->row(r) == "row 40";
    EXPECT_TRUE(shown) << session->screenText();
    EXPECT_EQ(session->row(14), "/row 5");
    EXPECT_EQ(session->cursorRow(), 14);
    EXPECT_EQ(session->cursorColumn(), 6);
    session->resize(25, 80);
    session->settle();
    EXPECT_EQ(session->row(24), "/row 5");
    type("0\r");
    type(":.=\r");
    EXPECT_NE(session->row(24).find("50"), std::string::npos) << session->screenText();
}

TEST_P(Resize, MoreWaitsOnTheNewBottomRow) {
    start(rows(40));
    // Four messages in a row: the first waits with "[More...]".
    type(":version\r");
    ASSERT_TRUE(session->waitForText("[More...]")) << session->screenText();
    session->resize(18, 80);
    session->settle();
    for (int r = 0; r < 17; r++)
        EXPECT_EQ(session->row(r), "row " + std::to_string(r + 1)) << session->screenText();
    EXPECT_NE(session->row(17).find("TAMZO"), std::string::npos) << session->screenText();
    EXPECT_NE(session->row(17).find("[More...]"), std::string::npos) << session->screenText();
    type(" ");
    EXPECT_NE(session->row(17).find("Ported"), std::string::npos) << session->screenText();
}

TEST_P(Resize, ThePromptBelowExOutputStaysWithIt) {
    constexpr char Prompt[] = "[Hit <RETURN> to continue]";
    start(rows(40));
    type(":set all\r");
    ASSERT_TRUE(session->waitForText(Prompt)) << session->screenText();
    // The output keeps its rows (the last ones when the screen shrinks), the prompt under it
    // with the cursor after it.
    for (int height : {15, 30}) {
        session->resize(height, 80);
        session->settle();
        int r = session->cursorRow();
        EXPECT_EQ(session->row(r), Prompt) << height << "\n" << session->screenText();
        EXPECT_EQ(session->cursorColumn(), static_cast<int>(sizeof Prompt - 1));
        EXPECT_FALSE(session->row(r - 1).empty()) << session->screenText();
        EXPECT_NE(session->screenText().find("tabstop=8"), std::string::npos);
    }
    type("\r");
    for (int r = 0; r < 29; r++)
        EXPECT_EQ(session->row(r), "row " + std::to_string(r + 1)) << session->screenText();
}

INSTANTIATE_TEST_SUITE_P(Setups, Resize, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
