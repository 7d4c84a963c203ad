// getKey: the type-ahead buffer, key maps with the keytime wait, remap, abbreviations, and
// the listing and saving of maps.
#include "host/callbacks.h"
#include "host/charclass.h"
#include "screen/keys.h"

#include "screen/redraw.h"

#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace screentest;

namespace {

// Fixture for the key tests. It starts the grid and resets the screen test state before each test.
// Tests count on beginning without maps: DefineReplacesAndRemoves expects exactly one entry after
// its first definitions.
class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
    }
};

// Reads n keys in the context (with the word for abbreviations).
std::string readKeys(int n, int context, const char* word = nullptr, int wordLength = 0) {
    // The same word is passed to each of the n reads; it isn't updated from the keys returned. The
    // cast keeps one byte per key, so tests of wider characters collect ints instead.
    std::string s;
    for (int i = 0; i < n; i++) s += static_cast<char>(getKey(context, word, wordLength));
    return s;
}

std::string pending() {
    // The unread keys are the bytes from next up to, but not including, end. The length is given
    // explicitly, so a zero byte among them would not cut the string short.
    const auto& ta = keys::state.typeAhead;
    return std::string(ta.bytes.data() + ta.next, static_cast<size_t>(ta.end - ta.next));
}

// Four keys come from two chunks. Once the last is taken both indexes return to 0, so the next
// read has the whole buffer to fill.
TEST_F(Keys, KeysComeOutInOrderAndTheBufferEmpties) {
    feed({"abc", "d"});
    EXPECT_EQ(readKeys(4, KeyVisualCommand), "abcd");
    EXPECT_EQ(keys::state.typeAhead.end, 0);
    EXPECT_EQ(keys::state.typeAhead.next, 0);
    // Two reads from the console, both without a timeout.
    EXPECT_EQ(timeoutsAsked, (std::vector<int>{0, 0}));
}

// One row of the expansion table. Maps are defined for visual command, while context is the one
// the keys are read in, so a row can also show a map staying inactive elsewhere.
struct MapCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> maps; // keys, text (visual command)
    bool remap;
    std::vector<std::string> typed; // chunks; "" is a keytime timeout
    int context;
    std::string expected;
};

class KeyMapCases : public Keys, public ::testing::WithParamInterface<MapCase> {};

// Reads exactly as many keys as expected holds, then checks that nothing is left over. Without
// that second check an expansion with surplus keys at its end would pass.
TEST_P(KeyMapCases, Expand) {
    const MapCase& c = GetParam();
    for (const auto& [k, t] : c.maps) defineKeyMap(k.c_str(), t.c_str(), KeyVisualCommand, nullptr);
    options::state.remap = c.remap;
    options::state.keytime.value = 3;
    chunks.assign(c.typed.begin(), c.typed.end());
    EXPECT_EQ(readKeys(static_cast<int>(c.expected.size()), c.context), c.expected);
    EXPECT_EQ(pending(), "");
}

