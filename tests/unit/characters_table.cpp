// Character steps over text: where each character starts and ends and how wide it is, with
// utf8 on and off, over ASCII, multibyte, wide, combining, invalid and truncated sequences.
#include "host/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using characters::Invalid;

// The table rules: starts has one entry more than codes, since it ends with the length of the
// text, and codes names only the first code point of a character. The text is read as a
// NUL-terminated string, so a case cannot hold a NUL byte.
struct StepCase {
    const char* name;
    const char* text;
    std::vector<int> starts;     // every character start with utf8 on, then the end
    std::vector<char32_t> codes; // the first code point of each character
};

// Bytes: é = C3 A9, € = E2 82 AC, 𝄞 = F0 9D 84 9E, 日 = E6 97 A5, combining acute = CC 81.
const StepCase stepCases[] = {
    {"ascii", "abc", {0, 1, 2, 3}, {'a', 'b', 'c'}},
    {"two byte", "caf\xC3\xA9", {0, 1, 2, 3, 5}, {'c', 'a', 'f', 0xE9}},
    {"three byte",
     "\xE2\x82\xAC"
     "1",
     {0, 3, 4},
     {0x20AC, '1'}},
    {"four byte",
     "a\xF0\x9D\x84\x9E"
     "b",
     {0, 1, 5, 6},
     {'a', 0x1D11E, 'b'}},
    {"wide", "\xE6\x97\xA5\xE6\x97\xA5", {0, 3, 6}, {0x65E5, 0x65E5}},
    {"combining on ascii", "e\xCC\x81x", {0, 3, 4}, {'e', 'x'}},
    {"combining on two byte", "\xC3\xA9\xCC\x81\xCC\x81", {0, 6}, {0xE9}},
    {"mark at the start",
     "\xCC\x81"
     "a",
     {0, 2, 3},
     {0x301, 'a'}},
    {"invalid at the start",
     "\xFF"
     "ab",
     {0, 1, 2, 3},
     {Invalid, 'a', 'b'}},
    {"invalid in the middle",
     "a\x80\x80"
     "b",
     {0, 1, 2, 3, 4},
     {'a', Invalid, Invalid, 'b'}},
    {"truncated at the end", "ab\xE2\x82", {0, 1, 2, 3, 4}, {'a', 'b', Invalid, Invalid}},
    {"truncated in the middle",
     "\xE2\x82"
     "a",
     {0, 1, 2, 3},
     {Invalid, Invalid, 'a'}},
    {"overlong", "\xC0\xAF", {0, 1, 2}, {Invalid, Invalid}},
    {"surrogate", "\xED\xA0\x80", {0, 1, 2, 3}, {Invalid, Invalid, Invalid}},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}, {Invalid, Invalid, Invalid, Invalid}},
    {"mark after invalid", "\xFF\xCC\x81", {0, 1, 3}, {Invalid, 0x301}},
};

// Each row is run as one test, which checks the step functions against the table and so also
// against each other.
class Steps : public ::testing::TestWithParam<StepCase> {};

