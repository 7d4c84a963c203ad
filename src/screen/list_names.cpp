// Names in the argument list's form: blanks separate them, a backslash keeps a blank inside.
#include "screen/list_names.h"

#include <array>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool writeListName(const char* name, char* out, int size) {
    int at = 0;
    for (const char* p = name; *p; ++p) {
        // A backslash is doubled only where readListName would take it as an escape; one at the
        // end counts too, since a separating blank may follow it. So a\b stays as it is.
        bool escaped = isBlank(*p) || (*p == '\\' && (!p[1] || isBlank(p[1]) || p[1] == '\\'));
        // The >= keeps room for the final null: size 4 holds three characters.
        if (at + (escaped ? 2 : 1) >= size) {
            if (size > 0) out[0] = '\0';
            return false;
        }
        if (escaped) out[at++] = '\\';
        out[at++] = *p;
    }
    if (size <= 0) return false;
    out[at] = '\0';
    return true;
}

const char* readListName(const char* text, char* out, int size) {
    const char* p = text;
    while (isBlank(*p)) p++;
    if (!*p) {
        if (size > 0) out[0] = '\0';
        return nullptr;
    }
    int at = 0;
    for (; *p && !isBlank(*p); ++p) {
        if (*p == '\\' && (isBlank(p[1]) || p[1] == '\\')) ++p;
        // An overlong name is cut, but the scan goes on, so the returned pointer still lies past
        // the whole name.
        if (at + 1 < size) out[at++] = *p;
    }
    if (size > 0) out[at] = '\0';
    return p;
}

bool holdsSeveralNames(const char* text) {
    static std::array<char, 2048> name;
    const char* end = readListName(text, name.data(), static_cast<int>(name.size()));
    // Only the returned pointers matter here, so a cut name does no harm.
    return end && readListName(end, name.data(), static_cast<int>(name.size()));
}
