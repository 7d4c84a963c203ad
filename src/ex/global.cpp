// The global commands (global, vglobal) and substitution (substitute, &).
#include "ex/commands.h"
#include "ex/ex.h"
#include "host/characters.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "options/options.h"
#include "regex/regex.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"
#include "textstore/walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ex {

// Set while a global command runs; substitution flags kept from one substitute to the next.
struct GlobalState {
    bool inGlobal;
    bool print;
    bool confirm;
    bool global;
};

GlobalState globalState = {false, false, false, false};

} // namespace ex

bool inGlobalCommand() {
    return ex::globalState.inGlobal;
}

namespace {

using ex::globalState;
using textstore::lines;

// Finds the delimiter that closes a pattern or a replacement starting at p (a backslash makes
// the next character ordinary), cuts the text there and returns what follows it.
char* cutAtDelimiter(char* p, char delimiter) {
    while (*p && *p != delimiter) p += (*p == '\\' && p[1]) ? 2 : 1;
    if (*p == delimiter) *p++ = '\0';
    return p;
}

void copyText(std::array<char, ExArgumentSize>& to, const char* from) {
    size_t n = std::strlen(from);
    if (n > to.size() - 1) n = to.size() - 1;
    std::memcpy(to.data(), from, n);
    to[n] = '\0';
}

// The confirm prompt: the old line with the match in standout, then one key; "y" accepts.
bool confirmed(const char* line, const char* start, const char* end) {
    for (const char* p = line; p < start; p++) putChar(static_cast<unsigned char>(*p));
    terminal::standoutOn();
    for (const char* p = start; p < end; p++) putChar(static_cast<unsigned char>(*p));
    terminal::standoutOff();
    putString(end);
    putChar('\n');
    flushOutput();
    return getKey(0) == 'y';
}

struct Verdict {
    CompiledPattern* pattern;
    bool inverse;
};

// A line goes when it matches (or, for the inverse, does not); the break key stops the pass.
int judgeLine(LineNumber, const char* text, Column length, void* context) {
    if (interruptPending) return -1;
    const Verdict& v = *static_cast<const Verdict*>(context);
    return matchPatternLength(v.pattern, text, static_cast<int>(length), 1) != (v.inverse ? 1 : 0)
               ? 1
               : 0;
}

// Every matching line is marked first; the command then runs on each line still marked, in
// order. A line a command deletes loses its mark, and lines that come and go elsewhere leave the
// marks on their lines. Returns the total of the commands' report counts, or the first negative
// one, which ends the walk. ran counts the lines the command ran on, failed those where it
// reported a failure.
long runOnMarkedLines(Position from, Position to, Verdict verdict, const char* command, long& ran,
                      long& failed) {
    startWalk();
    for (LineNumber line = lineOf(from); line <= lineOf(to); line++) {
        Column length;
        const char* text = peekLine(line, length);
        int judged = judgeLine(line, text, length, &verdict);
        if (judged < 0) break;
        if (judged == 1) markWalkLine(line);
    }
    std::array<char, ExArgumentSize> copy;
    long total = 0;
    while (total >= 0 && !interruptPending) {
        LineNumber line = nextWalkLine();
        if (line == 0) break;
        cursor = makePosition(line, 0);
        copyText(copy, command);
        lines.reportCount = 0;
        {
            // A command that does nothing on some of the lines is no failure of the global
            // command; one that stops the walk, or fails on every line, is reported by it.
            messages::FailuresInform goOn;
            execute_ex_command(copy.data());
            ran++;
            if (goOn.failed()) failed++;
        }
        // A command that failed (a negative count), or a change the text store refused, ends
        // the walk at once, even when the lines before it have already added to the total.
        if (lines.reportCount < 0)
            total = lines.reportCount;
        else if (changeGroupRefused())
            total = -1;
        else
            total += lines.reportCount;
    }
    endWalk();
    return total;
}

// A command that deletes the line it runs on and does nothing else: "d" or "delete", with
// blanks around it at most.
bool deletesItsLine(const char* command) {
    while (*command == ' ' || *command == '\t') command++;
    const char* end = command + std::strlen(command);
    while (end > command && (end[-1] == ' ' || end[-1] == '\t')) end--;
    size_t length = static_cast<size_t>(end - command);
    return (length == 1 && command[0] == 'd') ||
           (length == 6 && std::strncmp(command, "delete", 6) == 0);
}

} // namespace

