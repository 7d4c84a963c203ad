// The digraph table: the built-in entries, lookup in either order, the digraph command's
// adding, replacing and removing, its messages, the listing layout and saving.
#include "screen/digraphs.h"

#include "ex/commands.h"
#include "screen_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace screentest;

namespace {

// Checks the digraph table through the functions the editor itself calls, from a known start.
// SetUp clears the shared state, installs the built-in entries and turns the digraph option on, so
// a test may change the table freely. Tests define or remove pairs with cmd_digraph, then look at
// the effect through digraph_lookup, the linked list, the message row, the screen or the saved
// text. Lookups reuses the same start for a table of cases.
class Digraphs : public ::testing::Test {
  protected:
    void SetUp() override {
        startGrid();
        resetScreenTest();
        host::setEditorMode(Visual); // messages wait in the message buffer
        digraphs::resetForTests();
        digraphs::installBuiltinDigraphs();
        options::state.digraph = 1;
    }
    void TearDown() override { digraphs::resetForTests(); }

    static std::string pendingMessage() {
        showPending();
        return rowText(screenRows() - 1);
    }
    static int count() {
        int n = 0;
        for (auto* d = digraphs::state.head; d; d = d->next) n++;
        return n;
    }
    // The rewind lets the text just written be read back from the same stream. The read keeps an
    // int, so a byte 0xFF stays distinct from EOF.
    static std::string saved() {
        std::FILE* f = std::tmpfile();
        save_digraphs(f);
        std::string s;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
};

TEST_F(Digraphs, BuiltInTableHasSeventySevenEntriesInOrder) {
    EXPECT_EQ(count(), 77);
    const auto* d = digraphs::state.head;
    // Keys stored smaller first: "C," becomes ",C".
    EXPECT_EQ(d->first, ',');
    EXPECT_EQ(d->second, 'C');
    EXPECT_EQ(d->result, 0x80);
    EXPECT_EQ(d->user, 0);
    EXPECT_EQ(digraphs::state.tail->result, 0xFF);
    EXPECT_EQ(digraphs::state.userMarker, 1);
}

struct LookupCase {
    int first;
    int second;
    int expected;
};

class Lookups : public Digraphs, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookups, Lookup) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(digraph_lookup(c.first, c.second), c.expected);
}

// Pairs appear in both orders, with the same result. A pair with no entry gives its second
// character, as x then q gives q.
const LookupCase lookupCases[] = {
    {'e', '\'', 0x82}, {'\'', 'e', 0x82}, {'a', 'e', 0x91}, {'e', 'a', 0x91},
    {'C', ',', 0x80},  {'^', '_', 0xFF},  {'p', 'p', 0xDD}, {'*', 'p', 0xE3},
    {'s', 'q', 0xFB},  {'2', '/', 0xAB},  {'x', 'q', 'q'},  {'a', 'a', 'a'},
};

INSTANTIATE_TEST_SUITE_P(Table, Lookups, ::testing::ValuesIn(lookupCases));

TEST_F(Digraphs, OptionOffGivesTheSecondCharacter) {
    options::state.digraph = 0;
    EXPECT_EQ(digraph_lookup('e', '\''), '\'');
}

TEST_F(Digraphs, AddReplaceRemove) {
    char add[] = "xy z";
    cmd_digraph(NoPosition, NoPosition, 0, 0, add);
    // The fourth argument is 0 here, so z, 0x7A, is stored as 0x7A + 0x80 = 0xFA; with 1, as
    // below, it stays plain z.
    EXPECT_EQ(digraph_lookup('y', 'x'), 0xFA); // z with bit 0x80
    EXPECT_EQ(count(), 78);
    char literal[] = "xy z";
    cmd_digraph(NoPosition, NoPosition, 0, 1, literal);
    EXPECT_EQ(digraph_lookup('x', 'y'), 'z');
    EXPECT_EQ(count(), 78);
    // A pair with no result after it removes the entry, and matches in either order: yx removes
    // xy.
    char remove[] = "yx";
    cmd_digraph(NoPosition, NoPosition, 0, 0, remove);
    EXPECT_EQ(digraph_lookup('x', 'y'), 'y');
    EXPECT_EQ(count(), 77);
    char again[] = "xy";
    cmd_digraph(NoPosition, NoPosition, 0, 0, again);
    EXPECT_EQ(pendingMessage(), " xy not a digraph");
}

TEST_F(Digraphs, OneCharacterIsRefused) {
    char one[] = "x";
    cmd_digraph(NoPosition, NoPosition, 0, 0, one);
    EXPECT_EQ(pendingMessage(), " Digraphs must be composed of two characters");
    EXPECT_EQ(count(), 77);
}

TEST_F(Digraphs, RemovingTheLastEntryKeepsAppendingRight) {
    // This pair is the tail entry. Removal must move the tail back, or the next entry would be
    // linked behind a removed one and the count would not return from 76 to 77.
    char remove[] = "^_";
    cmd_digraph(NoPosition, NoPosition, 0, 0, remove);
    char add[] = "qq\tQ";
    cmd_digraph(NoPosition, NoPosition, 0, 1, add);
    EXPECT_EQ(digraphs::state.tail->result, 'Q');
    EXPECT_EQ(count(), 77);
}

TEST_F(Digraphs, RedefiningABuiltInMakesItAUserEntry) {
    // The result is the character right after the pair, with no blank needed; the x behind it is
    // ignored.
    char redefine[] = "ae!x";
    cmd_digraph(NoPosition, NoPosition, 0, 1, redefine);
    EXPECT_EQ(digraph_lookup('a', 'e'), '!');
    EXPECT_EQ(count(), 77);
    char add[] = "ab c";
    cmd_digraph(NoPosition, NoPosition, 0, 1, add);
    // Of the 78 entries only the two user ones are saved, in table order: ae keeps its built-in
    // place ahead of the appended ab.
    EXPECT_EQ(saved(), "digraph! ae !\r\ndigraph! ab c\r\n");
}

TEST_F(Digraphs, ListingLayout) {
    host::setEditorMode(Ex);
    console::moveTo(0, 0);
    char empty[] = "";
    cmd_digraph(NoPosition, NoPosition, 0, 0, empty); // no user entries: one empty line
    EXPECT_EQ(console::cursorRow(), 1);
    EXPECT_EQ(rowText(0), "");
    console::clearScreen();
    console::moveTo(0, 0);
    cmd_digraph(NoPosition, NoPosition, 0, 1, empty);
    // Eleven entries of 7 columns per 80-column line: 77 entries fill 7 lines.
    EXPECT_EQ(rowText(0).substr(0, 14), "   ,C \x80   \"u \x81");
    EXPECT_EQ(rowText(0).size(), 77u);
    EXPECT_EQ(rowText(6).size(), 77u);
    // Ten entries of 7 columns come before it, so the last one starts at column 70.
    EXPECT_EQ(rowText(6).substr(70), "   ^_ \xFF");
    EXPECT_EQ(rowText(7), "");
    EXPECT_EQ(console::cursorRow(), 7);
}

TEST_F(Digraphs, ListingWithoutBangShowsUserEntriesOnly) {
    host::setEditorMode(Ex);
    char add[] = "ab c";
    cmd_digraph(NoPosition, NoPosition, 0, 1, add);
    // Clearing after the definition leaves row 0 to the listing alone.
    console::clearScreen();
    console::moveTo(0, 0);
    char empty[] = "";
    cmd_digraph(NoPosition, NoPosition, 0, 0, empty);
    EXPECT_EQ(rowText(0), "   ab c");
    EXPECT_EQ(console::cursorRow(), 1);
}

} // namespace
