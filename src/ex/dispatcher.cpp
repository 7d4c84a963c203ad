// The dispatcher: addresses, the command name, the argument and the checks of the table row.
#include "ex/callbacks.h"
#include "ex/commands.h"
#include "ex/ex.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "host/system.h"
#include "screen/filters.h"
#include "screen/list_names.h"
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

// Follows a shell command line as the shell will read it, so that a name put into it can be
// quoted for the place it lands in: outside quotes, inside the user's double or single quotes.
// Inside "`...`", right after a "$", after "$'" or "$\"" and after a "case" inside "$(...)" no
// quoting keeps a name verbatim and harmless, so a name is refused there.
class ShellScan {
  public:
    void take(char c) {
        Frame& top = frames[static_cast<size_t>(depth)];
        bool dollar = previousDollar;
        previousDollar = false;
        if (escaped) {
            escaped = false;
            return;
        }
        switch (top.kind) {
        case Single:
            if (c == '\'') pop();
            return;
        case Backquoted:
            if (c == '\\') escaped = true;
            if (c == '`') pop();
            return;
        case Double:
            if (c == '\\') escaped = true;
            if (c == '"') pop();
            if (c == '`') push(Backquoted);
            if (c == '(' && dollar) push(Substituted);
            break;
        case Plain:
        case Substituted:
            // "$'...'" and "$\"...\"" end at different places in different shells: no name
            // is put in anywhere after them.
            if (dollar && (c == '\'' || c == '"')) lost = true;
            // The patterns of a "case" end in a ")" that closes no "(": inside "$(...)" the
            // end of the substitution can no longer be told.
            if (c >= 'a' && c <= 'z') {
                if (wordLength < static_cast<int>(word.size())) word[wordLength] = c;
                wordLength++;
            } else {
                if (depth > 0 && wordLength == 4 && std::memcmp(word.data(), "case", 4) == 0)
                    lost = true;
                wordLength = 0;
            }
            if (c == '\\') escaped = true;
            if (c == '\'') push(Single);
            if (c == '"') push(Double);
            if (c == '`') push(Backquoted);
            if (c == '(') {
                if (dollar)
                    push(Substituted);
                else
                    top.parentheses++;
            }
            if (c == ')') {
                if (top.parentheses > 0)
                    top.parentheses--;
                else if (top.kind == Substituted)
                    pop();
            }
            break;
        }
        previousDollar = c == '$';
    }
    // Where a name put in now lands; false when no quoting is safe there.
    bool place(ShellQuoting& where) const {
        if (lost || previousDollar) return false;
        for (int i = 0; i <= depth; i++)
            if (frames[static_cast<size_t>(i)].kind == Backquoted) return false;
        Kind kind = frames[static_cast<size_t>(depth)].kind;
        where = kind == Single   ? ShellQuoting::InSingleQuotes
                : kind == Double ? ShellQuoting::InDoubleQuotes
                                 : ShellQuoting::Unquoted;
        return true;
    }
    // A backslash waiting for its character: the name must not lose its first one to it.
    bool escapePending() const { return escaped; }

  private:
    enum Kind : uint8_t { Plain, Substituted, Double, Single, Backquoted };
    struct Frame {
        Kind kind;
        int parentheses;
    };
    void push(Kind kind) {
        if (depth + 1 >= static_cast<int>(frames.size())) {
            lost = true;
            return;
        }
        frames[static_cast<size_t>(++depth)] = Frame{kind, 0};
    }
    void pop() {
        if (depth > 0) depth--;
    }
    std::array<Frame, 64> frames{};
    int depth = 0;
    bool escaped = false;
    bool previousDollar = false;
    bool lost = false;          // not followed any further: no name is put in
    std::array<char, 4> word{}; // the lower-case word being read, as far as it fits
    int wordLength = 0;
};