void cmd_global(Position from, Position to, int code, int bang, char* argument) {
    if (globalState.inGlobal) {
        showError("Can't nest global commands.");
        lines.reportCount = -1;
        return;
    }
    bool inverse = code == CmdVglobal || bang;
    char name = inverse ? 'v' : 'g';
    if (argument[0] != '/' && argument[0] != '?') {
        showError("Usage: %c /regular expression/ command", name);
        return;
    }
    char* pattern = argument + 1;
    char* command = cutAtDelimiter(pattern, argument[0]);
    if (pattern[0] == '\0') {
        showError("Can't use empty regular expression with '%c' command", name);
        return;
    }
    CompiledPattern* compiled = compilePattern(pattern);
    if (compiled == nullptr) return;
    // The commands run may reuse any shared buffer; the command text is kept here.
    std::array<char, ExArgumentSize> commandText;
    copyText(commandText, command);

    globalState.inGlobal = true;
    beginChange(false);
    // A plain delete takes each matching line out as it is found, in one pass down the blocks
    // (as the lines were: a line's deletion changes no other line). Any other command, and a
    // delete whose cuts the store leaves to be made one by one, runs on the marked lines.
    Verdict verdict{compiled, inverse};
    long total = deletesItsLine(commandText.data())
                     ? deleteLinesWhere(lineOf(from), lineOf(to), judgeLine, &verdict)
                     : -1;
    long ran = 0, failed = 0;
    if (total < 0) total = runOnMarkedLines(from, to, verdict, commandText.data(), ran, failed);
    // A refused change takes back the whole global, not the lines after the refusal only.
    if (changeGroupRefused()) giveBackChange();
    endChange();
    globalState.inGlobal = false;
    freePattern(compiled);
    lines.reportCount = total;
    // A command refused on a line stopped the walk, the lines after it untouched, or it failed on
    // every line: that is the global command's failure, for the reason the command gave.
    if (total < 0 || (ran > 0 && failed == ran)) reportFailure(messages::lastFailure());
}

