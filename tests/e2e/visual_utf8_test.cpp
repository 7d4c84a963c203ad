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

TEST_P(Utf8, ListNumberAndTheRulerCountScreenColumns) {
    start(Mixed);
    type(":set list nu ruler\r$");
    // "     1 |" and then the text: "!" on screen column 8 + 14.
    EXPECT_EQ(session->row(0), "     1 |caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81x ?!$")
        << session->screenText();
    EXPECT_EQ(session->cursorColumn(), 8 + 14);
    EXPECT_NE(session->row(24).find("1,15"), std::string::npos) << session->row(24);
}

TEST_P(Utf8, TypingSendsOnlyWhatChanged) {
    // Thirty wide characters: a repaint of the line would send at least their 90 bytes.
    std::string wide;
    for (int i = 0; i < 30; i++) wide += "\xE6\x97\xA5";
    start(wide + "\n");
    type("A");
    size_t before = session->outputSize();
    type("\xC3\xA9");
    size_t sent = session->outputSize() - before;
    EXPECT_EQ(session->row(0), wide + "\xC3\xA9");
    EXPECT_LT(sent, 40u) << session->output().substr(before);
}

TEST_P(Utf8, CharactersAcrossABlockEdgeGoInWhole) {
    // 4095 bytes: the first two-byte character typed at the end stands across the edge of the
    // store's 4096-byte block, the next one after it. Both go in whole, and "x" then takes the
    // last of them whole.
    start(std::string(4095, 'a') + "\n");
    type("A\xC3\xA9\xC3\xA9\xC3\xA9\x1b");
    type("x");
    EXPECT_EQ(saved(), std::string(4095, 'a') + "\xC3\xA9\xC3\xA9\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, Utf8, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Messages, ALongMessageIsCutBetweenCharacters) {
    // The name alone is 60 columns: the message is cut to the 40-column screen, never inside
    // a character.
    std::string name;
    for (int i = 0; i < 30; i++) name += "\xE6\x97\xA5";
    e2e::TempFolder folder("tamzo-utf8m");
    e2e::writeFile(folder.path + "/" + name, "x\r\n");
    e2e::SessionOptions o = e2e::optionsFor(e2e::allSetups[0], folder.path, name);
    o.columns = 40;
    e2e::Session session(o);
    ASSERT_TRUE(session.waitForText("\xE6\x97\xA5\xE6\x97\xA5")) << session.screenText();
    session.settle();
    std::string bottom = session.row(24);
    EXPECT_EQ(bottom.find('?'), std::string::npos) << bottom;
    size_t wide = 0;
    for (size_t at = bottom.find("\xE6\x97\xA5"); at != std::string::npos;
         at = bottom.find("\xE6\x97\xA5", at + 3))
        wide++;
    EXPECT_GE(wide, 17u) << bottom;
    session.type(":q\r");
    session.waitExit();
}

struct EditCase {
    const char* name;
    const char* text;
    const char* keys;
    const char* expected;
};

// What lands in the file does not depend on the output path: the console is enough.
class Utf8Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Utf8Editing, ActsOnWholeCharacters) {
    const EditCase& c = GetParam();
    e2e::TempFolder folder("tamzo-utf8e");
    e2e::writeFile(folder.path + "/text.txt", e2e::withCrLf(c.text));
    e2e::SessionOptions o = e2e::optionsFor(e2e::allSetups[0], folder.path, "text.txt");
    e2e::Session session(o);
    ASSERT_TRUE(session.waitForText("text.txt")) << session.screenText();
    session.settle();
    session.type(c.keys);
    session.settle();
    session.type("ZZ");
    session.waitExit();
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), e2e::withCrLf(c.expected))
        << c.keys << "\n"
        << session.screenText();
}

