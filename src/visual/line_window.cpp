#include "visual/line_window.h"

#include "host/characters.h"
#include "options/options.h"
#include "textstore/lines.h"

#include <algorithm>
#include <array>

namespace {

// A character with its combining marks fits; a longer run of marks is stepped over in part.
constexpr Column Reach = 256;

// The bytes of the line from `from` to at most `to` + Reach, NUL ended; their count.
struct Window {
    std::array<char, 3 * Reach + 1> bytes;
    Column from;
    Column length;
};

Window readWindow(LineNumber line, Column from, Column to) {
    Window w;
    w.from = std::max<Column>(from, 0);
    Column n = std::min<Column>(to + Reach - w.from, static_cast<Column>(w.bytes.size()) - 1);
    w.length = readLinePart(line, w.from, w.bytes.data(), n);
    if (w.length < 0) w.length = 0;
    w.bytes[static_cast<size_t>(w.length)] = '\0';
    return w;
}

Column intoLine(LineNumber line, Column col) {
    return std::clamp<Column>(col, 0, lineLength(line));
}

// The column a step back from col gives (characters::previous or characters::start), taken in
// a window of the line that ends a little after col.
Column backInWindow(LineNumber line, Column col, int (*step)(const char*, int, bool)) {
    col = intoLine(line, col);
    if (col == 0) return 0;
    Window w = readWindow(line, col - Reach, col);
    return w.from + step(w.bytes.data(), static_cast<int>(col - w.from), options::utf8Text());
}

} // namespace

namespace linewindow {

Column nextCharacter(LineNumber line, Column col) {
    col = intoLine(line, col);
    Window w = readWindow(line, col, col);
    return col + characters::next(w.bytes.data(), 0, options::utf8Text());
}

Column previousCharacter(LineNumber line, Column col) {
    return backInWindow(line, col, characters::previous);
}

Column characterStart(LineNumber line, Column col) {
    return backInWindow(line, col, characters::start);
}

} // namespace linewindow
