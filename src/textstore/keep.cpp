// Keeping an open change group's text: text entry leaves its group open from the first key to
// Escape (undo takes the whole entry back as one step), yet what has been typed must survive a
// crash. keepOpenChange writes it to the temporary file as a finished group would, and leaves the
// group, the undo point and the text as they were.
#include "textstore/blocks.h"
#include "textstore/lines.h"

using textstore::blocks;
using textstore::lines;

void keepOpenChange(Position from, Position to) {
    if (blocks.tempHandle < 0 || lines.changeDepth == 0 || !blocks.file) return;
    keepTempFileNamed();
    // The old text the typing has not replaced yet is left out of a version of its own, which
    // shares every other block with the text.
    textstore::Version kept = blocks.text;
    if (from < to) {
        int64_t a = offsetOf(from), b = offsetOf(to);
        if (a < b && !textstore::store().erase(kept, a, b - a)) kept = blocks.text;
    }
    // The root block names it from now on; the blocks of earlier keeps of this entry come back
    // free as the version they belonged to goes.
    writeRootBlockOf(kept);
}
