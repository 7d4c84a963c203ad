// Messages: lines in ex mode, the pending message of visual mode, the bell.
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/tones.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using support::drain;
using support::sent;

class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        terminal::resetForTests();
        console::resetForTests();
        keys::resetForTests();
        keys::state.keysAreTyped = [] { return true; }; // the test's keys stand for a person
        messages::resetForTests();
        options::state.pcbios = 0;
        options::state.errorbells = 1;
        options::state.flash = 0;
        options::state.exrefresh = 1;
        terminal::readCapabilities(":up=<up>:cm=\\E[%i%d;%dH:ce=<ce>:so=<so>:se=<se>:vb=<vb>:");
        setScreenSize(25, 80);
        host::setEditorMode(Ex);
    }
    void TearDown() override {
        options::state.pcbios = 1;
        host::setEditorMode(Ex);
        terminal::resetForTests();
        console::resetForTests();
        keys::resetForTests();
        messages::resetForTests();
    }
};

TEST_F(Messages, ExModeWritesALine) {
    std::string out = sent([] { showMessage("%d line%s %s", 3, "s", "deleted"); });
    EXPECT_EQ(out, "3 lines deleted\n");
}

// The limit applies to the expanded text, and the newline comes on top of it: 200 characters in,
// 81 bytes out.
TEST_F(Messages, LongMessageIsCutAtEightyCharacters) {
    std::string longText(200, 'x');
    std::string out = sent([&] { showMessage("%s", longText.c_str()); });
    EXPECT_EQ(out, std::string(80, 'x') + "\n");
}

// With utf8 on the cut falls before a character that would not fit whole: 26 wide characters
// take 78 bytes, and two bytes of the 27th would be left.
TEST_F(Messages, ALongMessageIsCutBeforeAPartOfACharacter) {
    std::string wide;
    for (int i = 0; i < 30; i++) wide += "\xE6\x97\xA5";
    struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {wide, wide.substr(0, 78)},
        {"ab" + wide, "ab" + wide.substr(0, 78)},
        {"a" + wide, "a" + wide.substr(0, 78)},
        {std::string(79, 'x') + "\xC3\xA9", std::string(79, 'x')},
        {std::string(78, 'x') + "\xC3\xA9!", std::string(78, 'x') + "\xC3\xA9"},
        {std::string(76, 'x') + "\xF0\x9F\x98\x80!", std::string(76, 'x') + "\xF0\x9F\x98\x80"},
        {std::string(77, 'x') + "\xF0\x9F\x98\x80", std::string(77, 'x')},
        // A byte that starts no character is the text's own, kept (shown as the placeholder).
        {std::string(79, 'x') + "\xFF\xFF", std::string(79, 'x') + "?"},
    };
    options::state.utf8 = 1;
    for (auto& c : cases) {
        host::setEditorMode(Ex);
        EXPECT_EQ(sent([&] { showMessage("%s", c.text.c_str()); }), c.shown + "\n") << c.text;
        // The pending message of visual mode is cut the same way.
        host::setEditorMode(Visual);
        setScreenSize(25, 200);
        sent([&] { showMessage("%s", c.text.c_str()); });
        EXPECT_EQ(sent([] { showPending(); }), "\033[25;1H<so> " + c.shown + " <se><ce>");
        setScreenSize(25, 80);
    }
    // With utf8 off every byte is a character: the cut falls at 80, each shown as its glyph.
    options::state.utf8 = 0;
    host::setEditorMode(Ex);
    std::string out = sent([&] { showMessage("%s", wide.c_str()); });
    size_t glyphs = 0;
    for (unsigned char b : out) glyphs += (b & 0xC0) != 0x80 && b != '\n';
    EXPECT_EQ(glyphs, 80u) << out;
}

TEST_F(Messages, ExOutputSetsTheLineWrittenFlag) {
    // Cleared first, so that a true value afterwards can only come from the message.
    console::lineWritten = false;
    sent([] { showMessage("hello"); });
    EXPECT_TRUE(console::lineWritten);
}

TEST_F(Messages, VisualModeKeepsTheMessagePendingUntilShown) {
    host::setEditorMode(Visual);
    std::string quiet = sent([] { showMessage("Not now"); });
    EXPECT_EQ(quiet, "");
    std::string shown = sent([] { EXPECT_EQ(showPending(), 1); });
    EXPECT_EQ(shown, "\033[25;1H<so> Not now <se><ce>");
    EXPECT_EQ(sent([] { EXPECT_EQ(showPending(), 0); }), "");
}

