// The dispatcher: addresses, the command name, the argument and the checks of the table row.
#include "control/editor_mode.h"
#include "ex/commands.h"
#include "ex/ex.h"
#include "host/console.h"
#include "host/system.h"
#include "screen/filters.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace ex {
ExState state;
} // namespace ex

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char* skipBlanks(char* p) {
    while (isBlank(*p)) p++;
    return p;
}

// Expands an EX_FILES argument into the argument buffer: "%" and "#" become the current and
// the alternate file name, a backslash before "\", "%" or "#" makes it literal. Returns false,
// after a message, when a name is missing or the result would not fit.
// In a shell command (quoteNames) each substituted name is one quoted word of the shell, so a
// file's name can never change what the command does.
bool expandFileArgument(const char* argument, bool quoteNames, bool& substituted,
                        bool& wildcard) {
    static std::array<char, 4 * ExArgumentSize + 8> quoted;
    char* out = ex::state.argument.data();
    char* const end = out + ExArgumentSize - 1;
    auto append = [&](const char* text, size_t length) {
        if (length > static_cast<size_t>(end - out)) return false;
        std::memcpy(out, text, length);
        out += length;
        return true;
    };
    for (const char* p = argument; *p; p++) {
        bool fits;
        if (*p == '\\' && (p[1] == '\\' || p[1] == '%' || p[1] == '#')) {
            fits = append(++p, 1);
        } else if (*p == '%' || *p == '#') {
            const char* name = *p == '%' ? textstore::files.currentName.data()
                                         : textstore::files.alternateName.data();
            if (!*name) {
                if (*p == '%')
                    showMessage("No filename to substitute for %%");
                else
                    showMessage("No filename to substitute for #");
                return false;
            }
            if (quoteNames) {
                fits = quoteForShell(name, quoted.data(), static_cast<int>(quoted.size())) &&
                       append(quoted.data(), std::strlen(quoted.data()));
            } else {
                fits = append(name, std::strlen(name));
            }
            substituted = true;
        } else {
            if (*p == '*' || *p == '?') wildcard = true;
            fits = append(p, 1);
        }
        if (!fits) {
            showMessage("Expanded argument is too long");
            return false;
        }
    }
    *out = '\0';
    return true;
}

bool isShellArgument(const ExCommandEntry& row, const char* argument) {
    return (row.code == CmdRead || row.code == CmdWrite) && argument[0] == '!';
}

} // namespace

