// Keys typed while the editor starts: the messages of the start ("3 files to edit", the first
// file's line) do not wait with "[More...]", and the keys run as typed once it is up.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

class StartupKeys : public ::testing::TestWithParam<e2e::Setup> {
  protected:
    e2e::TempFolder folder{"tamzo-startkeys"};
};

TEST_P(StartupKeys, KeysTypedDuringTheStartRunAsTyped) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        e2e::writeFile(folder.path + "/" + name, withCrLf(std::string("text of ") + name + "\n"));
    e2e::SessionOptions o = e2e::optionsFor(GetParam(), folder.path, "a.txt");
    o.arguments = {"a.txt", "b.txt", "c.txt"};
    e2e::Session session(o);
    // At once, before the editor has shown anything: a command line and a change.
    session.sendRaw(":s/text/TEXT/\rx");
    session.settle(300);
    EXPECT_EQ(session.screenText().find("[More...]"), std::string::npos) << session.screenText();
    EXPECT_EQ(session.row(0), "EXT of a.txt") << session.screenText();
    session.type(":w\r");
    session.settle();
    session.type(":q!\r");
    EXPECT_TRUE(session.waitExit().exited);
    EXPECT_EQ(e2e::readFile(folder.path + "/a.txt"), withCrLf("EXT of a.txt\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, StartupKeys, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
