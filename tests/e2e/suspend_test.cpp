// Suspending the editor end to end: under a real interactive shell with job control, Ctrl-Z in
// command mode, ":suspend" and ":stop" give the terminal back to the shell and "fg" brings the
// editor's screen back whole (at the size the terminal has by then); started without a shell
// with job control, the editor says so and goes on; ^Z^Z in text entry still writes and quits.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using e2e::withCrLf;

constexpr char ShellPrompt[] = "shell$"; // PS1 is this and a blank

class Suspend : public ::testing::TestWithParam<e2e::Setup> {
  protected:
    // An interactive shell on the terminal, the editor started from it on text.txt.
    void startUnderShell(const std::string& lines) {
        e2e::writeFile(folder.path + "/text.txt", withCrLf(lines));
        e2e::SessionOptions o;
        o.term = GetParam().term;
        o.folder = folder.path;
        o.program = "/bin/bash";
        o.arguments = {"--norc", "--noprofile", "-i"};
        o.environment = {{"PS1", std::string(ShellPrompt) + " "}, {"HISTFILE", "/dev/null"}};
        session = std::make_unique<e2e::Session>(o);
        ASSERT_TRUE(session->waitForText(ShellPrompt)) << session->screenText();
        session->settle();
        type(e2e::editorPath(GetParam().reduced) + " text.txt\r");
        ASSERT_TRUE(session->waitForText("2 lines")) << session->screenText();
        session->settle();
    }
    void type(const std::string& keys) { e2e::typeAndSettle(*session, keys); }
    // The shell's screen shows, with the job stopped and the prompt waiting.
    void expectStopped() {
        ASSERT_TRUE(session->waitForText("Stopped")) << session->screenText();
        session->settle();
        EXPECT_NE(session->row(session->cursorRow()).find(ShellPrompt), std::string::npos)
            << session->screenText();
        if (std::string(GetParam().term) == "xterm") {
            EXPECT_FALSE(session->alternateScreen());
        }
        // The shell got the terminal without bracketed paste (which its own prompt may ask for
        // again afterwards).
        const std::string& out = session->output();
        size_t stopped = out.rfind("Stopped");
        size_t off = out.rfind("\x1b[?2004l", stopped);
        ASSERT_NE(off, std::string::npos);
        size_t on = out.rfind("\x1b[?2004h", stopped);
        EXPECT_TRUE(on == std::string::npos || on < off);
    }
    // "fg": the editor's screen again, painted whole.
    void resume(int bottom) {
        type("fg\r");
        session->settle(300);
        // Nothing of the shell's screen is left on the editor's.
        EXPECT_EQ(session->screenText().find("Stopped"), std::string::npos)
            << session->screenText();
        EXPECT_EQ(session->screenText().find(ShellPrompt), std::string::npos)
            << session->screenText();
        EXPECT_EQ(session->row(0), "lpha");
        EXPECT_EQ(session->row(1), "beta");
        EXPECT_EQ(session->row(2), "~");
        EXPECT_EQ(session->row(bottom - 1), "~") << session->screenText();
        if (std::string(GetParam().term) == "xterm") {
            EXPECT_TRUE(session->alternateScreen());
        }
    }

    e2e::TempFolder folder{"tamzo-suspend"};
    std::unique_ptr<e2e::Session> session;
};

TEST_P(Suspend, ControlZAndTheCommandsStopTheEditorForTheShell) {
    startUnderShell("alpha\nbeta\n");
    type("x"); // a change, kept while the editor is stopped: "alpha" is "lpha"
    type("\x1a");
    expectStopped();
    resume(24);
    type(":suspend\r");
    expectStopped();
    // The terminal changes size while the editor is stopped: "fg" paints at the new size.
    session->resize(30, 80);
    session->settle();
    resume(29);
    type(":stop\r");
    expectStopped();
    resume(29);
    type("ZZ");
    ASSERT_TRUE(session->waitForText(ShellPrompt));
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("lpha\nbeta\n"));
    type("exit\r");
    EXPECT_TRUE(session->waitExit().exited);
}

TEST_P(Suspend, WithoutJobControlTheEditorSaysSoAndGoesOn) {
    // Started straight on the terminal, as its session's leader: nothing would continue it.
    e2e::writeFile(folder.path + "/text.txt", withCrLf("alpha\nbeta\n"));
    e2e::SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "text.txt");
    session = e2e::startEditor(o, "text.txt");
    for (const char* keys : {"\x1a", ":suspend\r", ":stop\r"}) {
        type(keys);
        EXPECT_NE(session->row(24).find("Can't suspend"), std::string::npos)
            << keys << "\n"
            << session->screenText();
        EXPECT_EQ(session->row(0), "alpha");
        type("\x0c"); // ^L: the message goes
    }
    type("x");
    type("ZZ");
    EXPECT_TRUE(session->waitExit().exited);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("lpha\nbeta\n"));
}

TEST_P(Suspend, ControlZTwiceInTextEntryStillWritesAndQuits) {
    startUnderShell("alpha\nbeta\n");
    type("Inew \x1a\x1a");
    ASSERT_TRUE(session->waitForText(ShellPrompt));
    EXPECT_EQ(session->output().find("Stopped"), std::string::npos);
    EXPECT_EQ(e2e::readFile(folder.path + "/text.txt"), withCrLf("new alpha\nbeta\n"));
    type("exit\r");
    EXPECT_TRUE(session->waitExit().exited);
}

INSTANTIATE_TEST_SUITE_P(Setups, Suspend, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
