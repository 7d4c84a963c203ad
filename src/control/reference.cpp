// --help, --version and --print-tables. The reference lists are written from the ex command
// table, the visual key table and the option table, so the manual page made from them always
// says what this build does.
#include "control/reference.h"

#include "control/named_keys.h"
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "ex/ex.h"
#include "options/options.h"
#include "visual/text_entry.h"
#include "visual/visual.h"

#include <cstring>
#include <string>

namespace control {

namespace {

// Text for roff: backslashes and minus signs escaped, a leading dot or quote made harmless,
// bytes outside ASCII written as \xNN.
std::string roff(const char* text) {
    std::string out;
    // A line that begins with "." or "'" is a request to roff. The zero-width \& in front turns
    // ".x" into "\&.x", which prints as typed. Checking the first character is enough, since a
    // newline in the text is escaped below and the result stays one line.
    if (text[0] == '.' || text[0] == '\'') out += "\\&";
    for (const char* p = text; *p; ++p) {
        // Without the cast a byte such as 0xE9 could be negative, and the %02X below would print
        // it sign-extended instead of as two digits.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            // \e prints a backslash, so byte 0x02 is written as \ex02 and the reader sees \x02.
            // That is five characters and the terminator, within the eight.
            std::snprintf(hex, sizeof hex, "\\ex%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One entry of a list: the term in bold on a line of its own (not as a macro argument, where a
// leading quote would be taken for quoting), then its text.
void printEntry(std::FILE* out, const std::string& term, const std::string& text) {
    // .TP takes the next line as the term and what follows as its indented text. An empty text
    // becomes \& so that no blank line, which roff would print as vertical space, is left there.
    // The strings roff returns live until the call ends, so their c_str() pointers hold.
    std::fprintf(out, ".TP\n\\fB%s\\fR\n%s\n", roff(term.c_str()).c_str(),
                 text.empty() ? "\\&" : roff(text.c_str()).c_str());
}

// A section of the page, with a line of text before its entries.
void startSection(std::FILE* out, const char* title, const char* intro) {
    // Title and intro go out unescaped, unlike the entries, so a caller must pass text free of
    // backslashes, and an intro that starts with neither a dot nor a quote.
    std::fprintf(out, ".SH \"%s\"\n%s\n", title, intro);
}

// Shares commandLineFlags with printUsage, so a flag added there appears in both. Here the text is
// escaped: "-e" is written as "\-e".
void printFlags(std::FILE* out) {
    std::fputs(".SH OPTIONS\n", out);
    for (const FlagHelp& row : commandLineFlags) printEntry(out, row.flag, row.text);
}

// "[range]name[!] [file ...]" from a row's flags.
std::string exSynopsis(const ExCommandEntry& row) {
    // The pieces are added in the order they are typed. A row with both EX_RANGE and EX_ADDR shows
    // only "[range]", and EX_FILES and EX_ONEWORD matter only when EX_ARGS is set.
    std::string s;
    if (row.flags & EX_RANGE)
        s += "[range]";
    else if (row.flags & EX_ADDR)
        s += "[line]";
    s += row.name;
    if (row.flags & EX_BANG) s += "[!]";
    if (row.flags & EX_ARGS) {
        // "!" takes a shell command, make the words it passes on to the make program: files
        // may be among them, but they are not what the argument is.
        if (row.code == CmdBang)
            s += " [command]";
        else if (row.code == CmdMake)
            s += " [argument ...]";
        else if (row.flags & EX_FILES)
            s += (row.flags & EX_ONEWORD) ? " [file]" : " [file ...]";
        else if (row.flags & EX_ONEWORD)
            s += " [word]";
        else
            s += " [argument]";
    }
    return s;
}

// Writes one entry per table row, in table order, which must be kept because the intro says that
// the first name listed wins. The table ends at the row whose name is null.
void printExCommands(std::FILE* out) {
    startSection(out, "EX COMMANDS",
                 "Any unique beginning of a name is enough; where two names begin alike, the "
                 "one listed first wins.");
    for (const ExCommandEntry* row = exCommandTable; row->name; row++) {
        // Rows with the same code are names of one command. With a, b and c sharing a code, the
        // entry for a says "Also named b, c", and b and c get entries of their own that name the
        // others.
        std::string names;
        for (const ExCommandEntry* other = exCommandTable; other->name; other++)
            if (other != row && other->code == row->code)
                names += std::string(names.empty() ? "Also named " : ", ") + other->name;
        // Each sentence brings its own trailing blank so that another can follow; the loop before
        // printEntry trims the one left at the end.
        std::string notes = std::string(row->description) + ". ";
        if (!names.empty()) notes += names + ". ";
        if (row->flags & EX_ZERO) notes += "Line 0 is allowed. ";
        if (row->flags & EX_PLUSCMD) notes += "Takes a +command. ";
        if (row->flags & EX_STARTUP) notes += "Allowed in start-up files.";
        while (!notes.empty() && notes.back() == ' ') notes.pop_back();
        printEntry(out, exSynopsis(*row), notes);
    }
}

// Turns a key code into the term printed for it. Esc is tested before the general control case,
// which would otherwise call it "^[". Adding '@' (0x40) to a control code gives its letter: 0x02
// becomes 0x42, "^B".
std::string keyName(int code) {
    // The names the key table's rows are labelled with.
    if (code == ' ') return "space";
    if (code == 0x1B) return "Esc";
    if (code == 0x7F) return "DEL";
    if (code < 0x20) return std::string("^") + static_cast<char>(code + '@');
    return std::string(1, static_cast<char>(code));
}

// The low four bits of the argument hold its kind; higher bits are ignored here. For some kinds
// the Motion flag decides between a movement and a command, and a kind without a case of its own
// is plainly a "command".
const char* keyKind(const VisualKeyEntry& row) {
    switch (row.argument & 0x0F) {
    case ArgCursor:
        return (row.flags & Motion) ? "movement" : "command";
    case ArgNextChar:
        return (row.flags & Motion) ? "movement to a character typed next"
                                    : "command on a character typed next";
    case ArgOperator:
        return "operator: acts on the text a movement typed next passes over";
    case ArgToEndOfLine:
        return "command to the end of the line";
    case ArgZero:
        return "to the start of the line, or a digit of a count";
    case ArgDigit:
        return "a digit of a count";
    case ArgTextLine:
        return "reads a line at the bottom of the screen";
    case ArgKeyword:
        return (row.flags & Motion) ? "movement by the word under the cursor"
                                    : "command on the word under the cursor";
    default:
        return "command";
    }
}

// A row with neither a handler nor an argument kind rings the bell.
bool keyDoesSomething(const VisualKeyEntry& row) {
    // The handler is compared byte for byte with an empty one. Either part is enough: a key with
    // an argument kind but no handler is still listed.
    VisualHandler none{};
    return row.argument != 0 || std::memcmp(&row.handler, &none, sizeof none) != 0;
}

// The index in the key table is the key's code, so the list runs in code order. Rows that do
// nothing are left out, which is what the intro's last sentence relies on.
void printVisualKeys(std::FILE* out) {
    startSection(out, "VISUAL KEYS",
                 "A count typed first repeats most keys. Keys not listed ring the bell.");
    for (int code = 0; code < visual::KeyTableSize; code++) {
        const VisualKeyEntry& row = visual::keyTable[static_cast<size_t>(code)];
        if (!keyDoesSomething(row)) continue;
        // The flag notes follow the kind, so a Motion row of kind ArgCursor with LineMode reads
        // "description: movement, by whole lines."
        std::string text = std::string(row.description) + ": " + keyKind(row);
        if (row.flags & LineMode) text += ", by whole lines";
        if (row.flags & Inclusive) text += ", inclusive";
        if (row.flags & SetContextMark) text += ", sets the previous-context mark";
        if (row.flags & ChangesText) text += ", changes the text";
        text += ".";
        printEntry(out, keyName(code), text);
    }
}

// Lists the whole table without asking namedKeySequence, so the page is the same whichever
// terminal it is made on.
void printNamedKeys(std::FILE* out) {
    startSection(out, "NAMED KEYS",
                 "The cursor and editing keys of the terminal act as these visual keys, in "
                 "visual mode and while text is entered.");
    for (const NamedKeyMap& row : namedKeyMaps) printEntry(out, row.label, row.description);
}

void printInputKeys(std::FILE* out) {
    startSection(out, "INPUT-MODE KEYS",
                 "While text is entered (after i, a, o, c, R and the like) these keys act; any "
                 "other is typed into the text.");
    for (const InputKeyHelp& row : inputKeys) printEntry(out, row.key, row.description);
}

// The row's type decides what its value pointer is read as: a uint8_t, a NumberValue or
// characters, so the two must agree in the table. The value read is the current one; it serves as
// the default because tamzoMain prints the tables before it calls initOptions or runs a start-up
// file.
std::string optionDefault(const options::OptionEntry& row) {
    if (row.type == options::OptionBoolean)
        return *static_cast<const uint8_t*>(row.value) ? "on" : "off";
    if (row.type == options::OptionNumber)
        return std::to_string(static_cast<const options::NumberValue*>(row.value)->value);
    const char* text = static_cast<const char*>(row.value);
    // One byte outside printable ASCII is enough to show the whole string in hexadecimal: 0x41
    // 0x80 gives "the bytes 41 80". An empty string counts as printable and shows as a pair of
    // quotes.
    bool printable = true;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) >= 0x7F)
            printable = false;
    if (printable) return std::string("\"") + text + "\"";
    // Bytes outside ASCII (the code-page 437 case pairs) as hexadecimal, a blank between them.
    std::string bytes = "the bytes";
    for (const char* p = text; *p; ++p) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(*p));
        bytes += hex;
    }
    return bytes;
}

// Builds each entry from the description, type and default, then the range of a number, then the
// notes from the flags. As in optionDefault, a type that is neither boolean nor number is taken as
// a string.
void printOptions(std::FILE* out) {
    startSection(out, "EDITOR OPTIONS",
                 "Set with the set command, by the long or the short name. The default is the "
                 "value before the environment and the start-up files change it.");
    for (const options::OptionEntry* row = options::optionTable; row->name; row++) {
        const char* type = row->type == options::OptionBoolean  ? "boolean"
                           : row->type == options::OptionNumber ? "number"
                                                                : "string";
        std::string text =
            std::string(row->description) + "; " + type + ", default " + optionDefault(*row);
        // The window row is recognized by the address of its value, not by its name. Its text is
        // replaced rather than extended, and this comes before the flag notes so that they are
        // still added.
        if (row->value == &options::state.window) {
            // Its default and its maximum are the screen's height, found at start-up.
            text = std::string(row->description) + "; number, from 1 to the screen's height, "
                                                   "default the screen's height";
        } else if (row->type == options::OptionNumber) {
            const auto* number = static_cast<const options::NumberValue*>(row->value);
            text += ", from " + std::to_string(number->minimum) + " to " +
                    std::to_string(number->maximum);
        }
        if (!(row->flags & options::Settable)) text += ", cannot be set";
        if (row->flags & options::StartupOnly) text += ", only before the first text is loaded";
        if (row->flags & options::NotSaved) text += ", not saved by mkexrc";
        if (row->flags & options::Redraw) text += ", repaints the screen";
        text += ".";
        // The short name is shown only when it differs: "abc" with the short name "ab" gives "abc
        // (ab)", and equal names give one.
        std::string names = row->name;
        if (std::strcmp(row->name, row->shortName) != 0)
            names += std::string(" (") + row->shortName + ")";
        printEntry(out, names, text);
    }
}

} // namespace

