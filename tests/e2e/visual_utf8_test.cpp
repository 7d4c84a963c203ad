// UTF-8 text with the utf8 option on (the start-up value on a UTF-8 terminal): characters
// shown whole, wide ones in two columns and never split, invalid bytes as a placeholder, the
// cursor on whole characters, and typing, undo and "." on whole characters.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Setup;

class Utf8 : public e2e::VisualFixture {
  protected:
    Utf8() : VisualFixture("tamzo-utf8") {}
    // The file as written, CR LF turned back into LF.
    std::string saved() {
        std::string out;
        for (char c : quit())
            if (c != '\r') out += c;
        return out;
    }
    std::string cellText(int row, int column) { return session->cell(row, column).text; }
};

// 日 and 本 are wide; "e" + U+0301 is one character drawn in one cell; 0xFF is no character.
const std::string Mixed = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81x \xFF!\n";

TEST_P(Utf8, CharactersAreShownWholeAndInvalidBytesAsAPlaceholder) {
    start(Mixed);
    EXPECT_EQ(session->row(0), "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81x ?!")
        << session->screenText();
    EXPECT_EQ(cellText(0, 5), "\xE6\x97\xA5");
    EXPECT_EQ(cellText(0, 7), "\xE6\x9C\xAC");
    EXPECT_EQ(cellText(0, 10), "e\xCC\x81");
    EXPECT_EQ(cellText(0, 11), "x");
    // The placeholder does not look like the text's own "?".
    e2e::CellInfo mark = session->cell(0, 13), plain = session->cell(0, 14);
    EXPECT_EQ(mark.text, "?");
    EXPECT_TRUE(mark.foreground != plain.foreground || mark.background != plain.background ||
                mark.reverse != plain.reverse || mark.bold != plain.bold);
    // Nothing changed on disk: the invalid byte is kept.
    EXPECT_EQ(saved(), Mixed);
}

TEST_P(Utf8, TheCursorStandsOnWholeCharacters) {
    start(Mixed);
    struct {
        const char* keys;
        int column;
    } steps[] = {
        {"lll", 3},  // on é
        {"l", 4},    // past é: the space
        {"l", 5},    // 日
        {"l", 7},    // 本, two columns on
        {"h", 5},    // back to 日
        {"$", 14},   // "!"
        {"h", 13},   // the placeholder
        {"0fx", 11}, // f finds x past e and its mark
        {"Fe", 10},  // back onto e
        {"7|", 5},   // screen column 7 is the right half of 日
        {"0w", 5},   // é is a letter: "café" is one word, 日本 the next
        {"w", 10},   // e with its mark begins a word
        {"w", 13},   // the invalid byte and "!" are one word of punctuation
    };
    for (auto& s : steps) {
        type(s.keys);
        EXPECT_EQ(session->cursorColumn(), s.column) << s.keys << "\n" << session->screenText();
    }
}

TEST_P(Utf8, AWideCharacterAtTheRightEdgeIsNeverSplit) {
    // 79 columns of text, then 日 which needs columns 79 and 80 of an 80-column screen.
    std::string line = std::string(79, 'a') + "\xE6\x97\xA5" + "b\n";
    start(line);
    EXPECT_EQ(session->row(0), std::string(79, 'a')) << session->screenText();
    // Moving onto it scrolls sideways so that it is shown whole.
    type("$h");
    int c = session->cursorColumn();
    EXPECT_EQ(cellText(0, c), "\xE6\x97\xA5") << session->screenText();
    EXPECT_EQ(cellText(0, c + 2), "b");
    EXPECT_LT(c + 1, 80);
}

TEST_P(Utf8, SidewaysScrollingCountsScreenColumns) {
    // Forty wide characters: eighty columns, one too many for the screen with "!" after them.
    std::string wide;
    for (int i = 0; i < 40; i++) wide += "\xE6\x97\xA5";
    start(wide + "!\n");
    type("$");
    int c = session->cursorColumn();
    EXPECT_EQ(cellText(0, c), "!") << session->screenText();
    // Every character left of the cursor is whole: a wide one on each even column.
    for (int x = c - 2; x >= 0 && x >= c - 20; x -= 2)
        EXPECT_EQ(cellText(0, x), "\xE6\x97\xA5") << x << "\n" << session->screenText();
    type("0");
    EXPECT_EQ(session->cursorColumn(), 0);
    EXPECT_EQ(cellText(0, 0), "\xE6\x97\xA5");
}

INSTANTIATE_TEST_SUITE_P(Paths, Utf8, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
