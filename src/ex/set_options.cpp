// Start-up values from the environment, and the parser of `set` arguments.
#include "options/options.h"

#include "ex/set_options.h"
#include "host/characters.h"
#include "host/charclass.h"
#include "host/editor_mode.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using options::optionTable;
using options::state;
using options::status;

namespace {

// Copies value into a string option's storage when it fits; a longer value is refused.
bool storeString(const options::OptionEntry& row, const char* value) {
    size_t length = std::strlen(value);
    if (length >= row.capacity) return false;
    std::memcpy(row.value, value, length + 1);
    return true;
}

int optionRow(const char* name) {
    return options::findOption(name);
}

bool isValueEnd(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Reads the leading decimal number of the text, saturating far above any option's maximum.
long leadingNumber(const char* text) {
    long n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        n = n * 10 + (*text - '0');
        if (n > 100000) n = 100000;
    }
    return n;
}

// Cuts the next assignment out of the text in place: the name (a run of word characters),
// and after "=" the value, with double quotes and backslashes resolved; a "?" after the name
// asks for the value (query). Returns the text after it, or null at the end.
char* nextAssignment(char* p, char*& name, char*& value, bool& query) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) return nullptr;

    name = p;
    value = nullptr;
    query = false;
    while (*p && charclass::isWordChar(static_cast<unsigned char>(*p))) p++;
    if (*p == '?') {
        query = true;
        *p++ = '\0';
    } else if (*p == '=') {
        *p++ = '\0';
        value = p;
        char* out = p;
        bool quoted = false;
        while (*p) {
            char c = *p;
            if (c == '"') {
                quoted = !quoted;
                p++;
            } else if (c == '\\' && p[1]) {
                *out++ = p[1];
                p += 2;
            } else if (!quoted && isValueEnd(c)) {
                p++;
                break;
            } else {
                *out++ = c;
                p++;
            }
        }
        *out = '\0';
    } else if (*p) {
        *p++ = '\0';
    }
    return p;
}

enum Prefix { NoPrefix, Negate, Toggle };

// The row an assignment names, after taking off a "no" or "neg" prefix of a name without a
// value; -1 when there is none.
int resolveName(char*& name, const char* value, Prefix& prefix) {
    prefix = NoPrefix;
    // The short name of novice begins with "no" too; both names of novice are taken as they are.
    if (!value && std::strcmp(name, "novice") != 0 && std::strcmp(name, "nov") != 0) {
        if (std::strncmp(name, "no", 2) == 0) {
            name += 2;
            prefix = Negate;
        } else if (std::strncmp(name, "neg", 3) == 0) {
            name += 3;
            prefix = Toggle;
        }
    }
    return optionRow(name);
}

// The row a query names ("name?" takes the name as it is), or the row a number or string option
// without a value names: both show the value and change nothing. -1 for any other assignment.
int shownRow(char* name, const char* value, bool query) {
    if (query) {
        // "noai?" asks for ai as well.
        int row = optionRow(name);
        Prefix prefix;
        char* bare = name;
        return row >= 0 ? row : resolveName(bare, nullptr, prefix);
    }
    if (value) return -1;
    Prefix prefix;
    int row = resolveName(name, value, prefix);
    return row >= 0 && prefix == NoPrefix && optionTable[row].type != options::OptionBoolean ? row
                                                                                             : -1;
}

void showValue(const options::OptionEntry& row) {
    switch (row.type) {
    case options::OptionBoolean:
        showMessage("%s%s", *static_cast<uint8_t*>(row.value) ? "" : "no", row.name);
        break;
    case options::OptionNumber:
        showMessage("%s=%d", row.name, static_cast<options::NumberValue*>(row.value)->value);
        break;
    default:
        showMessage("%s=\"%s\"", row.name, static_cast<char*>(row.value));
        break;
    }
}

void applyAssignment(char* name, char* value, bool query) {
    if (query || shownRow(name, value, false) >= 0) {
        int row = shownRow(name, value, query);
        if (row < 0) {
            showError("invalid option name \"%s\"", name);
            return;
        }
        showValue(optionTable[row]);
        return;
    }
    Prefix prefix;
    int row = resolveName(name, value, prefix);
    if (row < 0) {
        showError("invalid option name \"%s\"", name);
        return;
    }
    const options::OptionEntry& entry = optionTable[row];
    uint8_t& flags = status.flags[row];
    if (!(flags & options::Settable)) {
        showError("option \"%s\" can't be altered", name);
        return;
    }
    if ((flags & options::StartupOnly) && textstore::blocks.lineCount >= 1) {
        showError("option \"%s\" can only be set in a %s file", name, "tamzo.rc");
        return;
    }

    if (value) {
        switch (entry.type) {
        case options::OptionBoolean:
            showError("option \"[no]%s\" is boolean", name);
            break;
        case options::OptionNumber: {
            auto* number = static_cast<options::NumberValue*>(entry.value);
            long n = leadingNumber(value);
            if (n == 0 && value[0] != '0') {
                showError("option \"%s\" must have a numeric value", name);
            } else if (n < number->minimum || n > number->maximum) {
                showError("option \"%s\" must have a value between %d and %d", name,
                          number->minimum, number->maximum);
            } else {
                number->value = static_cast<uint16_t>(n);
                flags |= options::WasSet;
            }
            break;
        }
        default:
            if (storeString(entry, value)) {
                flags |= options::WasSet;
            } else {
                showError("option \"%s\" can't be longer than %d characters", name,
                          entry.capacity - 1);
            }
            break;
        }
        if (flags & options::Redraw) redraw(NoPosition);
        return;
    }

    if (entry.type != options::OptionBoolean) {
        showError("option \"%s\" must be given a value", name);
        return;
    }
    auto* on = static_cast<uint8_t*>(entry.value);
    switch (prefix) {
    case NoPrefix:
        *on = 1;
        break;
    case Negate:
        *on = 0;
        break;
    case Toggle:
        *on = *on ? 0 : 1;
        break;
    }
    flags |= options::WasSet;
    if (flags & options::Redraw) redraw(NoPosition);
}

} // namespace