void printUsage(std::FILE* out, const char* programName) {
    // Only the part after the last slash is shown: "/bin/tx" gives "tx". A null or empty name
    // falls back to "tamzo".
    const char* slash = programName ? std::strrchr(programName, '/') : nullptr;
    const char* name = slash ? slash + 1 : (programName && programName[0] ? programName : "tamzo");
    std::fprintf(out, "usage: %s [flags] [+command] [file ...]\n", name);
    // This is plain text for a terminal, so nothing is escaped for roff. The longest flag,
    // "--print-tables", has 14 characters and fits the 16-wide column; a longer one would push its
    // text out of line.
    for (const FlagHelp& row : commandLineFlags)
        std::fprintf(out, "  %-16s %s\n", row.flag, row.text);
    std::fputs("A name ending in \"x\" starts in ex mode, \"w\" read-only, \"t\" in input mode.\n"
               "See tamzo(1) for the ex commands, the visual keys and the options.\n",
               out);
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "%s\n", ex::VersionLine);
}

// The order of the calls is the order of the sections on the page. No page title (.TH) is written,
// so the output is the body of a page rather than a whole one.
void printReferenceTables(std::FILE* out) {
    printFlags(out);
    printExCommands(out);
    printVisualKeys(out);
    printNamedKeys(out);
    printInputKeys(out);
    printOptions(out);
}

} // namespace control
