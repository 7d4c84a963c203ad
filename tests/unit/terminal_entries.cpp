// Terminal descriptions: the built-in entries, the capability search rule and fallbacks,
// cursor motion, colours and the capability-path primitives.
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/terminal.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

using support::drain;
using support::sent;

using terminal::state;

// Terminal state, console state and options are globals shared by the whole test program, so the
// fixture resets them on both sides of a test. Tests start in ex mode with pcbios off, which makes
// attributes and colours go through capability strings; a test of direct video has to turn the
// option on itself.
class TerminalEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        terminal::resetForTests();
        console::resetForTests();
        options::state.pcbios = 0;
        host::setEditorMode(Ex);
    }
    void TearDown() override {
        // The option is switched on again here because SetUp cleared it and the two resets below
        // concern the terminal and the console.
        options::state.pcbios = 1;
        terminal::resetForTests();
        console::resetForTests();
    }
};

TEST_F(TerminalEntries, BuiltinNamesShareTwoEntries) {
    const char* a = terminal::builtinEntry("pcbios");
    const char* b = terminal::builtinEntry("ansi");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // These comparisons are between pointers, not text: names of one family must return the very
    // same entry.
    for (const char* name : {"fansi", "nnansi", "nansi"})
        EXPECT_EQ(terminal::builtinEntry(name), a);
    EXPECT_EQ(terminal::builtinEntry("dosansi"), b);
    // Lookup wants the exact name: a shortened name, another letter case and the empty name all
    // give null.
    for (const char* name : {"xterm", "pcbio", "ANSI", ""})
        EXPECT_EQ(terminal::builtinEntry(name), nullptr);
    // Entry A, byte for byte at its ends; entry B is A without its first two fields.
    EXPECT_EQ(std::string(a, 21), ":al=\033[L:dl=\033[M:am:bs:");
    std::string tail = ":li#25:md=\033[1m:me=\033[m:nd=\033[C:se=\033[m:so=\033[7m::ue=\033[m:up="
                       "\033[A:us=\033[4m:";
    std::string whole = a;
    EXPECT_EQ(whole.substr(whole.size() - tail.size()), tail);
    // The value of s9 is "#" and one backslash. The colon after it still ends the field, so a
    // backslash does not escape a colon.
    EXPECT_NE(whole.find("::s1=#T:s2=#U:s3=#V:s4=#W:s5=#X:s6=#Y:s7=#Z:s8=#[:s9=#\\:s0=#]::"),
              std::string::npos);
    // The two dropped fields, al and dl, take 7 bytes each. Cutting at 14 leaves the ":" in front
    // of "am", which the search needs to find the first name.
    EXPECT_EQ(std::string(b), whole.substr(14));
    // The length guards the middle of the entry, which the comparisons of its ends would not
    // notice changing.
    EXPECT_EQ(std::strlen(a), 430u);
}