namespace {
// The flipcase pairs are code page 437 bytes: with utf8 on the case of a character comes from
// the locale's tables instead.
const char* flipcasePairs() {
    return state.utf8 ? "" : state.flipcase.data();
}
} // namespace

bool initOptions() {
    const char* shell = std::getenv("COMSPEC");
    if (!shell) shell = std::getenv("SHELL");
    if (shell && *shell) storeString(optionTable[optionRow("shell")], shell);

    // The terminal layer has already set pcbios when it chose the terminal.
    storeString(optionTable[optionRow("term")], terminalName());

    const char* directory = std::getenv("TMP");
    if (!directory) directory = std::getenv("TEMP");
    if (!directory) directory = std::getenv("TMPDIR");
    const bool folderKept = !directory || !*directory ||
                            storeString(optionTable[optionRow("directory")], directory);

    int rows = screenRows();
    int columns = screenColumns();
    if (const char* text = std::getenv("LINES")) {
        long n = std::atol(text);
        if (n > 4 && n < 100000) rows = static_cast<int>(n);
    }
    if (const char* text = std::getenv("COLUMNS")) {
        long n = std::atol(text);
        if (n > 30 && n < 100000) columns = static_cast<int>(n);
    }
    // `lines` and `columns` hold at most 255: a larger screen is used that far.
    rows = std::min(rows, 255);
    columns = std::min(columns, 255);
    setScreenSize(rows, columns);

    state.lines.value = static_cast<uint8_t>(rows);
    state.columns.value = static_cast<uint8_t>(columns);
    state.scroll.value = static_cast<uint8_t>(rows / 2 - 1);
    if (state.window.value == 0) {
        state.window.value = static_cast<uint8_t>(rows & 0xFF);
        state.window.maximum = static_cast<uint8_t>(rows & 0xFF);
    }

    if (state.pcbios || !hasVisualBell()) {
        status.flags[optionRow("flash")] &= static_cast<uint8_t>(~options::Settable);
        state.flash = 0;
    }

    // Text is UTF-8 where the user's locale says so.
    state.utf8 = characters::localeIsUtf8() ? 1 : 0;

    charclass::rebuild(flipcasePairs());
    return folderKept;
}

bool setOptions(char* text) {
    struct Assignment {
        char* name;
        char* value;
        bool query;
    };
    std::vector<Assignment> assignments;
    char* p = text;
    char *name, *value;
    bool query;
    while ((p = nextAssignment(p, name, value, query))) assignments.push_back({name, value, query});
    // Only values asked for ("ts?", "ts"): they are shown, and nothing at all changes.
    bool onlyShown = !assignments.empty();
    for (const Assignment& a : assignments) {
        char* copy = a.name;
        if (!a.query && shownRow(copy, a.value, false) < 0) onlyShown = false;
    }
    if (onlyShown) {
        for (const Assignment& a : assignments) applyAssignment(a.name, a.value, a.query);
        return false;
    }

    state.window.value = static_cast<uint8_t>(state.lines.value - 1);
    const int rowsBefore = screenRows(), columnsBefore = screenColumns();
    const uint8_t textmodeBefore = state.textmode;

    for (const Assignment& a : assignments) applyAssignment(a.name, a.value, a.query);

    if (state.novice) {
        state.report.value = 1;
        state.showmode = 1;
        state.magic = 0;
    }
    if (state.readonly) textstore::blocks.textFlags |= ReadOnly;
    // Other line ends make the file on disk differ from what the text would write.
    if (state.textmode != textmodeBefore && textstore::blocks.lineCount > 0)
        textstore::blocks.textFlags |= Modified;
    charclass::rebuild(flipcasePairs());
    // A new size: the screen is cleared while it still has the old size, so that nothing of
    // the old picture stays outside the new one, then painted for the new size (the repaint
    // of a Redraw option came before the change).
    bool onScreen = EditorMode == Visual || EditorMode == VisualColon;
    bool resized =
        onScreen && (state.lines.value != rowsBefore || state.columns.value != columnsBefore);
    if (resized) terminal::clearScreen();
    setScreenSize(state.lines.value, state.columns.value);
    if (resized) redraw(NoPosition);
    return true;
}

bool setTextNamesOption(const char* text, bool (*test)(int row), char* found, int size) {
    std::array<char, 2048> copy{};
    size_t length = std::strlen(text);
    // A text too long to examine is taken as naming one.
    if (length >= copy.size()) {
        std::snprintf(found, size, "%.20s", text);
        return true;
    }
    std::memcpy(copy.data(), text, length + 1);
    char* p = copy.data();
    char *name, *value;
    bool query;
    while ((p = nextAssignment(p, name, value, query))) {
        Prefix prefix;
        int row = resolveName(name, value, prefix);
        if (row >= 0 && test(row)) {
            std::snprintf(found, size, "%s", name);
            return true;
        }
    }
    return false;
}
