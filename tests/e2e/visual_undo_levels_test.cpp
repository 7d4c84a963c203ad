// Undo and redo of many change groups in visual mode: "u" and ^R with counts, the refusals with
// their messages and the bell, the one-step toggle with undolevels=1, "U", marks that follow
// their line, and ^L still redrawing.
#include "fixtures.h"
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::withCrLf;

class UndoLevels : public e2e::VisualFixture {
  protected:
    UndoLevels() : VisualFixture("tamzo-vundo") {}
    // The keys ring the bell and show the message (none: only the bell).
    void refused(const std::string& keys, const std::string& message) {
        int bells = session->bells();
        type(keys);
        session->settle(200);
        EXPECT_GT(session->bells(), bells) << keys;
        EXPECT_NE(session->screenText().find(message), std::string::npos) << keys << "\n"
                                                                          << session->screenText();
    }
};

TEST_P(UndoLevels, UndoAndRedoManyStepsWithCountsAndRefusals) {
    start("a\nb\nc\nd\ne\nf\n");
    refused("u", "You haven't modified this file yet."); // nothing changed yet
    type("dddddd");
    EXPECT_EQ(session->row(0), "d");
    type("2u");
    EXPECT_EQ(session->row(0), "b");
    EXPECT_EQ(session->row(1), "c");
    type("u");
    EXPECT_EQ(session->row(0), "a");
    refused("u", "Already at oldest change");
    EXPECT_EQ(session->row(0), "a");
    type("\x0c"); // ^L redraws, and changes nothing
    EXPECT_EQ(session->row(0), "a");
    type("2\x12");
    EXPECT_EQ(session->row(0), "c");
    type("\x12");
    EXPECT_EQ(session->row(0), "d");
    refused("\x12", "Already at newest change");
    EXPECT_EQ(quit(), withCrLf("d\ne\nf\n"));
}

TEST_P(UndoLevels, ANewChangeDropsTheRedoAndOneLevelToggles) {
    start("a\nb\nc\n");
    type("dddd");
    type("u");
    EXPECT_EQ(session->row(0), "b");
    type("x"); // a new change: the deletion of "b" can no longer be redone
    refused("\x12", "Already at newest change");
    EXPECT_EQ(session->row(0), "");
    type(":set ul=1\r");
    type("jdd");
    EXPECT_EQ(session->row(1), "~");
    type("u");
    EXPECT_EQ(session->row(1), "c");
    type("u"); // the undo of the undo
    EXPECT_EQ(session->row(1), "~");
    EXPECT_EQ(quit(), withCrLf("\n"));
}

TEST_P(UndoLevels, LineRestoreAndMarksFollowTheirLine) {
    start("one\ntwo\nthree\nfour\nfive\n");
    type("4Gma1G");
    type("2Gdd");
    EXPECT_EQ(session->row(1), "three");
    type("u");
    EXPECT_EQ(session->row(1), "two");
    type("1G'a"); // the line it was set on, not the one that now has its old number
    EXPECT_EQ(session->cursorRow(), 3);
    type("xxU"); // "U" brings the line back, and is itself a change to undo
    EXPECT_EQ(session->row(3), "four");
    type("u");
    EXPECT_EQ(session->row(3), "ur");
    type("2u");
    EXPECT_EQ(session->row(3), "four");
    EXPECT_EQ(quit(), withCrLf("one\ntwo\nthree\nfour\nfive\n"));
}

INSTANTIATE_TEST_SUITE_P(Paths, UndoLevels, ::testing::ValuesIn(e2e::allSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