const EditCase editCases[] = {
    {"x_takes_the_whole_character", "caf\xC3\xA9\n", "$x", "caf\n"},
    {"X_takes_the_whole_character", "caf\xC3\xA9\n", "$X", "ca\xC3\xA9\n"},
    {"x_on_a_wide_character", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", "lx",
     "\xE6\x97\xA5\xE8\xAA\x9E\n"},
    {"x_with_a_count",
     "a\xC3\xA9\xE6\x97\xA5"
     "b\n",
     "3x", "b\n"},
    {"x_takes_a_combining_mark_with_its_base", "e\xCC\x81z\n", "x", "z\n"},
    {"r_with_a_multibyte_character", "caf\xC3\xA9\n", "$r\xE6\x97\xA5", "caf\xE6\x97\xA5\n"},
    {"r_over_a_multibyte_character_with_ascii",
     "\xE6\x97\xA5\xE6\x97\xA5"
     "a\n",
     "2rx", "xxa\n"},
    {"tilde_changes_the_case_of_any_letter",
     "\xC3\xA9"
     "a\xD0\x96\n",
     "~~~",
     "\xC3\x89"
     "A\xD0\xB6\n"},
    {"typing_a_character_without_a_code_page_437_byte", "x\n", "i\xE6\x97\xA5\xE2\x82\xAC\x1b",
     "\xE6\x97\xA5\xE2\x82\xAC"
     "x\n"},
    {"typing_e_acute_stays_utf8", "x\n", "a\xC3\xA9\x1b", "x\xC3\xA9\n"},
    {"backspace_removes_a_whole_character", "x\n", "A\xE6\x97\xA5\xE6\x9C\xAC\b\x1b",
     "x\xE6\x97\xA5\n"},
    {"control_w_removes_a_word_of_any_script", "x\n", "A \xE6\x97\xA5\xE6\x9C\xAC\x17\x1b", "x \n"},
    {"control_v_takes_a_whole_character", "x\n", "i\x16\xC3\xA9\x1b", "\xC3\xA9x\n"},
    {"undo_puts_the_character_back", "caf\xC3\xA9\n", "$xu", "caf\xC3\xA9\n"},
    {"undo_takes_typed_characters_back", "x\n", "i\xE6\x97\xA5\xE6\x9C\xAC\x1bu", "x\n"},
    {"r_with_a_count_past_the_end_changes_nothing", "a\xC3\xA9\n", "3r\xE6\x97\xA5", "a\xC3\xA9\n"},
    {"dot_repeats_on_whole_characters",
     "\xC3\xA9"
     "a\xE6\x97\xA5"
     "b\n",
     "x..", "b\n"},
    {"dot_repeats_typed_text", "\n", "i\xC3\xA9\x1b.", "\xC3\xA9\xC3\xA9\n"},
    {"dw_over_a_word_with_letters_of_any_script", "caf\xC3\xA9 \xE6\x97\xA5\n", "dw",
     "\xE6\x97\xA5\n"},
    {"cw_on_a_wide_word", "\xE6\x97\xA5\xE6\x9C\xAC a\n", "cwxyz\x1b", "xyz a\n"},
    {"R_types_over_whole_characters", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", "Rab\x1b",
     "ab\xE8\xAA\x9E\n"},
    {"dot_repeats_R_over_as_many_characters", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\n",
     "R\xC3\xA9\x1bl.", "\xC3\xA9\xC3\xA9\xE8\xAA\x9E\xE6\x97\xA5\n"},
    {"s_replaces_a_whole_character",
     "\xC3\xA9"
     "a\n",
     "sX\x1b", "Xa\n"},
    {"dt_stops_before_a_multibyte_character",
     "ab\xE6\x97\xA5"
     "c\n",
     "dt\xE6\x97\xA5",
     "\xE6\x97\xA5"
     "c\n"},
    {"f_and_semicolon_find_a_multibyte_character",
     "\xC3\xA9"
     "a\xC3\xA9"
     "b\xC3\xA9\n",
     "f\xC3\xA9;x",
     "\xC3\xA9"
     "a\xC3\xA9"
     "b\n"},
    {"j_keeps_the_screen_column", "\xE6\x97\xA5\xE6\x9C\xAC\nabcd\n", "jlllkx",
     "\xE6\x97\xA5\n"
     "abcd\n"},
    {"control_a_searches_the_whole_word_under_the_cursor",
     "\xE6\x97\xA5\xE6\x9C\xAC x \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE6\x97\xA5\xE6\x9C\xAC\n",
     "\x01x", "\xE6\x97\xA5\xE6\x9C\xAC x \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE6\x9C\xAC\n"},
    {"a_map_of_a_multibyte_key", "ab\n", ":map \xC3\xA9 x\r\xC3\xA9", "b\n"},
    {"an_abbreviation_that_expands_to_utf8", "\n", ":ab ok \xE6\x97\xA5\xE6\x9C\xAC\riok \x1b",
     "\xE6\x97\xA5\xE6\x9C\xAC \n"},
    {"a_search_for_a_multibyte_character", "a\nb\xC3\xA9\n", "/\xC3\xA9\rx", "a\nb\n"},
    {"a_selection_ends_on_a_whole_character", "\xC3\xA9\xE6\x97\xA5x\n", "vld", "x\n"},
    {"a_digraph_is_its_unicode_character", "\n", ":set digraph\ria\b`\x1b", "\xC3\xA0\n"},
};

INSTANTIATE_TEST_SUITE_P(Keys, Utf8Editing, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
