// Line addresses of ex commands: ".", "$", numbers, marks, patterns, and "+" / "-" offsets.
#include "ex/ex.h"
#include "regex/search.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Above every line a text can hold (a typed number past it names no line).
constexpr LineNumber LineNumberLimit = INT64_MAX / 16;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A typed number; one above LineNumberLimit names no line at all, and gives -1 (its digits are
// read all the same).
long readNumber(const char*& p) {
    long n = 0;
    while (isDigit(*p)) {
        n = n * 10 + (*p++ - '0');
        if (n > LineNumberLimit) n = LineNumberLimit + 1;
    }
    return n > LineNumberLimit ? -1 : n;
}

void refuseLine() {
    showError("Invalid line number -- must be from 1 to %ld",
              static_cast<long>(textstore::blocks.lineCount));
}

Position lineAddress(long line) {
    return makePosition(static_cast<LineNumber>(line), 0);
}

Position markAddress(char name) {
    if (name == '\'' || name == '`') {
        Position previous = textstore::lines.marks[PreviousContextMark];
        return isSet(previous) ? previous : lineAddress(1);
    }
    if (name >= 'a' && name <= 'z') {
        Position mark = textstore::lines.marks[name - 'a'];
        if (!isSet(mark)) showError("mark '%c is unset", name);
        return mark;
    }
    // No message: the address fails, and a script says why.
    std::array<char, 48> reason;
    std::snprintf(reason.data(), reason.size(), "'%c names no mark", name);
    reportFailure(reason.data());
    return NoPosition;
}

// A "/" or "?" pattern address: p is at the delimiter and is left after the closing one.
Position patternAddress(const char*& p, Position mark) {
    char delimiter = *p++;
    // The delimiter and the pattern up to the closing one, whole.
    std::string text(1, delimiter);
    while (*p && *p != delimiter) {
        if (*p == '\\' && p[1]) {
            text += *p;
            p++;
        }
        text += *p;
        p++;
    }
    if (*p == delimiter) p++;
    if (!isSet(mark)) return NoPosition;
    if (lineOf(mark) < 1 || lineOf(mark) > textstore::blocks.lineCount) {
        refuseLine();
        return NoPosition;
    }

    Position start = lineStart(mark);
    if (delimiter == '?') return searchBackward(start, text.c_str());
    Column length = lineLength(lineOf(start));
    if (length > 0) start = plusColumns(start, length - 1);
    return searchForward(start, text.c_str());
}

} // namespace

const char* parse_address(const char* text, Position& mark) {
    const char* p = text;
    const LineNumber last = textstore::blocks.lineCount;
    do {
        if (*p == ';') p++;
        while (*p == ' ' || *p == '\t') p++;

        if (*p == '.') {
            mark = cursor;
            p++;
        } else if (*p == '$') {
            mark = lineAddress(last);
            p++;
        } else if (isDigit(*p)) {
            long n = readNumber(p);
            if (n < 0) {
                refuseLine();
                mark = NoPosition;
                return p;
            }
            mark = lineAddress(n);
        } else if (*p == '\'') {
            if (!p[1]) {
                p++;
                mark = NoPosition;
                reportFailure("' with no mark name after it");
            } else {
                mark = markAddress(p[1]);
                p += 2;
            }
        } else if (*p == '/' || *p == '?') {
            mark = patternAddress(p, mark);
        }
        if (!isSet(mark)) return p;

        if (*p == '+' || *p == '-') {
            bool down = *p++ == '+';
            long n = readNumber(p);
            if (n < 0) {
                refuseLine();
                mark = NoPosition;
                return p;
            }
            if (n == 0) n = 1;
            long line = lineOf(mark) + (down ? n : -n);
            mark = line >= 1 && line <= last ? lineAddress(line) : NoPosition;
            if (!isSet(mark) && (*p == ';' || *p == '+' || *p == '-')) {
                // The address fails here without a message (the check below reports only
                // an address that ends outside the text).
                std::array<char, 64> reason;
                std::snprintf(reason.data(), reason.size(),
                              "Invalid line number -- must be from 1 to %ld",
                              static_cast<long>(last));
                reportFailure(reason.data());
            }
        }
    } while (*p == ';' || *p == '+' || *p == '-');

    if (lineOf(mark) < 1 || lineOf(mark) > last) {
        refuseLine();
        mark = NoPosition;
    }
    return p;
}