// The starts are found three ways: forward with next, backward with previous, and from each byte
// with start. For "e\xCC\x81x" all three must give 0 and 3 with the end at 4, because the mark at
// bytes 1 and 2 belongs to the "e".
TEST_P(Steps, NextPreviousAndStartAgree) {
    const StepCase& c = GetParam();
    const int end = static_cast<int>(std::string(c.text).size());
    std::vector<int> starts{0};
    // The loop ends only because next moves forward by at least one byte, even over an invalid
    // one. A next that stood still would hang the test rather than fail it.
    for (int at = 0; at < end;) {
        at = characters::next(c.text, at, true);
        starts.push_back(at);
    }
    EXPECT_EQ(starts, c.starts);
    // At the end next must stay where it is, so that a caller who steps once too often does not
    // run past the NUL.
    EXPECT_EQ(characters::next(c.text, end, true), end) << "the NUL is no character";
    // Back from the end over the same starts.
    std::vector<int> back{end};
    for (int at = end; at > 0;) {
        // The position found goes in at the front, so that back comes out in ascending order and
        // compares directly with the table.
        at = characters::previous(c.text, at, true);
        back.insert(back.begin(), at);
    }
    EXPECT_EQ(back, c.starts);
    // Every byte inside a character belongs to the character's start.
    for (size_t k = 0; k + 1 < c.starts.size(); k++) {
        // In "combining on two byte" the bytes 0 to 5 must all give 0: the continuation byte of
        // the letter as well as both bytes of each mark.
        for (int b = c.starts[k]; b < c.starts[k + 1]; b++)
            EXPECT_EQ(characters::start(c.text, b, true), c.starts[k]) << "byte " << b;
        int n;
        // Only the first code point is compared: for "e\xCC\x81x" decode at 0 gives 'e', and the
        // mark is not looked at here. The length left in n is checked in EncodeRoundTrips.
        EXPECT_EQ(uint32_t(characters::decode(c.text, c.starts[k], true, &n)), uint32_t(c.codes[k]))
            << k;
    }
    // With utf8 off every byte is a character.
    for (int b = 0; b < end; b++) {
        // Continuation bytes get no special treatment here: the € in "three byte" counts as three
        // characters of one byte each.
        EXPECT_EQ(characters::next(c.text, b, false), b + 1);
        EXPECT_EQ(characters::start(c.text, b, false), b);
        EXPECT_EQ(characters::previous(c.text, b + 1, false), b);
        EXPECT_EQ(characters::sequenceLength(c.text, b, false), 1);
    }
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so "beyond
// U+10FFFF" becomes "beyond_U_10FFFF". Names must also stay unique, so two rows may not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, Steps, ::testing::ValuesIn(stepCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Width 0 marks a character that shares the cell before it, 2 one that fills two cells, and -1 one
// without a width, such as the control code 0x85 or an invalid byte.
TEST(Characters, Widths) {
    struct {
        char32_t code;
        int width;
    } cases[] = {{'a', 1},   {0xE9, 1},     {0x65E5, 2}, {0xFF21, 2}, {0x1F600, 2},
                 {0x301, 0}, {Invalid, -1}, {0x20AC, 1}, {0x85, -1}};
    for (auto& c : cases)
        EXPECT_EQ(characters::width(c.code), c.width) << std::hex << uint32_t(c.code);
    EXPECT_TRUE(characters::isCombining(0x301));
    EXPECT_FALSE(characters::isCombining(0x65E5));
    // Zero is the NUL that ends a text; taken for a mark, it would be joined to the last
    // character.
    EXPECT_FALSE(characters::isCombining(0));
}

// Letters and digits outside ASCII count as word characters, while signs and punctuation do not,
// whatever their width: 日 and 。 both lie outside ASCII, yet only the first is one.
TEST(Characters, WordCharactersAndCase) {
    for (char32_t c : {U'a', U'Z', U'5', U'_', U'é', U'日', U'Ж', U'٣'})
        EXPECT_TRUE(characters::isWordCharacter(c)) << std::hex << uint32_t(c);
    for (char32_t c : {U' ', U'-', U'€', U'。', Invalid})
        EXPECT_FALSE(characters::isWordCharacter(c)) << std::hex << uint32_t(c);
    EXPECT_EQ(uint32_t(characters::toUpper(U'é')), uint32_t(U'É'));
    EXPECT_EQ(uint32_t(characters::toLower(U'Ж')), uint32_t(U'ж'));
    // A character without case comes back unchanged, so callers need not test for a letter first.
    EXPECT_EQ(uint32_t(characters::toUpper(U'日')), uint32_t(U'日'));
    EXPECT_TRUE(characters::isUpper(U'É'));
    // ß is lower case although Unicode gives it no upper-case form of a single character.
    EXPECT_TRUE(characters::isLower(U'ß'));
}

TEST(Characters, EncodeRoundTrips) {
    for (char32_t c : {U'a', U'é', U'€', U'日', U'𝄞'}) {
        // Four bytes are the longest UTF-8 sequence; the fifth stays zero and ends the text for
        // decode.
        char buf[5] = {};
        int n = characters::encode(c, buf);
        int len;
        EXPECT_EQ(uint32_t(characters::decode(buf, 0, true, &len)), uint32_t(c));
        // Both sides must agree on the length as well, from 1 for 'a' to 4 for 𝄞.
        EXPECT_EQ(len, n);
    }
}

} // namespace
