// The option table: every option's names, type, flags and the place its value lives.
#include "options/options.h"

#include <bit>
#include <cstring>

namespace options {

namespace {

// Builds the start-up option values and the table that describes them by name, type, flags and
// address. The values in state are filled from defaults() at compile time, and each table row
// points into state, so a change made through a row is seen at once by code that reads the member
// directly. The live flags are kept apart in status, copied from the constant table and indexed by
// the same row number. findOption turns a name into that number, and resetOptions rebuilds both
// values and flags.
template <int N> constexpr StringValue<N> text(const char* s) {
    // Zero-filling supplies the terminating NUL and clears the unused tail: text<30>("cc -c")
    // copies 5 characters and leaves 25 zero bytes.
    StringValue<N> v{};
    // Stopping at N - 1 keeps the last byte NUL. A longer default is cut without an error, so a
    // 30-byte option holds at most 29 characters.
    for (int i = 0; i < N - 1 && s[i]; i++) v[i] = s[i];
    return v;
}

// The code-page 437 case pairs, lower case first.
constexpr const char FlipcaseDefault[] = "\x87\x80\x81\x9A\x82\x90\x84\x8E\x86\x8F\x91\x92\x94\x99"
                                         "\xA4\xA5";

// Serves both the compile-time initialisation of state and resetOptions, so a default changed here
// applies to both.
constexpr Values defaults() {
    // A member left out below starts as zero; for a number option that would also make its range 0
    // to 0.
    Values v{};
    v.autoindent = 0;
    v.autoprint = 1;
    v.autotab = 1;
    v.autowrite = 0;
    v.beautify = 0;
    v.cc = text<30>("cc -c");
#ifndef TAMZO_REDUCED
    // The member exists only in the full configuration. The same condition guards its table row
    // and the larger OptionCount, and the three must change together.
    v.charattr = 0;
#endif
    // Number defaults are written as value, minimum, maximum: here 80 columns, with a range of 32
    // to 255.
    v.columns = {80, 32, 255};
    v.digraph = 0;
    v.directory = text<DirectorySize>("/tmp");
    v.edcompatible = 0;
    v.equalprg = text<80>("fmt");
    v.errorbells = 1;
    v.exrc = 0;
    v.exrefresh = 1;
    v.flash = 1;
    v.flipcase = text<80>(FlipcaseDefault);
    v.hideformat = 0;
    v.ignorecase = 0;
    v.inputmode = 0;
    // This value also answers for timeout: 2 reads as on and 0 as off. The maximum of 50 keeps it
    // within the one byte that the timeout row sees.
    v.keytime = {2, 0, 50};
    v.keywordprg = text<80>("man");
    v.lines = {25, 2, 96};
    v.list = 0;
    v.magic = 1;
    v.make = text<30>("make");
    v.mesg = 1;
    v.modelines = 0;
    v.more = 1;
    v.novice = 0;
    v.number = 0;
    // Read in pairs without separators, so these ten letters are the five macros PP, pp, IP, LP
    // and QP. An odd letter would shift each pair after it; sections has the same form.
    v.paragraphs = text<30>("PPppIPLPQP");
    v.pcbios = 1;
    v.prompt = 1;
    v.readonly = 0;
    v.remap = 1;
    v.report = {5, 1, 127};
    v.ruler = 0;
    v.scroll = {12, 1, 127};
    v.sections = text<30>("NHSHSSSEse");
    v.shell = text<60>("/bin/sh");
    v.showmatch = 0;
    v.showmode = 0;
    v.shiftwidth = {8, 1, 255};
    v.sidescroll = {8, 1, 40};
    v.sync = 1;
    v.tabstop = {8, 1, 40};
    v.taglength = {0, 0, 30};
    v.term = text<30>("pcbios");
    v.terse = 0;
    v.textmode = 0;
    v.undolevels = {1000, 1, 10000};
    v.utf8 = 0;
    // The start-up value 0 lies below the minimum of 1, so readers of window must expect 0 as well
    // as the range 1 to 24.
    v.window = {0, 1, 24};
    v.wrapmargin = {0, 0, 255};
    v.wrapscan = 1;
    v.writeany = 0;
    return v;
}

// Short forms that keep the table rows readable. They combine as bits: S | R is 0x42, and WS | S |
// NS | R is 0x4B.
constexpr uint8_t S = Settable, WS = WasSet, SO = StartupOnly, NS = NotSaved, R = Redraw;

// Takes the value by reference and stores its address, so the row refers to live storage. The
// pointer loses its type in the row; OptionBoolean is what tells a reader to treat it as a single
// byte.
constexpr OptionEntry flag(const char* name, const char* shortName, uint8_t flags, uint8_t& value,
                           const char* description) {
    return {name, shortName, OptionBoolean, flags, &value, 0, description};
}

// The row points at the whole NumberValue, so the minimum and maximum are reached through the same
// pointer as the value.
constexpr OptionEntry number(const char* name, const char* shortName, uint8_t flags,
                             NumberValue& value, const char* description) {
    return {name, shortName, OptionNumber, flags, &value, 0, description};
}

// The array's size is deduced from the member itself, so a row's capacity cannot drift from its
// storage.
template <size_t N>
constexpr OptionEntry string(const char* name, const char* shortName, uint8_t flags,
                             std::array<char, N>& value, const char* description) {
    // Capacity is one byte, and brace initialisation refuses a constant that does not fit: an
    // array of 255 compiles, one of 256 does not.
    return {name, shortName, OptionString, flags, value.data(), N, description};
}

} // namespace

// Initialised before any dynamic initialiser runs, so start-up code in other files can already
// read the defaults.
constinit Values state = defaults();

// `timeout` has no storage of its own: its row points at the value of `keytime`, whose low byte
// (the first, on this host) it reads and writes as a boolean; keytime stays below 256.
static_assert(std::endian::native == std::endian::little);
// The row number is also the index into status.flags. OptionCount must equal the number of named
// rows: with too few rows the remaining elements would have null names, which findOption would
// pass to strcmp. The extra element is the null-named row that ends the table.
constinit const OptionEntry optionTable[OptionCount + 1] = {
    flag("autoindent", "ai", S, state.autoindent,
         "a new line starts with the indentation of the line before it"),
    flag("autoprint", "ap", S, state.autoprint,
         "ex mode prints the current line after a command that changes the text or moves"),
    flag("autotab", "at", S, state.autotab,
         "shifting and autoindent make indentation of tabs where they can"),
    flag("autowrite", "aw", S, state.autowrite,
         "the text is written before the editor leaves it for another file or a command"),
    flag("beautify", "bf", S, state.beautify,
         "control characters other than tab, newline and form feed are dropped when a file is "
         "loaded"),
    string("cc", "cc", S, state.cc, "the compiler the cc command runs"),
#ifndef TAMZO_REDUCED
    flag("charattr", "ca", S | R, state.charattr,
         "backslash-f codes in the text show as bold, underlined or italic"),
#endif
    number("columns", "co", WS | S | NS | R, state.columns, "the width of the screen"),
    flag("digraph", "dig", S, state.digraph,
         "a character, backspace and another character make a digraph while typing"),
    string("directory", "dir", S | SO, state.directory, "the folder of the temporary files"),
    flag("edcompatible", "ed", S, state.edcompatible,
         "the g and c flags of substitute are remembered and toggled, as in ed"),
    string("equalprg", "ep", S, state.equalprg,
           "the program the = operator reformats lines through"),
    flag("errorbells", "eb", S, state.errorbells, "errors ring the bell"),
    flag("exrc", "exrc", S, state.exrc, "tamzo.rc in the current folder is run at start-up too"),
    flag("exrefresh", "er", S, state.exrefresh,
         "ex output goes to the screen at once, not in large pieces"),
    flag("flash", "vbell", S, state.flash, "the bell flashes the screen instead of sounding"),
    string("flipcase", "fc", S, state.flipcase,
           "pairs of extra characters, lower case first, that case changes and word movements know "
           "as letters"),
    flag("hideformat", "hf", S | R, state.hideformat,
         "lines that begin with a dot (formatter commands) are not shown"),
    flag("ignorecase", "ic", S, state.ignorecase, "searches ignore the case of letters"),
    flag("inputmode", "im", S, state.inputmode, "visual mode starts in text entry"),
    number("keytime", "kt", S, state.keytime,
           "tenths of a second to wait for the rest of a mapped key sequence"),
    string("keywordprg", "kp", S, state.keywordprg,
           "the program K runs on the word under the cursor, and :help on tamzo"),
    number("lines", "ls", WS | S | NS | R, state.lines, "the height of the screen"),
    flag("list", "li", S | R, state.list, "tabs show as ^I and line ends as $"),
    flag("magic", "ma", S, state.magic,
         "all special characters of patterns work; off, only ^ and $ do unless after a backslash"),
    string("make", "mk", S, state.make, "the program the make command runs"),
    flag("mesg", "me", S, state.mesg, "kept for compatibility; has no other effect"),
    flag("modelines", "ml", S, state.modelines,
         "option lines in the first and last five lines of a loaded file are run"),
    flag("more", "mo", S, state.more, "a screenful of messages waits with [More...]"),
    flag("novice", "nov", S, state.novice, "sets report to 1, showmode on and magic off"),
    flag("number", "nu", S | R, state.number, "each line shows its number"),
    string("paragraphs", "para", S, state.paragraphs,
           "the formatter macros, in pairs of letters, at which paragraphs start"),
    flag("pcbios", "pc", WS | S | NS, state.pcbios,
         "the screen is driven as a console, not by a terminal description"),
    flag("prompt", "pr", S, state.prompt, "ex mode prompts with a colon"),
    flag("readonly", "ro", S, state.readonly, "the text is not written over its file without !"),
    flag("remap", "remap", S, state.remap, "the right-hand side of a key map is mapped again"),
    number("report", "re", S, state.report, "a change of at least this many lines is reported"),
    flag("ruler", "ru", S, state.ruler, "the line and column of the cursor show on the bottom row"),
    number("scroll", "sc", S, state.scroll, "the lines ^D and ^U scroll"),
    string("sections", "sect", S, state.sections,
           "the formatter macros, in pairs of letters, at which sections start"),
    string("shell", "sh", S, state.shell, "the shell that runs commands and filters"),
    flag("showmatch", "sm", S, state.showmatch,
         "typing a closing bracket shows its opening one for a moment"),
    flag("showmode", "smd", S, state.showmode, "the bottom row says when text is being entered"),
    number("shiftwidth", "sw", S, state.shiftwidth,
           "the columns a shift moves a line by, and ^T and ^D in text entry"),
    number("sidescroll", "ss", S, state.sidescroll,
           "the columns the screen moves sideways by when the cursor leaves it"),
    flag("sync", "sy", S, state.sync,
         "the temporary file is made safe on the disk after each change"),
    number("tabstop", "ts", S | R, state.tabstop, "the columns between tab stops"),
    number("taglength", "tl", S, state.taglength,
           "kept for compatibility; tags are compared whole"),
    string("term", "te", WS, state.term, "the terminal type"),
    flag("terse", "tr", S, state.terse, "kept for compatibility; has no other effect"),
    flag("textmode", "tx", S | NS, state.textmode,
         "the text's lines end in CR LF on disk, and a Ctrl-Z ends the file"),
    {"timeout", "to", OptionBoolean, S, &state.keytime, 0,
     "a mapped key sequence must be typed within keytime"},
    number("undolevels", "ul", S, state.undolevels,
           "the change groups undo can go back; 1 makes undo undo itself"),
    flag("utf8", "u8", S | R, state.utf8, "the text is UTF-8: its bytes group into characters"),
    number("window", "wi", S | R, state.window,
           "the lines shown around the cursor when the screen is drawn anew"),
    number("wrapmargin", "wm", S, state.wrapmargin,
           "text entry breaks a line this many columns before the screen's right edge"),
    flag("wrapscan", "ws", S, state.wrapscan, "searches go on from the other end of the text"),
    flag("writeany", "wr", S, state.writeany,
         "files are written over without the checks that guard them"),
    {nullptr, nullptr, 0, 0, nullptr, 0, nullptr},
};

namespace {
// Copies only the flags, since the table is constant while the flags change as options are set.
// Options marked WasSet in their row therefore count as set from the start.
OptionStatus startupStatus() {
    OptionStatus s{};
    for (int i = 0; i < OptionCount; i++) s.flags[i] = optionTable[i].flags;
    return s;
}
} // namespace

// Needs optionTable to be ready, which its constant initialisation guarantees whatever the order
// of other initialisers.
OptionStatus status = startupStatus();

// Compares whole names with case, so "ai" and "autoindent" both give 0 while "auto" gives -1. Long
// and short names share one search and the first matching row wins, so a new name must not repeat
// one of another row. Row numbers after cc differ between configurations: "co" is 7 in the full
// one and 6 in the reduced one.
int findOption(const char* name) {
    for (int i = 0; i < OptionCount; i++) {
        if (std::strcmp(optionTable[i].name, name) == 0 ||
            std::strcmp(optionTable[i].shortName, name) == 0)
            return i;
    }
    return -1;
}

// Assigns over the existing objects, so the table's pointers stay valid. Values and flags are
// reset together; otherwise an option back at its default could still be marked as set.
void resetOptions() {
    state = defaults();
    status = startupStatus();
}

} // namespace options
