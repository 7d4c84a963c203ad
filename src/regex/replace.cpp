// The replacement text of a substitution: "~", "&", groups and case changes.
#include "host/characters.h"
#include "host/charclass.h"
#include "host/report.h"
#include "options/options.h"
#include "regex/regex.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds the text that replaces a match, in two passes over the replacement. The first resolves
// "~" into the previous replacement and yields an allocated string; the second walks that string,
// copying groups through the pattern's start and end pointers and applying case changes. Those
// pointers reach into the matched subject, which must stay alive and unchanged until the second
// pass is done. For many matches a caller expands once, runs the second pass per match, then frees
// the string or hands it to keepReplacement; substituteText does the whole sequence for one match.
enum class CaseMode { None, LowerAll, UpperAll, LowerNext, UpperNext };

// First pass: the length of the replacement with "~" expanded, or -1 when it asks for the
// previous replacement and there is none. With out non-null the text is written there.
long expandTilde(const char* text, const char* previous, char* out, bool magic) {
    long length = 0;
    auto put = [&](char ch) {
        if (out) out[length] = ch;
        length++;
    };
    for (const char* s = text; *s; s++) {
        bool escaped = *s == '\\' && s[1] != '\0';
        if (escaped && s[1] == '~') {
            if (magic) {
                // The backslash is kept so that the second pass takes "\~" as a plain escape and
                // writes a bare "~".
                put('\\');
                put('~');
            } else {
                if (previous == nullptr) return -1;
                // The saved text was expanded before it was kept, so it is copied without another
                // look for "~".
                for (const char* q = previous; *q; q++) put(*q);
            }
            s++;
        } else if (escaped) {
            // Both characters go over together: in "\\~" the second backslash is used up here and
            // cannot escape the "~" after it.
            put(s[0]);
            put(s[1]);
            s++;
        } else if (*s == '~' && magic) {
            if (previous == nullptr) return -1;
            for (const char* q = previous; *q; q++) put(*q);
        } else {
            put(*s);
        }
    }
    return length;
}

// The sink of the second pass: it appends to grows when that is set, only counts when out is null,
// and otherwise writes to out.
struct Output {
    char* out;
    int room; // bytes available for text (the NUL is kept apart)
    int length;
    bool overflow;
    std::string* grows = nullptr; // set: the text is appended here, with no bound

    void put(char ch) {
        if (grows) {
            grows->push_back(ch);
            return;
        }
        if (length >= room) {
            overflow = true;
            return;
        }
        if (out) out[length] = ch;
        length++;
    }
};

