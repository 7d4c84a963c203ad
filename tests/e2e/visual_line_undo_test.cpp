// The line remembered for "U" belongs to the text it was taken in: a new text loaded without an
// ex command (control-^ to the alternate file) forgets it, as an ex command does.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

class LineUndo : public e2e::VisualFixture {
  protected:
    LineUndo() : VisualFixture("tamzo-vlineundo") {}
};

TEST_P(LineUndo, ControlCaretToTheAlternateFileForgetsTheLine) {
    e2e::writeFile(folder.path + "/other.txt", withCrLf("other\n"));
    start("alpha\n");
    type(":e other.txt\r");
    ASSERT_EQ(session->row(0), "other");
    // A change on line 1 remembers "other" for U; undone, the text may be left again.
    type("xu");
    ASSERT_EQ(session->row(0), "other");
    type("\x1e"); // control-^: back to text.txt, on its line 1, without the ex dispatcher
    ASSERT_EQ(session->row(0), "alpha");
    int before = session->bells();
    type("U");
    EXPECT_EQ(session->row(0), "alpha"); // not the other file's line
    EXPECT_GT(session->bells(), before);
    type(":q\r");
    EXPECT_TRUE(session->waitExit().exited);
}

// U still works in the text it was taken in.
TEST_P(LineUndo, UBringsTheLineBackInItsOwnText) {
    start("alpha\nbeta\n");
    type("xx");
    ASSERT_EQ(session->row(0), "pha");
    type("U");
    EXPECT_EQ(session->row(0), "alpha");
    type(":q!\r");
    EXPECT_TRUE(session->waitExit().exited);
}

INSTANTIATE_TEST_SUITE_P(Paths, LineUndo, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
