// Cut buffers: a cut is a version of the text it was cut from, sharing that text's blocks in
// its temporary file; the file stays while a buffer holds a cut of it.
#include "textstore/cutbuffers.h"

#include "host/characters.h"
#include "host/files.h"
#include "host/report.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/levels.h"
#include "textstore/callbacks.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cstring>

namespace textstore {

// Zero initialisation leaves every buffer empty (blockCount 0) and no name selected, so no set-up
// call is needed. A name set by selectCutBuffer lasts for one cut or paste: both clear it, also
// when they refuse the name.
CutState cuts = {};

} // namespace textstore

using textstore::blocks;
using textstore::cuts;
using textstore::lines;

namespace {

// The longest cut kept as its text rather than as a version of the text it came from.
constexpr int64_t ShortCut = 64 * 1024;

bool repeating() {
    return textstore::callbacks.dotRepeating && textstore::callbacks.dotRepeating();
}

bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

// Makes room for n fresh cuts in front of the numbered buffers: the last n are let go, the rest
// move down n, and the first n are left empty.
void shiftNumberedBuffers(int n) {
    if (n <= 0) return;
    for (int i = NumberedBuffers - n; i < NumberedBuffers; i++) freeCutBuffer(cuts.numbered[i]);
    for (int i = NumberedBuffers - 1; i >= n; i--) cuts.numbered[i] = std::move(cuts.numbered[i - n]);
    for (int i = 0; i < n; i++) cuts.numbered[i] = CutBuffer{};
}

// The text from..to as a version of its own: the text's version with what lies outside taken
// off, sharing every block but the two at its ends. False when the temporary folder had no room.
bool sliceText(Position from, Position to, textstore::Version& out) {
    int64_t a = offsetOf(from);
    int64_t b = lineOf(to) > blocks.lineCount ? blocks.text.bytes() : offsetOf(to);
    if (b < a) b = a;
    textstore::Version v = blocks.text;
    textstore::Store& s = textstore::store();
    if (!s.reserve(2 * s.roomForChange(v, true, 0))) return false;
    textstore::Store::Reserved reserved(s);
    if (!s.erase(v, b, v.bytes() - b) || !s.erase(v, 0, a) || !s.writeIndex(v)) return false;
    out = std::move(v);
    return true;
}

} // namespace

bool beginLineCuts(LineCuts& line) {
    line = LineCuts{};
    return cuts.selected == 0 && !repeating();
}

void addLineCut(LineCuts& line, const char* text, long length) {
    line.ring[static_cast<size_t>(line.count % NumberedBuffers)].assign(text,
                                                                         static_cast<size_t>(length));
    line.count++;
}

void finishLineCuts(LineCuts& line) {
    int fresh = static_cast<int>(std::min<long>(line.count, NumberedBuffers));
    if (fresh > 0) cuts.remembered = 0; // what cutText records for a cut into no named buffer
    shiftNumberedBuffers(fresh);
    for (int i = 0; i < fresh; i++) {
        // Buffer 1 holds the last cut, buffer 2 the one before it, and so on.
        long cut = line.count - 1 - i;
        CutBuffer& buffer = cuts.numbered[i];
        buffer.text = std::move(line.ring[static_cast<size_t>(cut % NumberedBuffers)]);
        buffer.held = true;
        buffer.lineMode = 1;
    }
    line = LineCuts{};
}

void selectCutBuffer(int name) {
    cuts.selected = name;
}

void cutText(Position from, Position to) {
    bool lineMode = columnOf(from) == 0 && columnOf(to) == 0;
    int name = cuts.selected;
    if (repeating() && name == 0)
        name = cuts.remembered;
    else if (!repeating() && name != '.')
        cuts.remembered = name;

    CutBuffer* buffer;
    bool appended = false;
    Position pastedEnd = NoPosition;
    if (name == 0) {
        shiftNumberedBuffers(1);
        buffer = &cuts.numbered[0];
    } else if (isLower(name) || name == '.') {
        buffer = &cuts.named[name == '.' ? DotBuffer : name - 'a'];
        freeCutBuffer(*buffer);
    } else if (isUpper(name)) {
        buffer = &cuts.named[name - 'A'];
        if (buffer->held) {
            if (!lineMode && buffer->lineMode) {
                Position original = from;
                from = lineStart(from);
                if (!(columnOf(to) == 0 && to != original)) to = makePosition(lineOf(to) + 1, 0);
                lineMode = true;
            }
            lines.marks[CutWorkMarkEnd] = to;
            beginChange(false);
            cuts.selected = name - 'A' + 'a';
            Position end = pasteText(from, false, true);
            cuts.remembered = name;
            if (end == NoPosition) {
                endChange();
                return;
            }
            appended = true;
            // Just past the last character pasted.
            pastedEnd = columnOf(end) == EndOfLineColumn ? makePosition(lineOf(end) + 1, 0)
                                                         : makePosition(lineOf(end), columnOf(end) + 1);
            to = lines.marks[CutWorkMarkEnd];
        }
        freeCutBuffer(*buffer);
    } else {
        showError("Invalid cut buffer name: \"%c", name);
        cuts.selected = 0;
        cuts.remembered = 0;
        return;
    }
    cuts.selected = 0;
    buffer->lineMode = lineMode ? 1 : 0;
    if (columnOf(from) == 0 && columnOf(to) == 0) {
        lines.reportCount = lineOf(to) - lineOf(from);
        lines.reportLabel = "yanked";
    }
    int64_t a = blocks.file ? offsetOf(from) : 0;
    int64_t b = !blocks.file ? 0 : lineOf(to) > blocks.lineCount ? blocks.text.bytes() : offsetOf(to);
    if (blocks.file && b > a && b - a <= ShortCut) {
        // A short cut is kept as its text: it then holds no temporary file, which a cut of a few
        // characters would otherwise keep whole after its text is given up.
        buffer->text.resize(static_cast<size_t>(b - a));
        textstore::store().read(blocks.text, a, b - a, buffer->text.data());
        buffer->held = true;
    } else if (blocks.file && sliceText(from, to, buffer->cut)) {
        buffer->file = blocks.file;
        buffer->held = true;
    } else {
        showError("The temporary folder is full: the cut text is not kept");
    }
    if (appended) {
        long report = lines.reportCount;
        deleteText(from, pastedEnd);
        lines.reportCount = report;
        lines.reportLabel = "yanked";
        endChange();
    }
}