TEST_F(TerminalEntries, EntryACapabilities) {
    terminal::readCapabilities(terminal::builtinEntry("nansi"));
    const terminal::Capabilities& c = state.caps;
    EXPECT_STREQ(c.up, "\033[A");
    // The motion string is stored with its % codes unexpanded; cursorMotion fills in the numbers
    // on each call.
    EXPECT_STREQ(c.cm, "\033[%i%d;%dH");
    EXPECT_STREQ(c.ce, "\033[K");
    EXPECT_STREQ(c.al, "\033[L");
    EXPECT_STREQ(c.dl, "\033[M");
    EXPECT_STREQ(c.so, "\033[7m");
    EXPECT_STREQ(c.se, "\033[m");
    EXPECT_STREQ(c.md, "\033[1m");
    EXPECT_STREQ(c.us, "\033[4m");
    EXPECT_STREQ(c.as, "\033[4m"); // no "as": italics use underline
    EXPECT_STREQ(c.ae, "\033[m");
#ifndef TAMZO_REDUCED
    EXPECT_STREQ(c.mv, "\033[7m"); // no "mv": the standout start
#endif
    // Absent capabilities come in two forms: vb, ti and sr are null, while ic and im are empty
    // strings. Code that uses the first kind must test for null.
    EXPECT_EQ(c.vb, nullptr);
    EXPECT_EQ(c.ti, nullptr);
    EXPECT_EQ(c.sr, nullptr);
    EXPECT_STREQ(c.ic, "");
    EXPECT_STREQ(c.im, "");
    EXPECT_EQ(c.li, 25);
    EXPECT_EQ(c.co, 80);
    EXPECT_TRUE(c.autoMargin);
    EXPECT_FALSE(c.hardwareTab);
    EXPECT_STREQ(c.ku, "#H");
    EXPECT_STREQ(c.kd, "#P");
    EXPECT_STREQ(c.kl, "#K");
    EXPECT_STREQ(c.kr, "#M");
    EXPECT_STREQ(c.kP, "#I");
    EXPECT_STREQ(c.kN, "#Q");
    EXPECT_STREQ(c.kh, "#G");
    EXPECT_STREQ(c.kH, "#O");
    EXPECT_STREQ(c.kI, "#R");
    // The index is a group of ten plus the digit of the key: 0 to 9 are the k keys, 10 to 19 the s
    // keys, then c and a. So 18 is s8, 21 is c1 and 39 is a9; 40 is past the end and gives an
    // empty string, not null.
    EXPECT_STREQ(terminal::functionKey(1), "#;");   // #1 = k1
    EXPECT_STREQ(terminal::functionKey(0), "#D");   // #10 = k0
    EXPECT_STREQ(terminal::functionKey(10), "#]");  // s0
    EXPECT_STREQ(terminal::functionKey(18), "#[");  // s8
    EXPECT_STREQ(terminal::functionKey(19), "#\\"); // s9
    EXPECT_STREQ(terminal::functionKey(21), "#^");  // c1
    EXPECT_STREQ(terminal::functionKey(39), "#p");  // a9
    EXPECT_STREQ(terminal::functionKey(40), "");
    EXPECT_STREQ(state.roleStart[RoleStandout].data(), "\033[7m");
    EXPECT_STREQ(state.roleStart[RolePopup].data(), "\033[7m");
    // No normal colour has been set yet, so the string that restores it is empty.
    EXPECT_STREQ(state.normal.data(), "");
}

TEST_F(TerminalEntries, EntryBHasNoLineInsertOrDelete) {
    terminal::readCapabilities(terminal::builtinEntry("ansi"));
    EXPECT_EQ(state.caps.al, nullptr);
    EXPECT_EQ(state.caps.dl, nullptr);
    EXPECT_STREQ(state.caps.ce, "\033[K");
    EXPECT_FALSE(terminal::canInsertLine());
    EXPECT_FALSE(terminal::canDeleteLine());
}

// One entry text and one name, with what the string, number and boolean searches must each answer.
// A number of -1 means there is none of that kind.
struct SearchCase {
    const char* entry;
    const char* name;
    const char* string; // nullptr: absent as a string
    int number;
    bool boolean;
};

// The character after the first ":name" settles the kind: "=" a string, "#" a number, ":" a
// boolean. Later occurrences are not tried: in ":co#80:co=x:" the string search fails although a
// string follows.
TEST_F(TerminalEntries, TheFirstOccurrenceDecidesTheKind) {
    const SearchCase cases[] = {
        {":co#80:co=x:", "co", nullptr, 80, false},
        {":co=x:co#80:", "co", "x", -1, false},
        {":am:am=1:", "am", nullptr, -1, true},
        {":xx:am", "am", nullptr, -1, false}, // nothing after the name: no kind
        {":ce=\\E[K:", "ce", "\033[K", -1, false},
        {":ce=\\e\\n^[:", "ce", "\\e\\n^[", -1, false}, // only \E is decoded
        {":ce=:", "ce", "", -1, false},
        {"name|long:up=\\EA:", "up", "\033A", -1, false},
        {"ce=x:", "ce", nullptr, -1, false}, // a name needs the ":" before it
        {":ug#1:", "ug", nullptr, 1, false},
    };
    for (const SearchCase& c : cases) {
        char out[32];
        bool found = terminal::findString(c.entry, c.name, out, sizeof out);
        if (c.string) {
            EXPECT_TRUE(found) << c.entry;
            // The buffer is uninitialised, so it is compared just when the search reports success.
            if (found) {
                EXPECT_STREQ(out, c.string) << c.entry;
            }
        } else {
            EXPECT_FALSE(found) << c.entry;
        }
        EXPECT_EQ(terminal::findNumber(c.entry, c.name), c.number) << c.entry;
        EXPECT_EQ(terminal::findBoolean(c.entry, c.name), c.boolean) << c.entry;
    }
    // "abcdef" needs 7 bytes with its terminator and there are 4 here.
    char small[4];
    EXPECT_FALSE(
        terminal::findString(":ce=abcdef:", "ce", small, sizeof small)); // refused, not cut
}

