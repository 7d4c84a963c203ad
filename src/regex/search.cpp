// Forward and backward searches through the text, with wrapscan, "(wrapped)" and line offsets.
#include "regex/search.h"

#include "host/report.h"
#include "host/signals.h"
#include "options/options.h"
#include "regex/regex.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace search {

SearchState state = {nullptr, false, true, false};

// The pattern belongs to state, so it is freed here and the pointer cleared at once. A repeat
// after this finds no pattern and reports "No previous expression".
void resetSearch() {
    freePattern(state.lastPattern);
    state.lastPattern = nullptr;
    state.backward = false;
    state.wrapNotice = true;
    state.offsetUsed = false;
}

} // namespace search

namespace {

using search::state;

// One search's working data. The pattern is borrowed from state.lastPattern, so it stays valid
// only until prepare takes a new pattern or resetSearch runs.
struct Request {
    CompiledPattern* pattern;
    bool hasOffset;
    long offset;
};

// Splits "/pattern/offset", compiles the pattern and makes it the last search's pattern.
bool prepare(const char* text, Request& request) {
    request = {nullptr, false, 0};
    if (text == nullptr) {
        if (state.lastPattern == nullptr) {
            showError("No previous expression");
            return false;
        }
        // Only the pattern is remembered, not the offset: after "/foo/+2", a repeat lands on the
        // match itself.
        request.pattern = state.lastPattern;
        return true;
    }
    char delimiter = text[0];
    const char* p = delimiter ? text + 1 : text;
    // The pattern runs to the delimiter, whole.
    std::string pattern;
    while (*p && *p != delimiter) {
        // A backslash is copied together with the character after it, so an escaped delimiter does
        // not end the pattern: "/a\/b/+2" gives the pattern a\/b and the offset 2.
        if (*p == '\\' && p[1]) {
            pattern += *p;
            p++;
        }
        pattern += *p;
        p++;
    }
    // For an empty text the delimiter is NUL and equals *p at the end; the second test keeps p
    // from stepping past the terminator.
    if (*p == delimiter && delimiter) {
        p++;
        // A closing delimiter with nothing after it is no offset, so "/foo/" still returns the
        // match's own column, while "/foo/+0" returns column 0.
        if (*p) {
            request.hasOffset = true;
            request.offset = std::strtol(p, nullptr, 10);
        }
    }
    CompiledPattern* compiled = compilePattern(pattern.c_str());
    if (compiled == nullptr) return false;
    // The old pattern goes only once the new one has compiled, so a bad expression leaves the
    // previous one ready for a repeat.
    freePattern(state.lastPattern);
    state.lastPattern = compiled;
    request.pattern = compiled;
    return true;
}

// The column of the first match on the line at or after column `from`, or -1.
int matchFrom(CompiledPattern* pattern, const char* line, int length, int from) {
    // A start equal to length is allowed, so that an expression can match the empty stretch at the
    // line's end.
    if (from > length) return -1;
    if (!matchPatternFrom(pattern, line, length, from)) return -1;
    return static_cast<int>(pattern->startp[0] - line);
}

// The column of the last match whose start lies before column `limit`, or -1. Each further
// attempt begins where the previous match ended, at least one character after its start.
int lastMatchBefore(CompiledPattern* pattern, const char* line, int length, int limit) {
    int best = -1;
    int from = 0;
    while (from <= length) {
        int start = matchFrom(pattern, line, length, from);
        if (start < 0 || start >= limit) break;
        best = start;
        int end = static_cast<int>(pattern->endp[0] - line);
        // Matches do not overlap: "aa" in "aaaa" is tried at 0 and then at 2, and the result is 2.
        // An empty match has end equal to start, and the extra step keeps the loop from standing
        // still.
        from = end > start ? end : start + 1;
    }
    return best;
}

Position finish(const Request& request, LineNumber line, Column column, bool wrapped) {
    // Cleared first, so that a plain match or a refused offset does not keep the line-wise mark of
    // an earlier search.
    state.offsetUsed = false;
    Position result = makePosition(line, column);
    if (request.hasOffset) {
        long target = line + request.offset;
        if (target < 1 || target > textstore::blocks.lineCount) {
            showError("search offset too big");
            return NoPosition;
        }
        result = makePosition(static_cast<LineNumber>(target), 0);
        state.offsetUsed = true;
    }
    if (wrapped && state.wrapNotice) showMessage("(wrapped)");
    return result;
}

Position forward(Position from, const Request& request) {
    const LineNumber lines = textstore::blocks.lineCount;
    LineNumber line = lineOf(from);
    Column column = columnOf(from) + 1;
    if (line < 1) {
        line = 1;
        column = 0;
    }
    // Past the last character the search goes on at the next line. This may make line one more
    // than lines, which the loop treats as the bottom.
    if (line <= lines && column >= lineLength(line)) {
        line++;
        column = 0;
    }
    const LineNumber startLine = line;
    bool wrapped = false;
    for (;;) {
        if (line > lines) {
            if (!options::state.wrapscan) {
                showError("Hit bottom without finding RE");
                return NoPosition;
            }
            if (wrapped || lines < 1) {
                showError("Not found");
                return NoPosition;
            }
            wrapped = true;
            line = 1;
            column = 0;
        }
        // Tested before each line is fetched, so a long search can be broken off; it then fails
        // without a message.
        if (interruptPending) return NoPosition;
        const char* text = fetchLine(line);
        int length = static_cast<int>(std::strlen(text));
        // column is 0 or a column inside the line
        int found = matchFrom(request.pattern, text, length, static_cast<int>(column));
        if (found >= 0) return finish(request, line, found, wrapped);
        // After the wrap the start line is searched once more, from column 0, which finds a match
        // that stands before the original starting point.
        if (wrapped && line >= startLine) {
            showError("Not found");
            return NoPosition;
        }
        line++;
        column = 0;
    }
}

Position backward(Position from, const Request& request) {
    const LineNumber lines = textstore::blocks.lineCount;
    LineNumber line = lineOf(from);
    Column limit = columnOf(from);
    // A position below the text counts as the end of the last line, so that whole line is
    // searched.
    if (line > lines) {
        line = lines;
        limit = EndOfLineColumn;
    }
    const LineNumber startLine = line;
    bool wrapped = false;
    for (;;) {
        if (line < 1) {
            if (!options::state.wrapscan) {
                showError("Hit top without finding RE");
                return NoPosition;
            }
            if (wrapped || lines < 1) {
                showError("Not found");
                return NoPosition;
            }
            wrapped = true;
            line = lines;
            limit = EndOfLineColumn;
        }
        if (interruptPending) return NoPosition;
        const char* text = fetchLine(line);
        int length = static_cast<int>(std::strlen(text));
        // A match may start anywhere in the line, up to its end, before the limit.
        int found = lastMatchBefore(request.pattern, text, length,
                                    static_cast<int>(std::min<Column>(limit, length + 1)));
        if (found >= 0) return finish(request, line, found, wrapped);
        // On the second visit the start line has no limit, so a match at or after the original
        // position is found before giving up.
        if (wrapped && line <= startLine) {
            showError("Not found");
            return NoPosition;
        }
        line--;
        limit = EndOfLineColumn;
    }
}

} // namespace

Position searchForward(Position from, const char* text) {
    Request request;
    if (!prepare(text, request)) return NoPosition;
    // The direction changes only after the pattern was accepted, but before the search, so it
    // holds even when nothing is found.
    if (text) state.backward = false;
    return forward(from, request);
}

Position searchBackward(Position from, const char* text) {
    Request request;
    if (!prepare(text, request)) return NoPosition;
    if (text) state.backward = true;
    return backward(from, request);
}

Position searchAgain(Position from, bool reverse) {
    Request request;
    if (!prepare(nullptr, request)) return NoPosition;
    // The flags are compared, not stored: after "?", reverse false goes backward and reverse true
    // goes forward.
    return state.backward != reverse ? backward(from, request) : forward(from, request);
}