Position pasteText(Position at, bool after, bool returnEnd) {
    int name = cuts.selected;
    if (repeating() && name == 0) {
        if (cuts.remembered >= '1' && cuts.remembered <= '8') cuts.remembered++;
        name = cuts.remembered;
    } else if (!repeating() && name != '.') {
        cuts.remembered = name;
    }
    CutBuffer* buffer;
    if (isLower(name))
        buffer = &cuts.named[name - 'a'];
    else if (isUpper(name))
        buffer = &cuts.named[name - 'A'];
    else if (name >= '1' && name <= '9')
        buffer = &cuts.numbered[name - '1'];
    else if (name == '.')
        buffer = &cuts.named[DotBuffer];
    else if (name == 0)
        buffer = &cuts.numbered[0];
    else {
        showError("Invalid cut buffer name: \"%c", name);
        cuts.selected = 0;
        return NoPosition;
    }
    if (!buffer->held || (buffer->text.empty() && buffer->cut.bytes() == 0)) {
        if (name)
            showError("Cut buffer \"%c is empty", name);
        else
            showError("Cut buffer is empty");
        cuts.selected = 0;
        return NoPosition;
    }
    cuts.selected = 0;
    if (buffer->lineMode) {
        at = lineStart(at);
        if (after) at = makePosition(lineOf(at) + 1, 0);
    } else if (after) {
        bool emptyLine =
            lineOf(at) >= 1 && lineOf(at) <= blocks.lineCount && lineLength(lineOf(at)) == 0;
        // After the whole character at the cursor, its combining marks too.
        if (!(columnOf(at) == 0 && emptyLine))
            at = makePosition(lineOf(at), characters::next(fetchLine(lineOf(at)), columnOf(at),
                                                           options::utf8Text()));
    }
    lines.marks[CutWorkMarkStart] = at;
    beginChange(false);
    bool refused = false;
    if (!buffer->text.empty()) {
        insertText(at, buffer->text.c_str());
        refused = lines.refused;
    } else {
        // Keep the cut's file while it is read (a paste can end the text it came from).
        std::shared_ptr<textstore::TempFile> file = buffer->file;
        textstore::Version cut = buffer->cut;
        insertVersion(at, file->store, cut);
        refused = lines.refused;
    }
    if (refused && lines.marks[CutWorkMarkStart] > at) {
        // The text did not fit: what was pasted already is taken out again.
        deleteText(at, lines.marks[CutWorkMarkStart]);
        lines.refused = true;
    }
    endChange();
    if (refused) return NoPosition;
    lines.reportCount = lineOf(lines.marks[CutWorkMarkStart]) - lineOf(at);
    lines.reportLabel = "pasted";
    if (!returnEnd) return at;
    Position end = lines.marks[CutWorkMarkStart];
    // The last character pasted: before the end, or the end of the line before it.
    if (columnOf(end) > 0) return makePosition(lineOf(end), columnOf(end) - 1);
    return makePosition(lineOf(end) - 1, EndOfLineColumn);
}

std::string cutBufferContents(const CutBuffer& buffer) {
    if (!buffer.held) return {};
    if (!buffer.text.empty() || !buffer.file) return buffer.text;
    std::string out(static_cast<size_t>(buffer.cut.bytes()), '\0');
    if (!out.empty()) buffer.file->store.read(buffer.cut, 0, buffer.cut.bytes(), out.data());
    return out;
}

long cutBufferText(int name, char* destination, long size) {
    if (!isLower(name)) return -1;
    CutBuffer& buffer = cuts.named[name - 'a'];
    if (!buffer.held) return 0;
    long length = buffer.text.empty() ? static_cast<long>(buffer.cut.bytes())
                                      : static_cast<long>(buffer.text.size());
    if (length >= size) return length;
    std::string text = cutBufferContents(buffer);
    std::memcpy(destination, text.data(), static_cast<size_t>(length));
    destination[length] = '\0';
    return length;
}

void freeCutBuffer(CutBuffer& buffer) {
    buffer.cut.clear();
    buffer.file.reset();
    buffer.text.clear();
    buffer.held = false;
    buffer.lineMode = 0;
}

void releaseNumberedCutBuffers() {
    if (blocks.file) storeFileName(nullptr);
    for (CutBuffer& b : cuts.numbered) freeCutBuffer(b);
    // The text and every version of it go; the file goes with them unless a named buffer keeps
    // a cut of it.
    blocks.text.clear();
    blocks.groupStart.clear();
    textstore::undoLevels.levels.clear();
    textstore::undoLevels.at = 0;
    blocks.file.reset();
    blocks.tempHandle = -1;
    blocks.lineCount = 0;
    blocks.changeCounter++;
}

void releaseAllCutBuffers() {
    for (CutBuffer& b : cuts.named) freeCutBuffer(b);
    releaseNumberedCutBuffers();
}