// A ug number blanks underline, bold and italics even though the entry spells out all six strings.
// They become empty strings, not null, and standout is untouched.
TEST_F(TerminalEntries, UnderlineGlitchEmptiesTheAttributePairs) {
    terminal::readCapabilities(":ug#1:us=U:ue=u:md=B:me=b:as=I:ae=i:so=S:se=s:up=\\E[A:");
    for (const char* s :
         {state.caps.us, state.caps.ue, state.caps.md, state.caps.me, state.caps.as, state.caps.ae})
        EXPECT_STREQ(s, "");
    EXPECT_STREQ(state.caps.so, "S");
}

// A start without its end would leave the attribute on, so so, md and im, which lack se, me and ei
// here, are emptied. Underline has both halves and therefore can also serve for italics.
TEST_F(TerminalEntries, PairsAreEmptyWhenEitherHalfIsMissing) {
    terminal::readCapabilities(":so=S:us=U:ue=u:md=B:im=I:");
    EXPECT_STREQ(state.caps.so, "");
    EXPECT_STREQ(state.caps.se, "");
    EXPECT_STREQ(state.caps.md, "");
    EXPECT_STREQ(state.caps.im, "");
    EXPECT_STREQ(state.caps.as, "U"); // italics fall back to underline
    EXPECT_STREQ(state.caps.ae, "u");
}

TEST_F(TerminalEntries, KeyFallbacksAndReplacements) {
    terminal::readCapabilities(":K2=p:K5=n:K1=h:kH=e:EN=E:");
    EXPECT_STREQ(state.caps.kP, "p");
    EXPECT_STREQ(state.caps.kN, "n");
    EXPECT_STREQ(state.caps.kh, "h");
    EXPECT_STREQ(state.caps.kH, "E"); // EN replaces kH
    EXPECT_EQ(state.caps.kI, nullptr);
}

// A lone cQ supplies the shapes that are not given. When ve and vs are both present they take
// over: vs becomes cV and ve the others checked, even cX, which the entry sets to x. A vs without
// ve is ignored; the last check also shows that cV does not survive from the entry read before.
TEST_F(TerminalEntries, CursorShapes) {
    terminal::readCapabilities(":cQ=Q:cI=I:");
    EXPECT_STREQ(state.caps.cX, "Q");
    EXPECT_STREQ(state.caps.cV, "Q");
    EXPECT_STREQ(state.caps.cI, "I");
    EXPECT_STREQ(state.caps.cR, "Q");
    terminal::readCapabilities(":ve=N:vs=V:cX=x:");
    EXPECT_STREQ(state.caps.cV, "V");
    EXPECT_STREQ(state.caps.cQ, "N");
    EXPECT_STREQ(state.caps.cX, "N");
    EXPECT_STREQ(state.caps.cI, "N");
    terminal::readCapabilities(":vs=V:");
    EXPECT_STREQ(state.caps.cV, "");
}