namespace {

// One substitute command as it runs: its pattern and replacement, the line being rebuilt and
// what it has done so far.
struct Substitution {
    CompiledPattern* compiled = nullptr;
    std::array<char, ExArgumentSize> replacement; // as typed, "~" not yet expanded
    // "~" stands for the previous replacement: it is expanded at the first match, and every
    // match of this command gets the same text.
    char* expanded = nullptr;
    long substitutions = 0;
    long linesMatched = 0;
    // The line as it was and the line it becomes: both grow to any line's length.
    std::string old;
    std::string out;
};

// The pattern, the replacement and the flags of the argument ("s" with no argument, "&", takes
// the last pattern and "~"). False after a usage error, which it has shown.
bool readSubstituteArgument(int code, int bang, char* argument, const char*& pattern,
                            Substitution& s, char*& flags) {
    const bool magic = options::state.magic != 0;
    flags = nullptr;
    if (code == CmdAgain) {
        pattern = "";
        copyText(s.replacement, magic ? "~" : "\\~");
        if (bang) globalState.print = globalState.confirm = false;
        return true;
    }
    if (argument[0] != '/' && argument[0] != '?') {
        showError("Usage: s/regular expression/new text/");
        return false;
    }
    char delimiter = argument[0];
    char* patternText = argument + 1;
    char* replacementText = cutAtDelimiter(patternText, delimiter);
    flags = cutAtDelimiter(replacementText, delimiter);
    pattern = patternText;
    copyText(s.replacement, replacementText);
    return true;
}

// The flags p, c and g turn the remembered ones over (which start cleared unless edcompatible
// is set). False after an unknown flag, which it has shown.
bool readSubstituteFlags(const char* flags) {
    if (!options::state.edcompatible)
        globalState.print = globalState.confirm = globalState.global = false;
    for (const char* f = flags; *f; f++) {
        switch (*f) {
        case 'p':
            globalState.print = !globalState.print;
            break;
        case 'c':
            globalState.confirm = !globalState.confirm;
            break;
        case 'g':
            globalState.global = !globalState.global;
            break;
        case ' ':
        case '\t':
            break;
        default:
            showError("Subst options are p, c, and g -- not %c", *f);
            return false;
        }
    }
    return true;
}

// Builds s.out from s.old, which has just matched: each match accepted is replaced, the rest
// of the line is kept. Returns the matches accepted, or -1 when the replacement cannot be
// made (no previous one for "~"; said).
long replaceMatches(Substitution& s) {
    CompiledPattern* compiled = s.compiled;
    const char* line = s.old.c_str();
    const char* source = line;
    const char* oldEnd = line + s.old.size();
    long accepted = 0;
    s.out.clear();
    for (;;) {
        const char* start = compiled->startp[0];
        const char* end = compiled->endp[0];
        bool accept = !globalState.confirm || confirmed(line, start, end);
        if (accept) {
            accepted++;
            s.out.append(source, start);
            if (s.expanded == nullptr) s.expanded = expandReplacement(s.replacement.data());
            if (s.expanded == nullptr) return -1;
            appendReplacement(compiled, s.expanded, s.out);
        } else {
            s.out.append(source, end);
        }
        source = end;
        if (compiled->minimumLength == 0) {
            // An empty match must not be found again at the same place.
            // It steps over one whole character (with utf8 on, all the bytes of one).
            if (source == oldEnd) break;
            int step = characters::sequenceLength(line, static_cast<int>(source - line),
                                                  compiled->utf8 != 0);
            if (step < 1) step = 1;
            s.out.append(source, source + step);
            source += step;
            if (source == oldEnd) break;
        }
        if (!globalState.global ||
            !matchPatternFrom(compiled, line, static_cast<int>(s.old.size()),
                              static_cast<int>(source - line)))
            break;
    }
    s.out.append(source, oldEnd);
    return accepted;
}

// Puts s.out in place of the line's characters (its own line end stays: replacing it too
// would, on a text of one line, first empty the text, which leaves one empty line, and so add
// a line). A line replaced by what it was is left alone. The lines the new text adds move line
// and last down; with the p flag the new line is printed. False when the store refused it.
bool putNewLine(const Substitution& s, LineNumber& line, LineNumber& last) {
    if (s.out != s.old) {
        changeText(makePosition(line, 0), makePosition(line, static_cast<Column>(s.old.size())),
                   s.out.c_str());
        if (textstore::lines.refused) return false;
    }
    LineNumber added = static_cast<LineNumber>(std::count(s.out.begin(), s.out.end(), '\n'));
    line += added;
    last += added;
    if (globalState.print) {
        putString(s.out.c_str());
        putChar('\n');
        flushOutput();
        ex::state.printedCurrentLine = true;
    }
    cursor = makePosition(line, 0);
    return true;
}

enum class Outcome { Done, Failed, Refused };

// Substitutes on each line of from..to that matches, until the break key. Failed: a
// replacement could not be made (the line stays as it was); Refused: the store refused a line.
Outcome substituteLines(Substitution& s, Position from, Position to) {
    LineNumber last = lineOf(to);
    for (LineNumber line = lineOf(from); line <= last && line <= textstore::blocks.lineCount;
         line++) {
        if (interruptPending) break;
        Column length;
        const char* text = peekLine(line, length);
        s.old.assign(text, static_cast<size_t>(length));
        if (!matchPatternLength(s.compiled, s.old.c_str(), static_cast<int>(length), 1)) continue;
        s.linesMatched++;
        long accepted = replaceMatches(s);
        if (accepted < 0) return Outcome::Failed;
        s.substitutions += accepted;
        // A line whose matches were all declined is left alone.
        if (accepted == 0) continue;
        if (!putNewLine(s, line, last)) return Outcome::Refused;
    }
    return Outcome::Done;
}

// The command's summary: inside a global the lines matched are its count; else a failure when
// nothing matched, and the substitutions made when they reach the report option.
void reportSubstitutions(const Substitution& s) {
    if (globalState.inGlobal) {
        lines.reportCount = s.linesMatched;
        lines.reportLabel = "changed";
        return;
    }
    if (s.substitutions == 0 && s.linesMatched == 0)
        showError("Substitution failed");
    else if (s.substitutions == 0)
        showMessage("Substitution failed"); // every match declined: the user's choice
    else if (s.linesMatched >= options::state.report.value)
        showMessage("%ld substitutions on %ld lines", s.substitutions, s.linesMatched);
    lines.reportCount = 0;
}

} // namespace

void cmd_substitute(Position from, Position to, int code, int bang, char* argument) {
    // A negative count until the command is done: a failure ends a global walk too.
    lines.reportCount = -1;
    Substitution s;
    const char* pattern;
    char* flags;
    if (!readSubstituteArgument(code, bang, argument, pattern, s, flags)) return;
    s.compiled = compilePattern(pattern);
    if (s.compiled == nullptr) return;
    if (flags && !readSubstituteFlags(flags)) {
        freePattern(s.compiled);
        return;
    }
    if ((globalState.confirm || globalState.print) && EditorMode != Ex) {
        putChar('\n');
        flushOutput();
    }
    beginChange(false);
    Outcome outcome = substituteLines(s, from, to);
    // A refused line changes back the lines changed before it, so that the refused command
    // leaves the text as it was.
    if (outcome == Outcome::Refused) giveBackChange();
    endChange();
    freePattern(s.compiled);
    if (outcome != Outcome::Done) {
        std::free(s.expanded);
        lines.reportCount = -1;
        return;
    }
    if (s.expanded != nullptr && s.substitutions > 0)
        keepReplacement(s.expanded);
    else
        std::free(s.expanded);
    reportSubstitutions(s);
}