TEST_F(Messages, EmptyVisualMessageIsNotPending) {
    host::setEditorMode(Visual);
    sent([] { showMessage("%s", ""); });
    EXPECT_EQ(showPending(), 0);
}

TEST_F(Messages, SecondVisualMessageAsksForMoreFirst) {
    host::setEditorMode(Visual);
    options::state.more = 1;
    // "[More...]" drops the type-ahead and waits for a key from the keyboard.
    static int keysRead;
    keysRead = 0;
    keys::state.source = [](char* buffer, int, int) {
        ++keysRead;
        buffer[0] = ' ';
        return 1;
    };
    std::string out = sent([] {
        showMessage("first");
        showMessage("second");
    });
    EXPECT_NE(out.find("<so> first <se>"), std::string::npos) << out;
    EXPECT_NE(out.find("[More...]"), std::string::npos) << out;
    EXPECT_EQ(out.find("second"), std::string::npos);
    EXPECT_EQ(keysRead, 1);
    std::string shown = sent([] { showPending(); });
    EXPECT_NE(shown.find("<so> second <se>"), std::string::npos);
}

TEST_F(Messages, SecondVisualMessageReplacesTheFirstWithoutMore) {
    host::setEditorMode(Visual);
    options::state.more = 0;
    keys::state.source = [](char*, int, int) -> int {
        ADD_FAILURE() << "no key may be read";
        return -1;
    };
    std::string out = sent([] {
        showMessage("first");
        showMessage("second");
    });
    EXPECT_EQ(out.find("[More...]"), std::string::npos);
    std::string shown = sent([] { showPending(); });
    EXPECT_NE(shown.find("<so> second <se>"), std::string::npos);
}

TEST_F(Messages, BellDiscardsTypeAhead) {
    struct Case {
        bool flash, errorbells, pcbios;
        const char* sent; // through the output buffer
    };
    const Case cases[] = {
        {true, true, false, "<vb>"}, // flash on the capability path: the visual bell
        {true, true, true, ""},      // flash with direct video: nothing shown
        {false, false, false, ""},   // no bell at all: only the type-ahead goes
    };
    for (const Case& c : cases) {
        options::state.flash = c.flash;
        options::state.errorbells = c.errorbells;
        // Without these three characters in the buffer, the check for an empty type-ahead below
        // would prove nothing.
        ASSERT_TRUE(insertTypeAhead(0, "abc", false));
        std::string out = sent([&] {
            // The option is on only around bell(), so the capture begins and ends with it off.
            options::state.pcbios = c.pcbios;
            bell();
            options::state.pcbios = 0;
        });
        EXPECT_EQ(out, c.sent);
        EXPECT_EQ(keys::state.typeAhead.end - keys::state.typeAhead.next, 0);
    }
}

TEST_F(Messages, ErrorBellIsTheBellCharacterOrTheTone) {
    options::state.flash = 0;
    options::state.errorbells = 1;
    // Tones are compared with this starting count, not with a fixed number.
    int before = console::tones.count;
    // The terminal's bell rings in both configurations (it is the only sound a terminal has).
    EXPECT_EQ(sent([] { bell(); }), "\a");
#ifndef TAMZO_REDUCED
    EXPECT_EQ(console::tones.count, before); // the BEL character, no tone
#else
    EXPECT_EQ(console::tones.count, before + 1); // the 800 Hz tone of 32 ms
    EXPECT_EQ(console::tones.hz, 800);
    EXPECT_EQ(console::tones.ms, 32);
#endif
}

TEST_F(Messages, CursorShapeOnlyOnChangeAndWithAQuitShape) {
    terminal::readCapabilities(":up=<up>:cm=\\E[%i%d;%dH:ce=<ce>:cQ=<Q>:cV=<V>:cI=<I>:");
    std::string out = sent([] {
        setCursorShape(KeyVisualCommand);
        setCursorShape(KeyVisualCommand);
        setCursorShape(KeyInsert);
        setCursorShape(KeyExLine);
    });
    // Three strings for four calls: the repeated KeyVisualCommand sends nothing, and KeyExLine
    // sends the cQ string.
    EXPECT_EQ(out, "<V><I><Q>");
    terminal::readCapabilities(":up=<up>:cm=\\E[%i%d;%dH:ce=<ce>:ve=<e>:vs=<s>:");
    // Forgets the shape left by the calls above, so the silence below comes from the missing cQ
    // and not from a remembered shape.
    messages::resetForTests();
    EXPECT_EQ(sent([] { setCursorShape(KeyInsert); }), ""); // no cQ: shapes not switched
}

} // namespace
