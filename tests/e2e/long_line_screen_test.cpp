// A line of 10 MB on the screen, end to end: "$" shows the end of the line with the cursor on
// its last character, a character typed there shows where it was typed, and "0" brings back
// the start of the line and of the others.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LongLine : public e2e::VisualFixture {
  protected:
    LongLine() : VisualFixture("tamzo-longline") {}
    // Types the keys and waits, as long as a slow build needs, for the text to show.
    void typeUntil(const std::string& keys, const std::string& text) {
        session->type(keys);
        EXPECT_TRUE(session->waitForText(text, 120000)) << session->screenText();
        session->settle();
    }
    // The column of the first cell on the row that shows the text, -1 when none does.
    int columnOf(int row, const std::string& text) {
        for (int c = 0; c < 80; c++)
            if (session->cell(row, c).text == text) return c;
        return -1;
    }
};

// 10 MB of words, then characters of more than one byte (one of them wide) near the end.
const std::string Tail = "caf\xC3\xA9 \xE6\x97\xA5 END";

std::string longLine() {
    std::string line;
    line.reserve(10'000'100);
    while (line.size() < 10'000'000) line += "abcdefghi ";
    return line + Tail;
}

TEST_P(LongLine, TheEndOfTheLineShowsAndTakesATypedCharacter) {
    const std::string line = longLine();
    start(line + "\nsecond line\n");
    typeUntil("$", "END");
    // The row shows the end of the line, the cursor on its last character; the window is
    // scrolled sideways as a whole, so the short line below shows nothing there.
    std::string row = session->row(0);
    ASSERT_GE(row.size(), Tail.size()) << session->screenText();
    EXPECT_EQ(line.substr(line.size() - row.size()), row) << session->screenText();
    EXPECT_EQ(session->cursorRow(), 0);
    EXPECT_EQ(session->cursorColumn(), columnOf(0, "D"));
    EXPECT_EQ(session->cell(0, columnOf(0, "\xE6\x97\xA5")).text, "\xE6\x97\xA5");
    EXPECT_EQ(session->row(1), "");

    // A character typed before the last one shows there, the cursor after it.
    typeUntil("iZ", "ENZD");
    row = session->row(0);
    const std::string typed = line.substr(0, line.size() - 1) + "ZD";
    ASSERT_GE(row.size(), Tail.size() + 1) << session->screenText();
    EXPECT_EQ(typed.substr(typed.size() - row.size()), row) << session->screenText();
    EXPECT_EQ(session->cursorColumn(), columnOf(0, "D"));
    EXPECT_EQ(session->cursorColumn(), columnOf(0, "Z") + 1);
    EXPECT_EQ(session->cell(0, columnOf(0, "\xC3\xA9")).text, "\xC3\xA9");
    type("\x1b");

    // Back to the start of the line: the rows from column 0 again.
    typeUntil("0", "second line");
    EXPECT_EQ(session->row(0) + " ", line.substr(0, 80));
    EXPECT_EQ(session->cursorColumn(), 0);
    EXPECT_EQ(session->row(1), "second line");
}

INSTANTIATE_TEST_SUITE_P(Paths, LongLine, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
