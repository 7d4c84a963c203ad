// The option table: every option's names, type, flags and the place its value lives.
#include "options/options.h"

#include <cstring>

namespace options {

namespace {

// Copying ends at the NUL or after N - 1 characters, so the zero-filled array keeps a final NUL
// and a longer text is cut without an error. text<30>("cc -c") copies 5 characters and leaves 25
// zero bytes.
template <int N> constexpr StringValue<N> text(const char* s) {
    StringValue<N> v{};
    for (int i = 0; i < N - 1 && s[i]; i++) v[i] = s[i];
    return v;
}

// The code-page 437 case pairs, lower case first.
constexpr const char FlipcaseDefault[] = "\x87\x80\x81\x9A\x82\x90\x84\x8E\x86\x8F\x91\x92\x94\x99"
                                         "\xA4\xA5";

// Gives both the compile-time start value of state and the value resetOptions restores, so a
// changed default takes effect in both places.
constexpr Values defaults() {
    Values v{};
    v.autoindent = 0;
    v.autoprint = 1;
    v.autotab = 1;
    v.autowrite = 0;
    v.beautify = 0;
    v.cc = text<30>("cc -c");
#ifndef TAMZO_REDUCED
    // Compiled under the same macro as the charattr row of optionTable; the two conditions must
    // stay alike.
    v.charattr = 0;
#endif
    v.columns = {80, 32, 255};
    v.digraph = 0;
    // openCommandOutput creates its capture file in this folder.
    v.directory = text<30>("/tmp");
    v.edcompatible = 0;
    v.equalprg = text<80>("fmt");
    v.errorbells = 1;
    v.exrc = 0;
    v.exrefresh = 1;
    v.flash = 1;
    // The bytes lie above 0x7F and are negative where char is signed; text stops only at zero, so
    // all 16 are copied.
    v.flipcase = text<80>(FlipcaseDefault);
    v.hideformat = 0;
    v.ignorecase = 0;
    v.inputmode = 0;
    // The timeout row shares a byte of this value, so timeout gets no default of its own here.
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
    v.paragraphs = text<30>("PPppIPLPQP");
    v.pcbios = 1;
    v.prompt = 1;
    v.readonly = 0;
    v.remap = 1;
    v.report = {5, 1, 127};
    v.ruler = 0;
    v.scroll = {12, 1, 127};
    v.sections = text<30>("NHSHSSSEse");
    // shellProgram in the host code falls back to the same path when this option is empty.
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
    v.utf8 = 0;
    v.window = {0, 1, 24};
    v.wrapmargin = {0, 0, 255};
    v.wrapscan = 1;
    v.writeany = 0;
    return v;
}

constexpr uint8_t S = Settable, WS = WasSet, SO = StartupOnly, NS = NotSaved, R = Redraw;

// The row keeps the address of the value, not a copy, so a write through it changes state
// directly. The reference must bind to a single byte, which lets timeout borrow one from keytime.
constexpr OptionEntry flag(const char* name, const char* shortName, uint8_t flags, uint8_t& value) {
    return {name, shortName, OptionBoolean, flags, &value, 0};
}

// The address is that of the whole NumberValue, so code using a row must check its type before it
// converts the pointer.
constexpr OptionEntry number(const char* name, const char* shortName, uint8_t flags,
                             NumberValue& value) {
    return {name, shortName, OptionNumber, flags, &value, 0};
}

// N is deduced from the field, so the size in the row follows the field's declaration. It counts
// the NUL: the longest text is N - 1 characters.
template <size_t N>
constexpr OptionEntry string(const char* name, const char* shortName, uint8_t flags,
                             std::array<char, N>& value) {
    return {name, shortName, OptionString, flags, value.data(), N};
}

} // namespace

// Built at compile time, so initialisers in other files already see the defaults. The rows of
// optionTable point into this object.
constinit Values state = defaults();

// `timeout` has no storage of its own: its row points at the value byte of `keytime`.
constinit const OptionEntry optionTable[OptionCount + 1] = {
    flag("autoindent", "ai", S, state.autoindent),
    flag("autoprint", "ap", S, state.autoprint),
    flag("autotab", "at", S, state.autotab),
    flag("autowrite", "aw", S, state.autowrite),
    flag("beautify", "bf", S, state.beautify),
    string("cc", "cc", S, state.cc),
#ifndef TAMZO_REDUCED
    flag("charattr", "ca", S | R, state.charattr),
#endif
    number("columns", "co", WS | S | NS | R, state.columns),
    flag("digraph", "dig", S, state.digraph),
    string("directory", "dir", S | SO, state.directory),
    flag("edcompatible", "ed", S, state.edcompatible),
    string("equalprg", "ep", S, state.equalprg),
    flag("errorbells", "eb", S, state.errorbells),
    flag("exrc", "exrc", S, state.exrc),
    flag("exrefresh", "er", S, state.exrefresh),
    flag("flash", "vbell", S, state.flash),
    string("flipcase", "fc", S, state.flipcase),
    flag("hideformat", "hf", S | R, state.hideformat),
    flag("ignorecase", "ic", S, state.ignorecase),
    flag("inputmode", "im", S, state.inputmode),
    number("keytime", "kt", S, state.keytime),
    string("keywordprg", "kp", S, state.keywordprg),
    number("lines", "ls", WS | S | NS | R, state.lines),
    flag("list", "li", S | R, state.list),
    flag("magic", "ma", S, state.magic),
    string("make", "mk", S, state.make),
    flag("mesg", "me", S, state.mesg),
    flag("modelines", "ml", S, state.modelines),
    flag("more", "mo", S, state.more),
    flag("novice", "nov", S, state.novice),
    flag("number", "nu", S | R, state.number),
    string("paragraphs", "para", S, state.paragraphs),
    flag("pcbios", "pc", WS | S | NS, state.pcbios),
    flag("prompt", "pr", S, state.prompt),
    flag("readonly", "ro", S, state.readonly),
    flag("remap", "remap", S, state.remap),
    number("report", "re", S, state.report),
    flag("ruler", "ru", S, state.ruler),
    number("scroll", "sc", S, state.scroll),
    string("sections", "sect", S, state.sections),
    string("shell", "sh", S, state.shell),
    flag("showmatch", "sm", S, state.showmatch),
    flag("showmode", "smd", S, state.showmode),
    number("shiftwidth", "sw", S, state.shiftwidth),
    number("sidescroll", "ss", S, state.sidescroll),
    flag("sync", "sy", S, state.sync),
    number("tabstop", "ts", S | R, state.tabstop),
    number("taglength", "tl", S, state.taglength),
    string("term", "te", WS, state.term),
    flag("terse", "tr", S, state.terse),
    flag("textmode", "tx", S | NS, state.textmode),
    flag("timeout", "to", S, state.keytime.value),
    flag("utf8", "u8", S | R, state.utf8),
    number("window", "wi", S | R, state.window),
    number("wrapmargin", "wm", S, state.wrapmargin),
    flag("wrapscan", "ws", S, state.wrapscan),
    flag("writeany", "wr", S, state.writeany),
    {nullptr, nullptr, 0, 0, nullptr, 0},
};

namespace {
// Copies the flags out of the constant table into a form that can change while the program runs.
// Entry i belongs to row i; the closing null row is not copied.
OptionStatus startupStatus() {
    OptionStatus s{};
    for (int i = 0; i < OptionCount; i++) s.flags[i] = optionTable[i].flags;
    return s;
}
} // namespace

// startupStatus is not constexpr, so this may be filled only during program start; optionTable is
// constinit and ready by then.
OptionStatus status = startupStatus();

// Matches the full or the short name exactly, case included; other abbreviations fail. The result
// indexes both optionTable and status.flags. Rows shift with the build: "co" gives 7, or 6 when
// charattr is compiled out.
int findOption(const char* name) {
    for (int i = 0; i < OptionCount; i++) {
        if (std::strcmp(optionTable[i].name, name) == 0 ||
            std::strcmp(optionTable[i].shortName, name) == 0)
            return i;
    }
    // Callers must test for this before using the result as an index.
    return -1;
}

// Assigns in place, so the pointers in optionTable stay valid. Values and flags go back together;
// otherwise a WasSet mark could outlive the value it describes. Rows that carry WasSet in the
// table, such as term, have it again afterwards.
void resetOptions() {
    state = defaults();
    status = startupStatus();
}

} // namespace options
