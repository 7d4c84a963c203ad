// map, unmap, abbreviate and unabbreviate: one body, told apart by the command code.
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"

#include <cstdio>

namespace {

constexpr char CtrlV = 0x16;

// Key-map mode masks.
constexpr int CommandMask = KeyVisualCommand;                          // map
constexpr int InputMask = KeyInsert | KeyReplace;                      // map!, abbreviate
constexpr int InputAndExLineMask = KeyInsert | KeyReplace | KeyExLine; // abbreviate!

// Copies the text onto itself, dropping each Ctrl-V and taking the character after it
// literally, up to the end or (when stopAtBlank) the first unquoted blank or tab. Returns the
// end of the copy; *from is left where the copy stopped in the source.
char* unquoteInPlace(char*& from, bool stopAtBlank) {
    char* to = from;
    while (*from) {
        if (*from == CtrlV) {
            from++;
            if (!*from) break;
        } else if (stopAtBlank && (*from == ' ' || *from == '\t')) {
            break;
        }
        *to++ = *from++;
    }
    return to;
}

void defineFromArgument(int code, int bang, char* argument) {
    const bool abbreviation = code == CmdAbbreviate || code == CmdUnabbreviate;
    if (!*argument) {
        if (code == CmdAbbreviate)
            listKeyMaps(bang ? InputAndExLineMask : InputMask, true);
        else
            listKeyMaps(bang ? InputMask : CommandMask, false);
        return;
    }

    // Split in place: the left side ends at the first unquoted blank; the right side starts
    // after the blanks that follow it. Both copies only shrink, so they never overlap.
    char* left = argument;
    char* source = argument;
    char* leftEnd = unquoteInPlace(source, true);
    while (*source == ' ' || *source == '\t') source++;
    char* right = source;
    *unquoteInPlace(source, false) = '\0';
    *leftEnd = '\0';

    char label[8];
    const int slot = ex::functionKeySlot(left, label, sizeof label);
    if (slot >= 0) {
        const char* sequence = terminal::functionKey(slot);
        if (!*sequence) {
            showError("This terminal has no %s key", label);
            return;
        }
        defineKeyMap(sequence, right, bang ? InputMask : CommandMask, label);
        return;
    }
    if (abbreviation)
        defineKeyMap(left, right, bang ? InputAndExLineMask : InputMask, "abbr");
    else
        defineKeyMap(left, right, bang ? InputMask : CommandMask, nullptr);
}

} // namespace

int ex::functionKeySlot(const char* text, char* label, int size) {
    if (text[0] != '#' || text[1] < '0' || text[1] > '9') return -1;
    int number = 0;
    const char* p = text + 1;
    while (*p >= '0' && *p <= '9') {
        number = (number * 10 + (*p - '0')) % 10;
        p++;
    }
    int slot = number;
    const char* suffix = "";
    switch (*p) {
    case 's':
        slot += 10;
        suffix = "s";
        break;
    case 'c':
        slot += 20;
        suffix = "c";
        break;
    case 'a':
        slot += 30;
        suffix = "a";
        break;
    default:
        break;
    }
    std::snprintf(label, static_cast<size_t>(size), "#%d%s", number == 0 ? 10 : number, suffix);
    return slot;
}

void cmd_map(Position, Position, int code, int bang, char* argument) {
    defineFromArgument(code, bang, argument);
}

void cmd_abbreviate(Position, Position, int code, int bang, char* argument) {
    defineFromArgument(code, bang, argument);
}
