// Change groups and undo: the outermost group keeps the header of its start as the undo point
// and, when it ends, writes the header of the finished text as block 0; undo swaps the kept
// header back in.
#include "host/editor_mode.h"
#include "host/report.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <utility>

using textstore::blocks;
using textstore::lines;

void beginChange(bool forUndo) {
    if (lines.changeDepth++ > 0) return;
    if (blocks.tempHandle >= 0) {
        syncBlocks();
        collectFreeBlocks();
        if (!writeHeaderBlock()) showError("Trouble writing header to tmp file ");
    }
    blocks.undoHeader = blocks.header;
    if (forUndo) {
        std::swap(blocks.lastLine, lines.savedLastLine);
        std::swap(blocks.lineCount, lines.savedLineCount);
    } else {
        lines.savedLastLine = blocks.lastLine;
        lines.savedLineCount = blocks.lineCount;
        // The undo point is the text as it stands now.
        lines.undoVersion = lines.version;
    }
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
    // The blocks written since the group began are new copies: the header of its start still
    // lists the text as it was, and none of its blocks has been reused.
    resetBlocks();
    blocks.header = blocks.undoHeader;
    blocks.lastLine = lines.savedLastLine;
    blocks.lineCount = lines.savedLineCount;
    blocks.changeCounter++;
    lines.editedSinceVersion = false;
    redrawRange(1, BeyondLastLine, BeyondLastLine);
}

void endChange() {
    lines.changeDepth--;
    if (lines.changeDepth < 0) {
        lines.changeDepth = 0;
        return;
    }
    if (lines.changeDepth > 0) return;
    if (lineOf(cursor) > blocks.lineCount) cursor = makePosition(blocks.lineCount, 0);
    if (lines.editedSinceVersion) {
        lines.editedSinceVersion = false;
        lines.version = ++lines.versionsGiven;
        blocks.textFlags =
            static_cast<uint16_t>((blocks.textFlags | Modified | Undoable) & ~EmptyText);
    }
    finishChangeGroup();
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
        EditorMode = Visual;
    } else if (EditorMode == Visual && textstore::repaintHook) {
        textstore::repaintHook();
    }
}

bool undoChange() {
    if (!(blocks.textFlags & Undoable)) {
        showError("You haven't modified this file yet.");
        return false;
    }
    HeaderBlock old = blocks.undoHeader;
    cursor = lines.savedCursor;
    beginChange(true);
    endChange();
    resetBlocks();
    blocks.header = old;
    // The undone text is now the one a crash hands off.
    if (blocks.tempHandle >= 0 && !writeHeaderBlock())
        showError("Trouble writing header to tmp file ");
    blocks.changeCounter++;
    lines.textChanged = 1;
    // Undo and redo swap the two versions: the text is modified when the one it now holds is
    // not what was last written.
    std::swap(lines.version, lines.undoVersion);
    if (lines.version == lines.writtenVersion)
        blocks.textFlags &= static_cast<uint16_t>(~Modified);
    else
        blocks.textFlags |= Modified;
    return true;
}