bool isNameStart(char c) {
    return isLetter(c) || c == '_';
}
bool isNameCharacter(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// "~" or "~user" where a name begins (p at the "~"): the home folder, with end after the word;
// null when the shell would keep the word as it is (no such user).
const char* tildeFolder(const char* p, const char*& end) {
    end = p + 1;
    while (*end && *end != '/' && !isBlank(*end)) end++;
    std::array<char, 256> user{};
    size_t length = static_cast<size_t>(end - p - 1);
    if (length >= user.size()) return nullptr;
    std::memcpy(user.data(), p + 1, length);
    for (size_t i = 0; i < length; i++)
        if (user[i] == '\\') return nullptr;
    return homeFolderOf(user.data());
}

// "$NAME" or "${NAME}" (p at the "$"): the variable's name into name, end after it. Returns 0
// for a "$" the shell keeps as it is, 1 for a variable, -1 (reported) for a "${" without a name
// and its closing "}".
int variableAt(const char* p, std::array<char, 256>& name, const char*& end) {
    const bool braced = p[1] == '{';
    const char* start = p + (braced ? 2 : 1);
    const char* q = start;
    if (isNameStart(*q))
        while (isNameCharacter(*q)) q++;
    size_t length = static_cast<size_t>(q - start);
    if (braced && (length == 0 || *q != '}')) {
        showError("Bad substitution in a file name: \"%.40s\"", p);
        return -1;
    }
    if (length == 0) return 0;
    if (length >= name.size()) {
        showError("Expanded argument is too long");
        return -1;
    }
    std::memcpy(name.data(), start, length);
    name[length] = '\0';
    end = braced ? q + 1 : q;
    return 1;
}

// Expands an EX_FILES argument into the argument buffer: "%" and "#" become the current and
// the alternate file name, a backslash before "\", "%" or "#" makes it literal. Returns false,
// after a message, when a name is missing or the result would not fit.
// In a shell command (quoteNames) each name is quoted for the place it lands in, so a file's
// name can never change what the command does; elsewhere it is written in the form of the
// argument list, a blank inside it after a backslash, and "~", "~user", "$NAME" and "${NAME}"
// are expanded where the shell expands them ("~" where a name begins), each into one name:
// no word splitting, no command substitution; a backslash before "~" or "$" keeps it. The
// first word of a plusWord argument is a command, not a name, and is copied as it is.
bool expandFileArgument(const char* argument, bool quoteNames, bool plusWord, bool& substituted,
                        bool& wildcard) {
    static std::array<char, 4 * ExArgumentSize + 8> quoted;
    char* out = ex::state.argument.data();
    char* const end = out + ExArgumentSize - 1;
    ShellScan scan;
    auto append = [&](const char* text, size_t length) {
        if (length > static_cast<size_t>(end - out)) return false;
        std::memcpy(out, text, length);
        for (size_t i = 0; i < length; i++) scan.take(text[i]);
        out += length;
        return true;
    };
    // A value put in as one name of the argument list.
    auto appendName = [&](const char* value) {
        int size = static_cast<int>(quoted.size());
        return writeListName(value, quoted.data(), size) &&
               append(quoted.data(), std::strlen(quoted.data()));
    };
    const bool names = !quoteNames;
    bool inCommandWord = names && plusWord;
    bool nameStarts = true; // the next character begins a name
    bool escaped = false;   // the character before was a backslash kept as it is
    for (const char* p = argument; *p; p++) {
        bool fits;
        const bool afterBackslash = escaped;
        const bool expanding = names && !inCommandWord && !afterBackslash;
        const bool startsName = nameStarts;
        nameStarts = escaped = false;
        const char* after = nullptr; // the end of a "~user" or "$NAME" word
        const char* home = nullptr;
        std::array<char, 256> variable;
        int found = 0;
        if (expanding && *p == '\\' && (p[1] == '~' || p[1] == '$')) {
            fits = append(++p, 1);
        } else if (expanding && startsName && *p == '~' && (home = tildeFolder(p, after))) {
            fits = appendName(home);
            p = after - 1;
        } else if (expanding && *p == '$' && (found = variableAt(p, variable, after)) != 0) {
            if (found < 0) return false;
            const char* value = environmentValue(variable.data());
            if (!value) {
                showError("environment variable $%s not set", variable.data());
                return false;
            }
            fits = appendName(value);
            p = after - 1;
        } else if (*p == '\\' && (p[1] == '\\' || p[1] == '%' || p[1] == '#')) {
            fits = append(++p, 1);
        } else if (*p == '%' || *p == '#') {
            const char* name = *p == '%' ? textstore::files.currentName.data()
                                         : textstore::files.alternateName.data();
            if (!*name) {
                if (*p == '%')
                    showError("No filename to substitute for %%");
                else
                    showError("No filename to substitute for #");
                return false;
            }
            int size = static_cast<int>(quoted.size());
            if (quoteNames) {
                ShellQuoting where;
                if (!scan.place(where)) {
                    showError("Can't put a file name for %c there in a shell command", *p);
                    return false;
                }
                // A backslash the user put before it stands for itself, not for the name's
                // first character. The quoted name leaves the shell where it was.
                fits = quoteNameForShell(name, where, quoted.data(), size) &&
                       (!scan.escapePending() || append("\\", 1));
            } else {
                fits = writeListName(name, quoted.data(), size);
            }
            if (fits) {
                size_t length = std::strlen(quoted.data());
                if (length > static_cast<size_t>(end - out)) {
                    fits = false;
                } else {
                    std::memcpy(out, quoted.data(), length);
                    out += length;
                }
            }
            substituted = true;
        } else {
            if (*p == '*' || *p == '?') wildcard = true;
            fits = append(p, 1);
            if (*p == '\\') {
                escaped = true;
            } else if (isBlank(*p) && !afterBackslash) {
                nameStarts = true;
                inCommandWord = false;
            }
        }
        // "w>>name": the name begins after the ">>".
        if (p == argument + 1 && argument[0] == '>' && argument[1] == '>') nameStarts = true;
        if (!fits) {
            showError("Expanded argument is too long");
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

namespace {

// The addresses before the command name: "%", "0", or one or two addresses. p is left after
// them. False when the command goes no further (a bad address, said).
bool readRange(char* line, char*& p, Position& from, Position& to, bool& addressTyped) {
    const LineNumber count = textstore::blocks.lineCount;
    from = to = NoPosition;
    addressTyped = false;
    if (count < 1) return true;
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
        if (from != NoPosition && *p == ',') {
            p++;
            p = line + (parse_address(p, to) - line);
        }
        if (to == NoPosition) return false;
        // Lines are compared: ".,$" on the last line is a range even with the cursor
        // in the middle of the line.
        if (lineOf(from) > lineOf(to)) {
            showError("first address exceeds the second");
            return false;
        }
    }
    addressTyped = p != start;
    return true;
}

// The command named at p (a word, or one other character); p is left after the name. Null
// for an unknown command (said).
const ExCommandEntry* readCommandName(char*& p) {
    char* name = p;
    if (isLetter(*p)) {
        while (isLetter(*p)) p++;
    } else {
        p++;
    }
    const int nameLength = static_cast<int>(p - name);
    const ExCommandEntry* row = find_ex_command(name, nameLength);
    if (!row) showError("Unknown command \"%.*s\"", nameLength, name);
    return row;
}

// The "!" after the name and the argument after it.
char* readBangAndArgument(const ExCommandEntry& row, char* p, int& bang) {
    bang = 0;
    if ((row.flags & EX_BANG) && *p == '!') {
        bang = 1;
        p++;
    }
    char* argument = skipBlanks(p);
    // "w >> name" appends as "w>>name" does: the blanks after ">>" are no part of the name.
    if (row.code == CmdWrite && argument[0] == '>' && argument[1] == '>') {
        char* name = skipBlanks(argument + 2);
        std::memmove(argument + 2, name, std::strlen(name) + 1);
    }
    return argument;
}

// A file argument: "%", "#" and wildcards expanded, the current name for none, a shell
// command shown once substituted. False when the command goes no further (said).
bool expandFileArguments(const ExCommandEntry& row, char*& argument) {
    const uint16_t flags = row.flags;
    bool substituted = false, wildcard = false;
    const bool typedCommand = row.code == CmdBang || row.code == CmdMake ||
                              row.code == CmdCc || isShellArgument(row, argument);
    const bool plusWord = (flags & EX_PLUSCMD) && argument[0] == '+';
    if (!expandFileArgument(argument, typedCommand, plusWord, substituted, wildcard)) return false;
    argument = ex::state.argument.data();
    // A shell command gets no wildcard expansion: make and cc leave their patterns to the
    // shell, which expands them as whole words.
    if (typedCommand) {
        if (substituted && row.code != CmdMake && row.code != CmdCc) {
            if (EditorMode != Ex) putChar('\n');
            putString(argument);
            putChar('\n');
            flushOutput();
        }
    } else if (wildcard && argument[0] != '>') {
        const char* expanded = expandWildcards(argument);
        // The break key stopped the expansion: the command does not run on the names as
        // they were typed.
        checkInterrupt();
        if (expanded != argument) {
            std::snprintf(argument, ExArgumentSize, "%s", expanded);
        }
    }
    if (!*argument && !(flags & EX_NONAME) &&
        !writeListName(textstore::files.currentName.data(), argument, ExArgumentSize)) {
        showError("Expanded argument is too long");
        return false;
    }
    // Only a typed "!" makes read or write run a command: a name that begins with one
    // (from "%", "#", a wildcard or the current name) is a file of the current folder.
    if (!typedCommand && isShellArgument(row, argument)) {
        if (row.code == CmdWrite &&
            std::strcmp(argument, textstore::files.currentName.data()) == 0) {
            argument[0] = '\0'; // write takes an empty name as the current file's
        } else if (std::strlen(argument) + 2 >= static_cast<size_t>(ExArgumentSize)) {
            showError("Expanded argument is too long");
            return false;
        } else {
            std::memmove(argument + 2, argument, std::strlen(argument) + 1);
            argument[0] = '.';
            argument[1] = '/';
        }
    }
    return true;
}

// Whether the command takes the addresses and the argument it was given (a refusal is said);
// the one name of a one-word file argument has its backslashes undone in place.
bool acceptsAddressesAndArgument(const ExCommandEntry& row, Position from, Position to,
                                 char* argument) {
    const uint16_t flags = row.flags;
    const LineNumber count = textstore::blocks.lineCount;
    if (!(flags & EX_STARTUP) && count < 1) {
        showError("Can't use the \"%s\" command in a %s file", row.name, "tamzo.rc");
        return false;
    }
    if (!(flags & (EX_ZERO | EX_STARTUP)) && from == NoPosition) {
        showError("Can't use address 0 with \"%s\" command.", row.name);
        return false;
    }
    if (!(flags & EX_ADDR) && from != cursor && count >= 1) {
        showError("Can't use address with \"%s\" command.", row.name);
        return false;
    }
    if (!(flags & EX_RANGE) && to != from && count >= 1) {
        showError("Can't use a range with \"%s\" command.", row.name);
        return false;
    }
    if (!(flags & EX_ARGS) && *argument) {
        showError("Extra characters after \"%s\" command.", row.name);
        return false;
    }
    if ((flags & EX_ONEWORD) && !isShellArgument(row, argument)) {
        char* rest = argument;
        if ((flags & EX_PLUSCMD) && *rest == '+') {
            while (*rest && !isBlank(*rest)) rest++;
            while (isBlank(*rest)) rest++;
        }
        if ((flags & EX_FILES) ? holdsSeveralNames(rest) : std::strpbrk(rest, " \t") != nullptr) {
            showError("Too many %s to \"%s\" command.",
                      (flags & EX_FILES) ? "filenames" : "arguments", row.name);
            return false;
        }
        // The one name, its backslashes undone, in place.
        if ((flags & EX_FILES) && *rest) {
            static std::array<char, ExArgumentSize> name;
            readListName(rest, name.data(), static_cast<int>(name.size()));
            std::memcpy(rest, name.data(), std::strlen(name.data()) + 1);
        }
    }
    return true;
}

// The lines a command works on when no address was typed: the whole text, none, or the
// cursor's line.
void defaultRange(const ExCommandEntry& row, Position& from, Position& to) {
    const LineNumber count = textstore::blocks.lineCount;
    if (row.flags & EX_WHOLE) {
        from = makePosition(1, 0);
        to = makePosition(count, 0);
    } else if (row.flags & EX_NOLINE) {
        from = to = NoPosition;
    } else if (count >= 1) {
        from = to = cursor;
    }
}

} // namespace

void execute_ex_command(char* line) {
    if (ex::callbacks.forgetULine) ex::callbacks.forgetULine();

    char* p = line;
    while (*p == ':') p++;
    if (*p == '"') return;

    Position from, to;
    bool addressTyped;
    if (!readRange(line, p, from, to, addressTyped)) return;
    p = skipBlanks(p);
    if (!*p) {
        // Addresses alone move the cursor to the last one.
        if (textstore::blocks.lineCount >= 1 && to != NoPosition) cursor = to;
        return;
    }
    const ExCommandEntry* row = readCommandName(p);
    if (!row) return;
    int bang;
    char* argument = readBangAndArgument(*row, p, bang);
    if ((row->flags & EX_FILES) && !expandFileArguments(*row, argument)) return;
    if (!acceptsAddressesAndArgument(*row, from, to, argument)) return;
    if (!addressTyped) defaultRange(*row, from, to);
    if ((row->flags & EX_NEWLINE) && EditorMode != Ex && !console::lineWritten) {
        putChar('\n');
        flushOutput();
    }
    row->handler(from, to, row->code, bang, argument);
}