// The arguments are column, then row, both counted from 0, while the sequences put the row first.
// With %i both grow by one, so (5, 3) becomes "4;6".
TEST_F(TerminalEntries, CursorMotionInBothForms) {
    terminal::readCapabilities(":cm=\\E[%i%d;%dH:");
    EXPECT_STREQ(terminal::cursorMotion(5, 3), "\033[4;6H");
    EXPECT_STREQ(terminal::cursorMotion(0, 0), "\033[1;1H");
    terminal::readCapabilities(":cm=\\EY%+ %+ :");
    EXPECT_STREQ(terminal::cursorMotion(5, 3), "\033Y\x23\x25"); // row 3 -> 35, column 5 -> 37
    terminal::readCapabilities(":cm=\\E=%+ %+ :");
    // "%+ " adds the code of the blank, 32: row 1 gives 33, "!", and column 0 gives 32, a blank.
    EXPECT_STREQ(terminal::cursorMotion(0, 1), "\033=! ");
}

// The low four bits are the foreground and the high four the background. In each half the lowest
// bit is blue and the third is red, the reverse of the ANSI numbering, so 1 becomes 4 and 4
// becomes 1. Bit 8 of the foreground adds ";1" and bit 8 of the background ";5": 0x8C is
// foreground 4 with bright, background 0 with blink, hence "31;40;1;5".
TEST_F(TerminalEntries, ColourSequences) {
    terminal::readCapabilities(terminal::builtinEntry("ansi"));
    terminal::setRoleColour(RoleStandout, 0x1F);
    EXPECT_STREQ(state.roleStart[RoleStandout].data(), "\033[m\033[37;44;1m");
    EXPECT_STREQ(state.roleEnd[RoleStandout].data(), ""); // the normal string so far
    terminal::setRoleColour(RoleBold, 0x70);
    EXPECT_STREQ(state.roleStart[RoleBold].data(), "\033[m\033[30;47m");
    terminal::setRoleColour(RolePopup, 0x8C);
    EXPECT_STREQ(state.roleStart[RolePopup].data(), "\033[m\033[31;40;1;5m");
    // The normal colour: sent at once, and every end string equal to the old normal follows.
    std::string out = sent([] { terminal::setRoleColour(RoleNormal, 0x07); });
    EXPECT_EQ(out, "\033[m\033[37;40m");
    EXPECT_STREQ(state.normal.data(), "\033[m\033[37;40m");
    EXPECT_STREQ(state.roleEnd[RoleStandout].data(), "\033[m\033[37;40m");
    EXPECT_STREQ(state.roleEnd[RoleBold].data(), "\033[m\033[37;40m");
    EXPECT_STREQ(state.roleEnd[RoleUnderlined].data(), "\033[m"); // was not the old normal
    // Setting a role's own colour always gives it the current normal string as its end, so
    // underline now loses the "\033[m" it had from the entry.
    terminal::setRoleColour(RoleUnderlined, 0x01);
    EXPECT_STREQ(state.roleEnd[RoleUnderlined].data(), "\033[m\033[37;40m");
}

// Colour sequences are ANSI, and an up string other than "\033[A" is taken as a sign that the
// terminal is not. The call then prints the message and leaves the role's strings from the entry
// in place.
TEST_F(TerminalEntries, NoColoursWhenUpIsNotAnsi) {
    terminal::readCapabilities(":up=\\EA:cm=\\EY%+ %+ :ce=\\EK:so=S:se=s:");
    std::string out = sent([] { terminal::setRoleColour(RoleStandout, 0x1F); });
    EXPECT_EQ(out, "Don't know how to set colors for this terminal\n");
    EXPECT_STREQ(state.roleStart[RoleStandout].data(), "S");
}

