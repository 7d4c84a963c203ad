// Change groups, undo and redo: the outermost group, when it ends, writes the header of the
// finished text as block 0 and keeps the text as a new undo level; undo and redo install the
// level before or after the current one (levels.cpp).
#include "host/editor_mode.h"
#include "host/report.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/levels.h"
#include "textstore/lines.h"

#include <utility>

using textstore::blocks;
using textstore::lines;

void beginChange(bool) {
    if (lines.changeDepth++ > 0) return;
    if (blocks.tempHandle >= 0) {
        syncBlocks();
        if (!writeRootBlock()) showError("Trouble writing header to tmp file ");
    }
    blocks.groupStart = blocks.text;
    // The undo point is the text as it stands now.
    lines.undoVersion = lines.version;
    lines.savedCursor = cursor;
    lines.savedMarks = lines.marks;
    lines.refusalsAtGroupStart = lines.refusals;
}

bool changeGroupRefused() {
    return lines.changeDepth > 0 && lines.refusals != lines.refusalsAtGroupStart;
}

void giveBackChange() {
    if (lines.changeDepth <= 0) return;
    cursor = lines.savedCursor;
    lines.marks = lines.savedMarks;
    if (!lines.editedSinceVersion) return;
    // The versions share their blocks: the one the group began with is still that text.
    blocks.text = blocks.groupStart;
    textChanged();
    lines.editedSinceVersion = false;
    forgetReplaced();
    noteChangedLines(1, BeyondLastLine, BeyondLastLine);
}

void endChange() {
    lines.changeDepth--;
    if (lines.changeDepth < 0) {
        lines.changeDepth = 0;
        return;
    }
    if (lines.changeDepth > 0) return;
    if (lineOf(cursor) > blocks.lineCount) cursor = makePosition(blocks.lineCount, 0);
    bool changed = lines.editedSinceVersion;
    if (changed) {
        lines.editedSinceVersion = false;
        lines.version = ++lines.versionsGiven;
        blocks.textFlags =
            static_cast<uint16_t>((blocks.textFlags | Modified | Undoable) & ~EmptyText);
    }
    finishChangeGroup();
    // The finished text is the newest undo level (its blocks are on disk now).
    if (changed) pushLevel(lines.savedCursor);
}

void markTextWritten() {
    lines.editedSinceVersion = false;
    lines.writtenVersion = lines.version;
    blocks.textFlags &= static_cast<uint16_t>(~Modified);
}

bool textIsAsItsFileHoldsIt() {
    return !lines.editedSinceVersion && !(blocks.textFlags & (Modified | NotEdited | NoFile));
}

bool textEditsPending() {
    return lines.editedSinceVersion;
}

void takeBackEdits(bool editsBefore) {
    lines.editedSinceVersion = editsBefore;
}

void abortChange() {
    if (lines.changeDepth > 0) {
        lines.changeDepth = 1;
        endChange();
    }
    if (EditorMode == VisualColon) {
        host::switchToVisualMode();
    } else if (EditorMode == Visual && textstore::callbacks.repaint) {
        textstore::callbacks.repaint();
    }
}

namespace {

// An undo or redo inside a change group that has changed the text (a global command's `u`):
// what the group did so far becomes a level of its own first.
void closeOpenChanges() {
    if (lines.changeDepth == 0 || !lines.editedSinceVersion) return;
    lines.editedSinceVersion = false;
    lines.version = ++lines.versionsGiven;
    blocks.textFlags = static_cast<uint16_t>((blocks.textFlags | Modified | Undoable) & ~EmptyText);
    finishChangeGroup();
    // The cursor undo brings back is where the undo was asked for (a global's line).
    pushLevel(cursor);
}

// Another level's text is installed: the crash hand-off gets it, the holders of lines know, and
// the text is modified when it is not the one last written.
void afterLevelMove() {
    if (blocks.tempHandle >= 0 && !writeRootBlock())
        showError("Trouble writing header to tmp file ");
    blocks.changeCounter++;
    lines.textChanged = 1;
    lines.savedCursor = cursor;
    if (lines.version == lines.writtenVersion)
        blocks.textFlags &= static_cast<uint16_t>(~Modified);
    else
        blocks.textFlags |= Modified;
}

} // namespace

bool undoChange() {
    if (!(blocks.textFlags & Undoable)) {
        showError("You haven't modified this file yet.");
        return false;
    }
    closeOpenChanges();
    // With one level the undo of an undo brings the change back.
    bool moved = goBackLevel() || (options::state.undolevels.value == 1 && goForwardLevel());
    if (!moved) {
        showError("Already at oldest change");
        return false;
    }
    afterLevelMove();
    return true;
}

bool redoChange() {
    closeOpenChanges();
    if (!goForwardLevel()) {
        showError("Already at newest change");
        return false;
    }
    afterLevelMove();
    return true;
}