// With "ab" and "abc" both mapped, typing "ab" settles nothing: "c" gives "Y", while a timeout
// gives "X" and the later "d" passes as itself. With remap off, a typed "a" becomes "b" and stops
// there, but a typed "b" still becomes "c", because the option limits the results of maps and not
// the typed keys.
const MapCase mapCases[] = {
    {"OneCandidateRunsAtOnce", {{"#;", ":w\r"}}, true, {"#;"}, KeyVisualCommand, ":w\r"},
    {"NotInAnotherContext", {{"#;", ":w\r"}}, true, {"#;"}, KeyExLine, "#;"},
    {"LongerMapWhenItsKeyArrives",
     {{"ab", "X"}, {"abc", "Y"}},
     true,
     {"ab", "c"},
     KeyVisualCommand,
     "Y"},
    {"ShorterMapAfterTimeout",
     {{"ab", "X"}, {"abc", "Y"}},
     true,
     {"ab", "", "d"},
     KeyVisualCommand,
     "Xd"},
    {"PartialMatchGivesKeysBackAfterTimeout",
     {{"xyz", "Q"}},
     true,
     {"xy", "", "a"},
     KeyVisualCommand,
     "xya"},
    {"UnmatchedKeysPass", {{"ab", "X"}}, true, {"ba"}, KeyVisualCommand, "ba"},
    {"RemapOnMapsTheResult", {{"a", "b"}, {"b", "c"}}, true, {"a"}, KeyVisualCommand, "c"},
    {"RemapOffMapsOnce", {{"a", "b"}, {"b", "c"}}, false, {"a"}, KeyVisualCommand, "b"},
    {"RemapOffStillMapsTypedKeys", {{"a", "b"}, {"b", "c"}}, false, {"b"}, KeyVisualCommand, "c"},
    {"MapInsideLongerInput", {{"#H", "k"}}, true, {"x#Hy"}, KeyVisualCommand, "xky"},
};