// The terminal layer remembers which attribute is in force, so starting another sends the end of
// the old one first and a second end sends nothing. An inserted character is wrapped as im, ic,
// the character, ei.
TEST_F(TerminalEntries, AttributePrimitivesOnTheCapabilityPath) {
    terminal::readCapabilities(
        ":so=<so>:se=<se>:md=<md>:me=<me>:us=<us>:ue=<ue>:im=<im>:ei=<ei>:ic=<ic>:");
    std::string out = sent([] {
        terminal::attributeStart(RoleBold);
        putChar('b');
        terminal::attributeStart(RoleUnderlined); // ends bold first
        putChar('u');
        terminal::attributeEnd();
        terminal::attributeEnd();            // nothing in force: nothing sent
        terminal::attributeStart(RolePopup); // not an attribute role: only ends
        terminal::standoutOn();
        putChar('s');
        terminal::standoutOff();
        terminal::insertCharacter('i');
    });
    EXPECT_EQ(out, "<md>b<me><us>u<ue><so>s<se><im><ic>i<ei>");
}

// With pcbios on, the same calls change the console's current role and colour table instead of
// sending strings. Popup is no attribute role, so starting it just ends italics and leaves the
// normal role.
TEST_F(TerminalEntries, DirectVideoRolesInsteadOfStrings) {
    options::state.pcbios = 1;
    terminal::readCapabilities(terminal::builtinEntry("pcbios"));
    terminal::attributeStart(RoleItalics);
    EXPECT_EQ(console::currentRole(), RoleItalics);
    terminal::attributeStart(RolePopup);
    EXPECT_EQ(console::currentRole(), RoleNormal);
    terminal::standoutOn();
    EXPECT_EQ(console::currentRole(), RoleStandout);
    terminal::standoutOff();
    EXPECT_EQ(console::currentRole(), RoleNormal);
    terminal::setColour(RoleBold, 0x4E);
    EXPECT_EQ(console::roleAttribute(RoleBold), 0x4E);
}

#ifndef TAMZO_REDUCED
TEST_F(TerminalEntries, VisibleRoleExistsInTheFullConfiguration) {
    terminal::readCapabilities(":up=\\E[A:so=S:se=s:mv=M:");
    EXPECT_STREQ(state.roleStart[RoleVisible].data(), "M");
    // Role number 6 is RoleVisible. Background 2 and foreground 0 give "30;42"; the ANSI up string
    // in the entry is what lets the colour be accepted.
    terminal::setRoleColour(6, 0x20);
    EXPECT_STREQ(state.roleStart[RoleVisible].data(), "\033[m\033[30;42m");
}
#else
TEST_F(TerminalEntries, ReducedConfigurationHasNoVisibleRole) {
    terminal::readCapabilities(":up=\\E[A:so=S:se=s:mv=M:");
    terminal::setRoleColour(6, 0x20); // no such role: nothing changes
    // Slot 6 exists in the array in this configuration too, but neither mv nor the colour call may
    // fill it.
    EXPECT_STREQ(state.roleStart[6].data(), "");
}
#endif

// Choosing the terminal at start-up, from the environment.
class TerminalChoice : public TerminalEntries {
  protected:
    void TearDown() override {
        // The screen state is left before the environment changes, since the chosen entry may be
        // the TERMCAP text itself. The base class resets the terminal last.
        leaveScreenState();
        unsetenv("TERMCAP");
        setenv("TERM", "xterm", 1);
        TerminalEntries::TearDown();
    }
    // A null argument removes the variable rather than leaving an inherited value. Both variables
    // must be settled before initTerminal, which reads them. Being static, it can be called from
    // the lambdas below without capturing the fixture.
    static void choose(const char* term, const char* termcap = nullptr) {
        if (term)
            setenv("TERM", term, 1);
        else
            unsetenv("TERM");
        if (termcap)
            setenv("TERMCAP", termcap, 1);
        else
            unsetenv("TERMCAP");
        initTerminal();
    }
};

TEST_F(TerminalChoice, UnsetTermIsTheConsole) {
    choose(nullptr);
    EXPECT_STREQ(terminalName(), "pcbios");
    // SetUp cleared the option, so the 1 here was set by initTerminal.
    EXPECT_EQ(options::state.pcbios, 1);
    EXPECT_EQ(state.entry, terminal::builtinEntry("pcbios"));
}

