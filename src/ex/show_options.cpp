// Listing the options on the screen and writing them as `set` commands.
#include "ex/set_options.h"
#include "host/console.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/terminal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

using options::optionTable;

namespace {

// Prints option values in two forms: a listing in columns on the screen, and `set` lines in a file
// that setOptions can parse again. Both walk the option table by row index and use the WasSet flag
// that applyAssignment raises, though the listing can ignore it. The listing measures its entries
// first to choose a column count, then writes them, so the width and the writing code must agree
// on every format.
constexpr int MaxColumns = 5;
constexpr int StringShown = 20; // widest string entry: name=" + 14 characters + ..."
constexpr int StringCut = 14;

// row.value is untyped storage, so this and the two readers below are valid only once row.type has
// been checked.
bool isOn(const options::OptionEntry& row) {
    return *static_cast<uint8_t*>(row.value) != 0;
}
const char* stringOf(const options::OptionEntry& row) {
    return static_cast<char*>(row.value);
}
int numberOf(const options::OptionEntry& row) {
    return static_cast<options::NumberValue*>(row.value)->value;
}

// Must match what writeEntry prints: "no" adds 2 when a boolean is off, and "=" with a three-place
// number adds 4.
int entryWidth(const options::OptionEntry& row) {
    int width = static_cast<int>(std::strlen(row.name));
    switch (row.type) {
    case options::OptionBoolean:
        return width + (isOn(row) ? 0 : 2);
    case options::OptionNumber:
        return width + 4;
    default:
        return width + std::min(static_cast<int>(std::strlen(stringOf(row))) + 3, StringShown);
    }
}

// Writes one entry and returns the number of characters written.
int writeEntry(const options::OptionEntry& row) {
    char text[128];
    int length;
    switch (row.type) {
    case options::OptionBoolean:
        length = std::snprintf(text, sizeof text, "%s%s", isOn(row) ? "" : "no", row.name);
        break;
    case options::OptionNumber:
        length = std::snprintf(text, sizeof text, "%s=%-3d", row.name, numberOf(row));
        break;
    default: {
        const char* value = stringOf(row);
        // A value of 17 characters still fits whole (17 + 3 = 20); from 18 on, the first 14 and
        // "..." are shown.
        if (static_cast<int>(std::strlen(value)) + 3 > StringShown)
            length = std::snprintf(text, sizeof text, "%s=\"%.*s...\"", row.name, StringCut, value);
        else
            length = std::snprintf(text, sizeof text, "%s=\"%s\"", row.name, value);
        break;
    }
    }
    putString(text);
    // snprintf returns the untruncated length, so it is capped at what text can hold.
    return std::min(length, static_cast<int>(sizeof text) - 1);
}

} // namespace

void showOptions(bool all) {
    std::array<int, options::OptionCount> shown{};
    int n = 0;
    for (int i = 0; i < options::OptionCount; i++) {
        if (all || (options::status.flags[i] & options::WasSet)) shown[n++] = i;
    }
    // With no entries, columns would be 0 and layout would divide by it.
    if (n == 0) return;

    std::array<int, MaxColumns> widths{};
    // Entries run down the columns: 7 entries in 3 columns make 3 rows, holding 0-2, 3-5 and 6.
    auto layout = [&](int columns) {
        int rows = (n + columns - 1) / columns;
        widths.fill(0);
        for (int i = 0; i < n; i++)
            widths[i / rows] = std::max(widths[i / rows], entryWidth(optionTable[shown[i]]));
        // Starts at -2 because the last column needs no gap after it.
        int total = -2;
        for (int c = 0; c < columns; c++) total += widths[c] + 2;
        return total;
    };
    int columns = std::min(n, MaxColumns);
    while (columns > 1 && layout(columns) >= screenColumns() - 1) columns--;
    // When the loop stops at one column, widths still holds the two-column layout, so it is
    // computed again.
    layout(columns);
    int rows = (n + columns - 1) / columns;

    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            int i = c * rows + r;
            if (i >= n) continue;
            int written = writeEntry(optionTable[shown[i]]);
            if (i + rows <= n) {
                for (; written < widths[c] + 2; written++) putChar(' ');
            }
        }
        putChar('\n');
        finishOutput();
    }
}

namespace {

// A string value is written so that setOptions reads it back unchanged, also through a
// command file, where a bar would otherwise end the command.
void writeQuotedValue(std::FILE* file, const char* value) {
    std::fputc('"', file);
    for (const char* p = value; *p; p++) {
        // nextAssignment drops a backslash and keeps the character after it, so a"b is written as
        // a\"b.
        if (*p == '\\' || *p == '"') std::fputc('\\', file);
        if (*p == '|') std::fputc(0x16, file);
        std::fputc(*p, file);
    }
    std::fputc('"', file);
}

} // namespace

void saveOptions(std::FILE* file) {
    for (int i = 0; i < options::OptionCount; i++) {
        uint8_t flags = options::status.flags[i];
        // Values that initOptions stores do not raise WasSet, so start-up defaults alone are not
        // written; a row without Settable would be refused on reading back.
        if (!(flags & options::WasSet) || !(flags & options::Settable) ||
            (flags & options::NotSaved))
            continue;
        const options::OptionEntry& row = optionTable[i];
        switch (row.type) {
        case options::OptionBoolean:
            std::fprintf(file, "set %s%s", isOn(row) ? "" : "no", row.name);
            break;
        case options::OptionNumber:
            std::fprintf(file, "set %s=%-3d", row.name, numberOf(row));
            break;
        default:
            std::fprintf(file, "set %s=", row.name);
            writeQuotedValue(file, stringOf(row));
            break;
        }
        std::fputs("\r\n", file);
    }
}