void execute_ex_command(char* line) {
    if (textstore::forgetULineHook) textstore::forgetULineHook();

    char* p = line;
    while (*p == ':') p++;
    if (*p == '"') return;

    const LineNumber count = textstore::blocks.lineCount;
    Position from = 0, to = 0;
    bool addressTyped = false;
    if (count >= 1) {
        char* start = p;
        if (*p == '%') {
            from = makePosition(1, 0);
            to = makePosition(count, 0);
            p++;
        } else if (*p == '0') {
            p++;
        } else {
            from = cursor;
            p = line + (parse_address(p, from) - line);
            to = from;
            if (from != 0 && *p == ',') {
                p++;
                p = line + (parse_address(p, to) - line);
            }
            if (to == 0) return;
            // Lines are compared: ".,$" on the last line is a range even with the cursor
            // in the middle of the line.
            if (lineOf(from) > lineOf(to)) {
                showMessage("first address exceeds the second");
                return;
            }
        }
        addressTyped = p != start;
    }

    p = skipBlanks(p);
    if (!*p) {
        if (count >= 1 && to != 0) cursor = to;
        return;
    }

    char* name = p;
    if (isLetter(*p)) {
        while (isLetter(*p)) p++;
    } else {
        p++;
    }
    const int nameLength = static_cast<int>(p - name);
    const ExCommandEntry* row = find_ex_command(name, nameLength);
    if (!row) {
        showMessage("Unknown command \"%.*s\"", nameLength, name);
        return;
    }
    const uint16_t flags = row->flags;

    int bang = 0;
    if ((flags & EX_BANG) && *p == '!') {
        bang = 1;
        p++;
    }
    char* argument = skipBlanks(p);
    // "w >> name" appends as "w>>name" does: the blanks after ">>" are no part of the name.
    if (row->code == CmdWrite && argument[0] == '>' && argument[1] == '>') {
        char* name = skipBlanks(argument + 2);
        std::memmove(argument + 2, name, std::strlen(name) + 1);
    }

    if (flags & EX_FILES) {
        bool substituted = false, wildcard = false;
        const bool typedCommand = row->code == CmdBang || row->code == CmdMake ||
                                  row->code == CmdCc || isShellArgument(*row, argument);
        if (!expandFileArgument(argument, typedCommand, substituted, wildcard)) return;
        argument = ex::state.argument.data();
        // A shell command gets no wildcard expansion: make and cc leave their patterns to the
        // shell, which expands them as whole words.
        if (typedCommand) {
            if (substituted && row->code != CmdMake && row->code != CmdCc) {
                if (EditorMode != Ex) putChar('\n');
                putString(argument);
                putChar('\n');
                flushOutput();
            }
        } else if (wildcard && argument[0] != '>') {
            const char* expanded = expandWildcards(argument);
            if (expanded != argument) {
                std::snprintf(argument, ExArgumentSize, "%s", expanded);
            }
        }
        if (!*argument && !(flags & EX_NONAME)) {
            std::memcpy(argument, textstore::files.currentName.data(), ExArgumentSize - 1);
            argument[ExArgumentSize - 1] = '\0';
        }
        // Only a typed "!" makes read or write run a command: a name that begins with one
        // (from "%", "#", a wildcard or the current name) is a file of the current folder.
        if (!typedCommand && isShellArgument(*row, argument)) {
            if (row->code == CmdWrite &&
                std::strcmp(argument, textstore::files.currentName.data()) == 0) {
                argument[0] = '\0'; // write takes an empty name as the current file's
            } else if (std::strlen(argument) + 2 >= static_cast<size_t>(ExArgumentSize)) {
                showMessage("Expanded argument is too long");
                return;
            } else {
                std::memmove(argument + 2, argument, std::strlen(argument) + 1);
                argument[0] = '.';
                argument[1] = '/';
            }
        }
    }

    if (!(flags & EX_STARTUP) && count < 1) {
        showMessage("Can't use the \"%s\" command in a %s file", row->name, "tamzo.rc");
        return;
    }
    if (!(flags & (EX_ZERO | EX_STARTUP)) && from == 0) {
        showMessage("Can't use address 0 with \"%s\" command.", row->name);
        return;
    }
    if (!(flags & EX_ADDR) && from != cursor && count >= 1) {
        showMessage("Can't use address with \"%s\" command.", row->name);
        return;
    }
    if (!(flags & EX_RANGE) && to != from && count >= 1) {
        showMessage("Can't use a range with \"%s\" command.", row->name);
        return;
    }
    if (!(flags & EX_ARGS) && *argument) {
        showMessage("Extra characters after \"%s\" command.", row->name);
        return;
    }
    if ((flags & EX_ONEWORD) && !isShellArgument(*row, argument)) {
        const char* rest = argument;
        if ((flags & EX_PLUSCMD) && *rest == '+') {
            while (*rest && !isBlank(*rest)) rest++;
            while (isBlank(*rest)) rest++;
        }
        if (std::strpbrk(rest, " \t")) {
            showMessage("Too many %s to \"%s\" command.",
                        (flags & EX_FILES) ? "filenames" : "arguments", row->name);
            return;
        }
    }

    if (!addressTyped) {
        if (flags & EX_WHOLE) {
            from = makePosition(1, 0);
            to = makePosition(count, 0);
        } else if (flags & EX_NOLINE) {
            from = to = 0;
        } else if (count >= 1) {
            from = to = cursor;
        }
    }

    if ((flags & EX_NEWLINE) && EditorMode != Ex && !console::lineWritten) {
        putChar('\n');
        flushOutput();
    }

    row->handler(from, to, row->code, bang, argument);
}