// "nansi" and "pcbios" share one entry, so the entry cannot tell them apart; it is the name that
// decides whether direct video is used.
TEST_F(TerminalChoice, BuiltinNameOtherThanPcbiosUsesCapabilities) {
    choose("nansi");
    EXPECT_EQ(options::state.pcbios, 0);
    EXPECT_EQ(state.entry, terminal::builtinEntry("pcbios")); // entry A
    leaveScreenState();
    choose("ansi");
    EXPECT_EQ(state.entry, terminal::builtinEntry("ansi"));
}

// This depends on the machine's terminal database describing xterm.
TEST_F(TerminalChoice, AnsiScreenOfTheHostDatabaseIsTheConsole) {
    choose("xterm");
    EXPECT_STREQ(terminalName(), "xterm");
    EXPECT_EQ(options::state.pcbios, 1);
    EXPECT_STREQ(state.caps.ku, "#H"); // the console's keys
}

TEST_F(TerminalChoice, TermcapIsUsedWhenTheNameIsInItsFirstField) {
    // The name is matched as a part of the first field: "term-long" is found inside "myterm-long".
    // The entry's 24 lines and 90 columns are there to differ from the size expected below.
    choose("term-long", "xx|myterm-long|desc:up=\\E[A:cm=\\E[%i%d;%dH:ce=\\E[K:li#24:co#90:vb=V:");
    // Pointer equality again: the state refers to the environment's own string.
    EXPECT_EQ(state.entry, std::getenv("TERMCAP"));
    EXPECT_EQ(options::state.pcbios, 0);
    EXPECT_TRUE(hasVisualBell());
    // The console's display mode (25 x 80 when standard output is no terminal) wins.
    EXPECT_EQ(screenRows(), 25);
    EXPECT_EQ(screenColumns(), 80);
    leaveScreenState();
    // A name only in a later field does not count: the built-in table decides.
    choose("ansi", "xx|other:up=\\E[A:cm=x:ce=y:ansi:");
    EXPECT_EQ(state.entry, terminal::builtinEntry("ansi"));
}

using TerminalChoiceDeathTest = TerminalChoice;

// Each case runs in a child process, so replacing its standard streams and exiting does not
// disturb the other tests. The patterns are matched against standard error.
TEST_F(TerminalChoiceDeathTest, FailuresExitWithTheirStatus) {
    // In this style the child starts the test program afresh instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard output a terminal: an undescribed terminal is refused at once.
    auto onTerminal = [] {
        int master = -1, other = -1;
        // Status 99 keeps a failed set-up from being mistaken for the expected 3.
        if (openpty(&master, &other, nullptr, nullptr, nullptr) != 0) std::exit(99);
        dup2(other, STDOUT_FILENO);
        console::resetForTests();
        choose("no-such-terminal-here");
    };
    EXPECT_EXIT(onTerminal(), ::testing::ExitedWithCode(3), "^Unrecognized TERM type\n$");
    // Neither standard input nor standard output a terminal: ex mode runs on plain lines
    // through the console, and only visual mode is refused (by the main loop).
    auto withoutTerminal = [] {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        console::resetForTests();
        choose("no-such-terminal-here");
        // The status carries two answers: 10 means described, 20 undescribed with pcbios off, 21
        // undescribed with pcbios on. The test expects 21.
        std::exit(terminalDescribed() ? 10 : 20 + options::state.pcbios);
    };
    EXPECT_EXIT(withoutTerminal(), ::testing::ExitedWithCode(21), "");
    // "mine" is in the first field, so TERMCAP is chosen, and an entry without cm ends the program
    // with status 1. The next case does the same for a missing up.
    EXPECT_EXIT(choose("mine", "mine:up=\\E[A:ce=\\E[K:"), ::testing::ExitedWithCode(1),
                "^This termcap entry lacks the :cm=: capability\n$");
    EXPECT_EXIT(choose("mine", "mine:cm=\\E[%i%d;%dH:ce=\\E[K:"), ::testing::ExitedWithCode(1),
                "^This termcap entry lacks the :up=: capability\n$");
}

} // namespace