INSTANTIATE_TEST_SUITE_P(Maps, KeyMapCases, ::testing::ValuesIn(mapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the loop table: maps that lead back to themselves, and the key that sets them off.
struct LoopCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> maps;
    std::string typed;
};

class MapLoops : public Keys, public ::testing::WithParamInterface<LoopCase> {};

// Kept outside the tests because collectMessage is a plain function and can't capture a local.
// Each test that uses it clears it first.
std::vector<std::string> shownMessages;
void collectMessage(const char* text) {
    shownMessages.push_back(text);
}

// A loop of maps runs none of its keys: the bell, "Map loop", and the next key typed is the
// next key read.
TEST_P(MapLoops, StopWithTheMessageAndDropTheKeys) {
    const LoopCase& c = GetParam();
    for (const auto& [k, t] : c.maps) defineKeyMap(k.c_str(), t.c_str(), KeyVisualCommand, nullptr);
    // Remapping must be on for these loops to form: with it off, "a" to "b" would stop at "b".
    options::state.remap = 1;
    shownMessages.clear();
    host::callbacks.captureMessage = collectMessage;
    // The "z" is a separate chunk, so it is still unread when the loop is detected and its keys
    // are dropped.
    feed({c.typed, "z"});
    int key = getKey(KeyVisualCommand);
    // Detached before the checks, so messages of later tests don't land in this collector.
    host::callbacks.captureMessage = nullptr;
    EXPECT_EQ(key, 'z');
    EXPECT_EQ(shownMessages, (std::vector<std::string>{"Map loop"}));
    EXPECT_EQ(pending(), "");
}

// "a" to "a" returns to its start at once, "x" to "xx" would also grow by a key each round, and
// "a" to "b" to "a" needs two maps to close the circle.
const LoopCase loopCases[] = {
    {"MapsToItself", {{"a", "a"}}, "a"},
    {"TextBeginsWithItsKeys", {{"x", "xx"}}, "x"},
    {"TwoMapsLeadToEachOther", {{"a", "b"}, {"b", "a"}}, "a"},
};

INSTANTIATE_TEST_SUITE_P(Loops, MapLoops, ::testing::ValuesIn(loopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A map that only grows the type-ahead once past its room is no loop: its keys stay as typed.
TEST_F(Keys, OneExpansionTooLongLeavesTheKeysAsTyped) {
    // The type-ahead holds 1000 bytes, so a text of 1200 cannot fit even in an empty buffer. The
    // "q" is then delivered as typed, "z" follows, and no message appears.
    defineKeyMap("q", std::string(1200, 'w').c_str(), KeyVisualCommand, nullptr);
    options::state.remap = 1;
    shownMessages.clear();
    host::callbacks.captureMessage = collectMessage;
    feed({"qz"});
    std::string got = readKeys(2, KeyVisualCommand);
    host::callbacks.captureMessage = nullptr;
    EXPECT_EQ(got, "qz");
    EXPECT_TRUE(shownMessages.empty());
}

// "ab" is a complete map and also the start of "abc", so a second read is made with the keytime of
// 7. The empty chunk stands for that wait running out, which settles on "X". The first read has no
// limit, hence 0 and 7.
TEST_F(Keys, SeveralCandidatesWaitKeytimeTenths) {
    defineKeyMap("ab", "X", KeyVisualCommand, nullptr);
    defineKeyMap("abc", "Y", KeyVisualCommand, nullptr);
    options::state.keytime.value = 7;
    feed({"ab", ""});
    EXPECT_EQ(getKey(KeyVisualCommand), 'X');
    EXPECT_EQ(timeoutsAsked, (std::vector<int>{0, 7}));
}

// The word "visual" is taken off the stored text and kept as a flag among the contexts, above the
// low eight bits that the mask selects.
TEST_F(Keys, VisualMapInInputIsDeliveredAfterCtrlO) {
    defineKeyMap("#H", "visual k", KeyVisualCommand, "<Up>");
    ASSERT_EQ(keys::state.maps.size(), 1u);
    // The visual flag widens the map to the input, replace and menu contexts.
    EXPECT_EQ(keys::state.maps[0].contexts & 0xFF,
              KeyVisualCommand | KeyInsert | KeyReplace | KeyMenu);
    EXPECT_EQ(keys::state.maps[0].text, "k");
    feed({"#H", "#H"});
    // In the insert context the command key is preceded by Ctrl-O (0x0F), so one typed "#H" yields
    // two keys. The second "#H", read as a visual command, yields the bare "k".
    EXPECT_EQ(readKeys(2, KeyInsert), "\x0Fk");
    EXPECT_EQ(readKeys(1, KeyVisualCommand), "k");
}

// An entry is identified by its keys together with its contexts: the same pair replaces the text,
// other contexts add an entry.
TEST_F(Keys, DefineReplacesAndRemoves) {
    defineKeyMap("x", "one", KeyVisualCommand, nullptr);
    defineKeyMap("x", "two", KeyVisualCommand, nullptr);
    ASSERT_EQ(keys::state.maps.size(), 1u);
    EXPECT_EQ(keys::state.maps[0].text, "two");
    // Another context is another entry.
    defineKeyMap("x", "three", KeyInsert | KeyReplace, nullptr);
    EXPECT_EQ(keys::state.maps.size(), 2u);
    // Empty text removes the entry for the given context and leaves the insert entry for the same
    // keys alone.
    defineKeyMap("x", "", KeyVisualCommand, nullptr);
    ASSERT_EQ(keys::state.maps.size(), 1u);
    EXPECT_EQ(keys::state.maps[0].text, "three");
    // A null text removes too. Naming KeyInsert alone is enough to drop the entry that was made
    // for insert and replace together.
    defineKeyMap("x", nullptr, KeyInsert, nullptr);
    EXPECT_TRUE(keys::state.maps.empty());
    // The label "abbr" sends the definition to the separate abbreviation list, so the map list
    // stays empty.
    defineKeyMap("teh", "the", KeyInsert | KeyReplace, "abbr");
    EXPECT_TRUE(keys::state.maps.empty());
    EXPECT_EQ(keys::state.abbreviations.size(), 1u);
}

// One row for a single key typed after the word "teh"; expected must hold at least one key, since
// the test reads the first one separately.
struct AbbreviationCase {
    const char* name;
    int mode;
    std::string typed;
    std::string expected;
};

class AbbreviationCases : public Keys, public ::testing::WithParamInterface<AbbreviationCase> {};

TEST_P(AbbreviationCases, Expand) {
    const AbbreviationCase& c = GetParam();
    host::setEditorMode(static_cast<int16_t>(c.mode));
    defineKeyMap("teh", "the", KeyInsert | KeyReplace, "abbr");
    feed({c.typed});
    // The word before the cursor is given with the key that may end it.
    std::string got(1, static_cast<char>(getKey(KeyInsert, "teh", 3)));
    // The later reads pass no word, so they can only deliver what the first read left behind or
    // what was typed after it.
    got += readKeys(static_cast<int>(c.expected.size()) - 1, KeyInsert);
    EXPECT_EQ(got, c.expected);
}

// An expansion is delivered as keys: three backspaces erase "teh", then come "the" and the space
// that ended the word. Ctrl-V (0x16) does not end the word, and the space after it comes through
// unchanged.
const AbbreviationCase abbreviationCases[] = {
    {"SpaceEndsTheWord", Visual, " ", "\b\b\bthe "},
    {"LetterDoesNotExpand", Visual, "s", "s"},
    {"CtrlVDoesNotExpand", Visual, "\x16 ", "\x16 "},
    {"NotInExMode", Ex, " ", " "},
};

INSTANTIATE_TEST_SUITE_P(Abbreviations, AbbreviationCases, ::testing::ValuesIn(abbreviationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Types keys into a line as text entry does: each key is read with the word before the cursor,
// Backspace takes the last character back. At most 200 keys, so a run that never ends stops.
std::string typeLine(const std::string& typed, int context) {
    feed({typed});
    std::string line;
    const auto& ta = keys::state.typeAhead;
    // Stops when no chunk is left and the type-ahead is empty. One more getKey would meet the end
    // of keyboard input, which exits the process.
    for (int i = 0; i < 200 && (!screentest::chunks.empty() || ta.end > ta.next); i++) {
        // Walks back over word characters to find the word before the cursor. After "a teh" start
        // is 2, so getKey receives "teh" with length 3; after a space the length is 0.
        size_t start = line.size();
        while (start > 0 && charclass::isWordChar(static_cast<unsigned char>(line[start - 1])))
            start--;
        // The pointer leads into line, so line must not change until getKey has returned; the
        // edits below come after.
        int key = getKey(context, line.c_str() + start, static_cast<int>(line.size() - start));
        if (key == '\b') {
            // An expansion sends one backspace per character of the word, and they are carried out
            // here. On an empty line a backspace does nothing.
            if (!line.empty()) line.pop_back();
        } else {
            line += static_cast<char>(key);
        }
    }
    return line;
}

// Here contexts says where the abbreviations are defined and context where the line is typed; the
// command line rows need the two to differ.
struct TypedAbbreviationCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> abbreviations; // word, text
    int contexts;
    int context;
    std::string typed;
    std::string expected;
};

class TypedAbbreviationCases : public Keys,
                               public ::testing::WithParamInterface<TypedAbbreviationCase> {};

// Compares the finished line and not the raw keys, so backspaces have already taken effect in the
// result.
TEST_P(TypedAbbreviationCases, Expand) {
    const TypedAbbreviationCase& c = GetParam();
    host::setEditorMode(Visual);
    for (const auto& [word, text] : c.abbreviations)
        defineKeyMap(word.c_str(), text.c_str(), c.contexts, "abbr");
    EXPECT_EQ(typeLine(c.typed, c.context), c.expected);
}

constexpr int InputOnly = KeyInsert | KeyReplace;
constexpr int InputAndExLine = KeyInsert | KeyReplace | KeyExLine;

// In PairOnce the space after "foo" gives "bar" and a space. When that space is delivered, the
// word before the cursor is "bar", itself an abbreviation, yet it must not expand again or the two
// would alternate without end. The "bar" typed later does expand, to "foo".
const TypedAbbreviationCase typedAbbreviationCases[] = {
    {"Expands", {{"teh", "the"}}, InputOnly, KeyInsert, "a teh b", "a the b"},
    {"EveryTime", {{"teh", "the"}}, InputOnly, KeyInsert, "teh teh.", "the the."},
    // An expansion that is itself an abbreviation is not expanded again by the same key.
    {"ToItselfOnce", {{"the", "the"}}, InputOnly, KeyInsert, "the cat ", "the cat "},
    {"PairOnce", {{"foo", "bar"}, {"bar", "foo"}}, InputOnly, KeyInsert, "foo bar ", "bar foo "},
    {"EndingInItself", {{"x", "a x"}}, InputOnly, KeyInsert, "x ", "a x "},
    // Plain abbreviations belong to text entry; those made with "!" also to the command line.
    {"PlainNotOnTheCommandLine", {{"teh", "the"}}, InputOnly, KeyExLine, "teh ", "teh "},
    {"BangOnTheCommandLine", {{"teh", "the"}}, InputAndExLine, KeyExLine, "teh ", "the "},
};

INSTANTIATE_TEST_SUITE_P(Abbreviations, TypedAbbreviationCases,
                         ::testing::ValuesIn(typedAbbreviationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The word given is "eh", the tail of the abbreviation. A match on the ending alone would wrongly
// expand it.
TEST_F(Keys, AbbreviationNeedsTheWholeWord) {
    host::setEditorMode(Visual);
    defineKeyMap("teh", "the", KeyInsert | KeyReplace, "abbr");
    feed({" "});
    EXPECT_EQ(getKey(KeyInsert, "eh", 2), ' ');
}

// With utf8 on a key is a whole well-formed character; a byte that starts none stands for
// itself (ByteKey plus the byte) and the bytes after it stay keys of their own.
TEST_F(Keys, WholeCharactersAndBytesThatStartNone) {
    // 0xE6 0x97 0xA5 carries the bits 0x6, 0x17 and 0x25, which join to 0x65E5. 0xC0 0xAF would
    // decode to 0x2F, a character that fits in one byte, so the form is not well-formed and both
    // bytes stay separate keys.
    struct {
        const char* name;
        std::vector<std::string> typed;
        std::vector<int> keys;
    } cases[] = {
        {"two bytes", {"\xC3\xA9"}, {0xE9}},
        {"three bytes over two reads", {"\xE6", "\x97\xA5"}, {0x65E5}},
        {"no lead byte", {"\xFF\x80"}, {ByteKey + 0xFF, ByteKey + 0x80}},
        {"cut short", {"\xE6\x97z"}, {ByteKey + 0xE6, ByteKey + 0x97, 'z'}},
        {"overlong", {"\xC0\xAFq"}, {ByteKey + 0xC0, ByteKey + 0xAF, 'q'}},
        // The lead byte is the last the buffer holds: the rest is read behind it.
        {"at the end of the buffer", {std::string(999, 'x') + "\xE6", "\x97\xA5"},
         std::vector<int>(999, 'x')},
    };
    options::state.utf8 = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty type-ahead. The last one depends on it: 999 letters and
        // the lead byte fill exactly the 1000 bytes of room.
        keys::resetForTests();
        keys::state.source = scriptedKeys;
        chunks.assign(c.typed.begin(), c.typed.end());
        std::vector<int> got;
        // getKey delivers the first byte and wholeCharacter completes it from the keys that
        // follow, so one round may use up several bytes.
        for (size_t i = 0; i < c.keys.size(); i++) got.push_back(wholeCharacter(getKey(0)));
        EXPECT_EQ(got, c.keys);
    }
    // The last case goes on with the character cut by the buffer's end.
    EXPECT_EQ(wholeCharacter(getKey(0)), 0x65E5);
    // Leaves the option off, so keys are single bytes again for whatever runs next.
    options::state.utf8 = 0;
}

// Four bytes of room suffice for the longest UTF-8 character, as 0x1F600 shows. The text is taken
// by the returned length and not by a terminator. A key of ByteKey plus a byte gives that byte
// back, and with utf8 off 0xE9 is one byte.
TEST_F(Keys, KeyTextIsTheBytesOfTheKey) {
    struct {
        bool utf8;
        int key;
        std::string text;
    } cases[] = {
        {true, 'a', "a"},           {true, 0xE9, "\xC3\xA9"},
        {true, 0x1F600, "\xF0\x9F\x98\x80"}, {true, ByteKey + 0xFF, "\xFF"},
        {false, 0xE9, "\xE9"},      {false, 'a', "a"},
    };
    for (auto& c : cases) {
        options::state.utf8 = c.utf8;
        char out[4];
        int n = keyText(c.key, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.text) << c.key;
    }
    options::state.utf8 = 0;
}

// The first argument is the number of pending bytes the text replaces. With the flag set, each
// inserted byte is preceded by 0x0F and so takes two places.
TEST_F(Keys, InsertTypeAheadRefusesOverflow) {
    feed({std::string(990, 'x')});
    EXPECT_EQ(getKey(0), 'x');                              // 989 pending
    EXPECT_TRUE(insertTypeAhead(1, "0123456789ab", false)); // 988 + 12 = 1000
    EXPECT_EQ(pending().size(), 1000u);
    EXPECT_EQ(pending().substr(0, 13), "0123456789abx");
    EXPECT_FALSE(insertTypeAhead(0, "y", false));
    // A refused insertion must leave the buffer as it was, so size and contents are checked again
    // after each refusal.
    EXPECT_EQ(pending().size(), 1000u);
    EXPECT_FALSE(insertTypeAhead(2, "abc", true)); // 998 + 6
    EXPECT_EQ(pending().substr(0, 3), "012");
    // Four bytes go and two keys of two bytes each come in, so the total stays at 1000 and the
    // call succeeds on a full buffer.
    EXPECT_TRUE(insertTypeAhead(4, "ab", true));
    // The literal is split because "a" and "b" are hex digits and would otherwise be read as part
    // of the \x0F escape.
    EXPECT_EQ(pending().substr(0, 6), "\x0F"
                                      "a\x0F"
                                      "b45");
}

// Replacing the first "q" would need 499 + 600 = 1099 bytes, more than the 1000 there are. The key
// is returned unexpanded and the other 499 stay untouched.
TEST_F(Keys, ExpansionThatDoesNotFitLeavesTheKeys) {
    defineKeyMap("q", std::string(600, 'z').c_str(), KeyVisualCommand, nullptr);
    feed({std::string(500, 'q')});
    EXPECT_EQ(getKey(KeyVisualCommand), 'q');
    EXPECT_EQ(pending(), std::string(499, 'q'));
}

// For typed keys, the discard drops "bc", which had already been read. The chunk "d" was still
// with the source, so it survives.
TEST_F(Keys, DiscardDropsEverything) {
    feed({"abc", "d"});
    EXPECT_EQ(getKey(0), 'a');
    discardTypeAhead();
    EXPECT_EQ(getKey(0), 'd');
}

// Keys from a file or a pipe are a script: the bell drops the rest of it, whatever the reads
// had brought in or would still bring, and the next key is the end of keyboard input (status 1).
TEST_F(Keys, DiscardEndsAScript) {
    // Replaces the test for a keyboard with one that says the keys are not typed, which selects
    // the script behaviour.
    keys::state.keysAreTyped = [] { return false; };
    // "d\n2d" is pending after the first key and the second chunk is unread, so the test covers
    // both kinds of leftover input.
    feed({"1d\n2d", "\n3d\n"});
    EXPECT_EQ(getKey(0), '1');
    discardTypeAhead();
    EXPECT_EXIT(
        {
            int key = getKey(0);
            std::fprintf(stderr, "key %d\n", key);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// A script cannot answer "[More...]": it is not asked to, and none of it is dropped.
TEST_F(Keys, MoreLeavesAScriptAlone) {
    // The prompt is answered with a space without taking a key. The "x" is still there for the
    // next ordinary read.
    keys::state.keysAreTyped = [] { return false; };
    host::setEditorMode(Visual);
    options::state.more = 1;
    showMessage("first");
    feed({"x"});
    EXPECT_EQ(getKey(KeyMore), ' ');
    EXPECT_EQ(rowText(24).find("[More...]"), std::string::npos) << rowText(24);
    EXPECT_EQ(getKey(0), 'x');
}

// No timeout is recorded, which shows that the console was not read at all. The message itself
// still appears on the bottom row.
TEST_F(Keys, MoreWithMoreOffGivesSpaceAtOnce) {
    host::setEditorMode(Visual);
    options::state.more = 0;
    showMessage("first");
    feed({"x"});
    EXPECT_EQ(getKey(KeyMore), ' ');
    EXPECT_EQ(rowText(24), " first");
    EXPECT_TRUE(timeoutsAsked.empty());
}

// "b" was typed before the prompt was shown, so it can't be an answer to it. It is dropped and the
// fresh "z" is returned.
TEST_F(Keys, MoreWaitsForAKeyAndDropsTypeAhead) {
    host::setEditorMode(Visual);
    options::state.more = 1;
    feed({"ab", "z"});
    EXPECT_EQ(getKey(0), 'a'); // "b" is typed ahead
    showMessage("first");
    EXPECT_EQ(getKey(KeyMore), 'z');
    EXPECT_EQ(rowText(24), " first [More...]");
}

// No chunks at all means end of input, unlike an empty chunk, which means a timeout.
TEST_F(Keys, EndOfKeyboardInputExitsWithOne) {
    feed({});
    EXPECT_EXIT(getKey(0), ::testing::ExitedWithCode(1), "");
}

// The label fills 8 columns and the keys 8 more plus a space. Longer keys push the text to the
// right but keep one space. Control characters print as ^A and ^?.
TEST_F(Keys, ListingShowsLabelKeysAndText) {
    defineKeyMap("#H", "visual k", KeyVisualCommand, "<Up>");
    defineKeyMap("g\x01", "dd\x7f", KeyVisualCommand, nullptr);
    defineKeyMap("longerkeys", "x", KeyVisualCommand, nullptr);
    defineKeyMap("i", "o", KeyInsert, nullptr);
    console::moveTo(0, 0);
    listKeyMaps(KeyVisualCommand, false);
    EXPECT_EQ(rowText(0), "<Up>    #H       k");
    EXPECT_EQ(rowText(1), "        g^A      dd^?");
    EXPECT_EQ(rowText(2), "        longerkeys x");
    EXPECT_EQ(rowText(3), "");
    console::moveTo(5, 0);
    // Here the same "#H" map shows its "visual" prefix, because in input it behaves differently
    // from a plain map. The abbreviation list further down has no label column.
    listKeyMaps(KeyInsert, false);
    EXPECT_EQ(rowText(5), "<Up>    #H       visual k");
    EXPECT_EQ(rowText(6), "        i        o");
    defineKeyMap("teh", "the", KeyInsert, "abbr");
    console::moveTo(8, 0);
    listKeyMaps(KeyInsert, true);
    EXPECT_EQ(rowText(8), "teh      the");
}

// Collects what saveKeyMaps writes through a temporary file. The rewind is required between
// writing and reading the same stream, and c is an int so that EOF stays distinct from a 0xFF
// byte.
std::string saved(bool abbreviations) {
    std::FILE* f = std::tmpfile();
    saveKeyMaps(f, abbreviations);
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

// The "<Up>" map is left out, while the one labelled "#1" is written under its label instead of
// its keys. Ctrl-V (0x16) protects a carriage return, a bar, and a space within the keys. A map
// for both command and input takes two lines, "map" and "map!".
TEST_F(Keys, SavingWritesUserAndFunctionKeyMapsOnly) {
    defineKeyMap("#H", "visual k", KeyVisualCommand, "<Up>");
    defineKeyMap("#;", ":w\r", KeyVisualCommand, "#1");
    defineKeyMap("a b", "x|y", KeyVisualCommand | KeyInsert | KeyReplace, nullptr);
    defineKeyMap("v", "visual dd", KeyInsert | KeyReplace, nullptr);
    EXPECT_EQ(saved(false), "map #1 :w\x16\r\r\n"
                            "map a\x16 b x\x16|y\r\n"
                            "map! a\x16 b x\x16|y\r\n"
                            "map! v visual dd\r\n");
    // The command line context is what turns "abbr" into "abbr!".
    defineKeyMap("teh", "the", KeyInsert | KeyReplace, "abbr");
    defineKeyMap("tst", "test", KeyInsert | KeyReplace | KeyExLine, "abbr");
    EXPECT_EQ(saved(true), "abbr teh the\r\nabbr! tst test\r\n");
}

// Adds a text of 30 lines to the key fixture, for what getKey draws while it waits. The base SetUp
// must run first, as it starts the grid that the redraw works on.
class KeyWait : public Keys {
  protected:
    void SetUp() override {
        Keys::SetUp();
        host::setEditorMode(Visual);
        redrawing::resetForTests();
        testLines.clear();
        for (int i = 1; i <= 30; i++) testLines.push_back("line " + std::to_string(i));
        // The line count must agree with the number of entries in testLines.
        textstore::blocks.lineCount = 30;
        redraw(NoPosition);
    }
};

TEST_F(KeyWait, ModeLabelAtColumnsMinusTen) {
    options::state.showmode = 1;
    cursor = makePosition(3, 0);
    feed({"x", "y"});
    EXPECT_EQ(getKey(KeyInsert), 'x');
    EXPECT_EQ(rowText(24), std::string(70, ' ') + " Input");
#ifndef TAMZO_REDUCED
    // The reduced configuration's direct-video characters keep the cell's attribute.
    EXPECT_EQ(console::cellAt(24, 71).attribute, console::roleAttribute(RoleStandout));
#endif
    EXPECT_EQ(getKey(KeyReplaceOne), 'y');
    EXPECT_EQ(rowText(24), std::string(70, ' ') + " Rep 1");
    // The screen is up to date and the cursor is back on the text.
    EXPECT_EQ(rowText(2), "line 3");
    EXPECT_EQ(console::cursorRow(), 2);
}

// The ruler field is nine characters wide from column 58. Columns are stored from 0 but shown from
// 1, so position 4 reads as 5.
TEST_F(KeyWait, RulerShowsLineAndColumn) {
    options::state.ruler = 1;
    cursor = makePosition(12, 4);
    feed({"x"});
    EXPECT_EQ(getKey(KeyVisualCommand), 'x');
    EXPECT_EQ(rowText(24), std::string(58, ' ') + "     12,5");
    EXPECT_EQ(console::cursorRow(), 11);
    EXPECT_EQ(console::cursorColumn(), 4);
}

// The message is posted between two reads, so the second wait must draw it at the left without
// overwriting the label, which starts at column 70.
TEST_F(KeyWait, PendingMessageIsShownWithTheLabel) {
    options::state.showmode = 1;
    cursor = makePosition(3, 0);
    feed({"x", "y"});
    EXPECT_EQ(getKey(KeyVisualCommand), 'x');
    showMessage("3 lines yanked");
    EXPECT_EQ(getKey(KeyVisualCommand), 'y');
    std::string bottom = rowText(24);
    EXPECT_EQ(bottom.substr(0, 16), " 3 lines yanked ");
    EXPECT_EQ(bottom.substr(70), "Command");
}

// Both options are on and SetUp asked for a redraw, yet in Ex mode the wait paints neither label,
// ruler nor text.
TEST_F(KeyWait, NothingShownOutsideVisualMode) {
    options::state.showmode = 1;
    options::state.ruler = 1;
    host::setEditorMode(Ex);
    cursor = makePosition(3, 0);
    feed({"x"});
    EXPECT_EQ(getKey(KeyVisualCommand), 'x');
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(rowText(0), "");
}

} // namespace