// Second pass: writes (or with out null, only measures) the result.
void expandMatch(const CompiledPattern* pattern, const char* text, Output& o, bool magic) {
    CaseMode mode = CaseMode::None;
    auto insertGroup = [&](int g) {
        const char* from = pattern->startp[g];
        const char* to = pattern->endp[g];
        // An unset group inserts nothing and leaves a pending one-character change to the next
        // group.
        if (from == nullptr || to == nullptr) return;
        for (const char* q = from; q < to; q++) {
            // The case this character takes; a change for the next character alone ends here.
            bool upper = mode == CaseMode::UpperAll || mode == CaseMode::UpperNext;
            bool lower = mode == CaseMode::LowerAll || mode == CaseMode::LowerNext;
            if (mode == CaseMode::UpperNext || mode == CaseMode::LowerNext) mode = CaseMode::None;
            unsigned char ch = static_cast<unsigned char>(*q);
            if (ch >= 0x80 && pattern->utf8) {
                // A character of more than one byte: its case comes from the locale's tables.
                int length;
                char32_t code = characters::decode(q, 0, true, &length);
                // An invalid sequence, or one running past the group's end, is handled below as a
                // single byte.
                if (code != characters::Invalid && q + length <= to) {
                    if (upper)
                        code = characters::toUpper(code);
                    else if (lower)
                        code = characters::toLower(code);
                    char bytes[4];
                    int n = characters::encode(code, bytes);
                    // The changed character may encode to another number of bytes than it was read
                    // from, hence n and not length.
                    for (int k = 0; k < n; k++) o.put(bytes[k]);
                    // The loop's own q++ steps over the last byte.
                    q += length - 1;
                    continue;
                }
            }
            if (upper)
                ch = charclass::toUpperCase(ch);
            else if (lower)
                ch = charclass::toLowerCase(ch);
            o.put(static_cast<char>(ch));
        }
    };
    for (const char* s = text; *s; s++) {
        if (*s == '&' && magic) {
            insertGroup(0);
        } else if (*s == '\\' && s[1] != '\0') {
            char next = *++s;
            if (next == '&') {
                if (magic)
                    o.put('&');
                else
                    insertGroup(0);
            } else if (next >= '0' && next <= '9') {
                insertGroup(next - '0');
            } else if (next == 'U') {
                mode = CaseMode::UpperAll;
            } else if (next == 'L') {
                mode = CaseMode::LowerAll;
            } else if (next == 'u') {
                mode = CaseMode::UpperNext;
            } else if (next == 'l') {
                mode = CaseMode::LowerNext;
            } else if (next == 'E' || next == 'e') {
                mode = CaseMode::None;
            } else {
                o.put(next);
            }
        } else if (*s == '\r') {
            // A bare carriage return becomes a line break; one after a backslash took the branch
            // above and stays as it is.
            o.put('\n');
        } else {
            o.put(*s);
        }
    }
}

} // namespace

char* expandReplacement(const char* replacement) {
    bool magic = options::state.magic != 0;
    const char* previous = regex::state.previousReplacement;
    long expandedLength = expandTilde(replacement, previous, nullptr, magic);
    if (expandedLength < 0) {
        showError("RE error: %s", "No prev text to substitute for ~");
        return nullptr;
    }
    char* expanded = static_cast<char*>(std::malloc(static_cast<size_t>(expandedLength) + 1));
    if (expanded == nullptr) {
        showError("RE error: %s", "Not enough memory for ~ expansion");
        return nullptr;
    }
    // The same arguments as in the measuring call, so exactly expandedLength bytes are written.
    expandTilde(replacement, previous, expanded, magic);
    expanded[expandedLength] = '\0';
    return expanded;
}

// Takes ownership: the text must come from malloc, and the next call frees it.
void keepReplacement(char* expanded) {
    std::free(regex::state.previousReplacement);
    regex::state.previousReplacement = expanded;
}

int substituteExpanded(CompiledPattern* pattern, const char* expanded, char* out, int room) {
    bool magic = options::state.magic != 0;
    // Measure first, so that a result that does not fit leaves out untouched.
    Output measure{nullptr, room - 1, 0, false};
    expandMatch(pattern, expanded, measure, magic);
    // An empty result never calls put and so never overflows; room < 1 catches the missing place
    // for the NUL. With room 4, "abc" fits and "abcd" does not.
    if (room < 1 || measure.overflow) {
        showError("RE error: %s", "Replacement text too long");
        return -1;
    }
    Output o{out, room - 1, 0, false};
    expandMatch(pattern, expanded, o, magic);
    out[o.length] = '\0';
    return o.length;
}

// The subject must not live in out, whose storage may move as it grows.
void appendReplacement(CompiledPattern* pattern, const char* expanded, std::string& out) {
    Output o{nullptr, 0, 0, false, &out};
    expandMatch(pattern, expanded, o, options::state.magic != 0);
}

int substituteText(CompiledPattern* pattern, const char* replacement, char* out, int room) {
    char* expanded = expandReplacement(replacement);
    if (expanded == nullptr) return -1;
    int n = substituteExpanded(pattern, expanded, out, room);
    if (n < 0) {
        std::free(expanded);
        return -1;
    }
    // Kept only after success, so a refused result leaves the earlier text for the next "~".
    keepReplacement(expanded);
    return n;
}
