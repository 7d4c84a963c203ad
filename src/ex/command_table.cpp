// The ex command table. Rows are searched in this order, which decides what an abbreviation
// means: 's' is substitute, 'co' copy, 'col' color.
#include "ex/commands.h"
#include "ex/ex.h"

#include <cstring>

namespace {
constexpr uint16_t ADDR = EX_ADDR, RANGE = EX_RANGE, BANG = EX_BANG, ARGS = EX_ARGS,
                   FILES = EX_FILES, ONEWORD = EX_ONEWORD, WHOLE = EX_WHOLE, NOLINE = EX_NOLINE,
                   NONAME = EX_NONAME, STARTUP = EX_STARTUP, NEWLINE = EX_NEWLINE,
                   PLUSCMD = EX_PLUSCMD, ZERO = EX_ZERO;
} // namespace

const ExCommandEntry exCommandTable[ExCommandCount + 1] = {
    {"append", CmdAppend, cmd_append, ADDR | BANG | ZERO},
    {"change", CmdChange, cmd_change, ADDR | RANGE | BANG},
    {"delete", CmdDelete, cmd_delete, ADDR | RANGE | ARGS | ONEWORD},
    {"edit", CmdEdit, cmd_edit, BANG | ARGS | FILES | ONEWORD | PLUSCMD},
    {"file", CmdFile, cmd_file, ARGS | FILES | ONEWORD | NONAME},
    {"global", CmdGlobal, cmd_global, ADDR | RANGE | BANG | ARGS | WHOLE},
    {"insert", CmdInsert, cmd_insert, ADDR | BANG},
    {"join", CmdJoin, cmd_join, ADDR | RANGE | BANG},
    {"k", CmdMark, cmd_mark, ADDR | ARGS | ONEWORD},
    {"list", CmdList, cmd_print, ADDR | RANGE | NEWLINE},
    {"move", CmdMove, cmd_move, ADDR | RANGE | ARGS},
    {"next", CmdNext, cmd_next, BANG | ARGS | FILES | NONAME},
    {"Next", CmdPrevious, cmd_previous, BANG},
    {"print", CmdPrint, cmd_print, ADDR | RANGE | NEWLINE},
    {"quit", CmdQuit, cmd_quit, BANG},
    {"read", CmdRead, cmd_read, ADDR | ARGS | FILES | ONEWORD | NONAME | ZERO},
    {"substitute", CmdSubstitute, cmd_substitute, ADDR | RANGE | ARGS},
    {"to", CmdCopy, cmd_copy, ADDR | RANGE | ARGS},
    {"undo", CmdUndo, cmd_undo, 0},
    {"vglobal", CmdVglobal, cmd_global, ADDR | RANGE | ARGS | WHOLE},
    {"write", CmdWrite, cmd_write, ADDR | RANGE | BANG | ARGS | FILES | ONEWORD | WHOLE},
    {"xit", CmdXit, cmd_xit, BANG | NEWLINE},
    {"yank", CmdYank, cmd_yank, ADDR | RANGE | ARGS | ONEWORD},
    {"!", CmdBang, cmd_bang, ADDR | RANGE | ARGS | FILES | NOLINE | NONAME | STARTUP | NEWLINE},
    {"#", CmdNumber, cmd_print, ADDR | RANGE | NEWLINE},
    {"<", CmdShiftLeft, cmd_shift, ADDR | RANGE},
    {">", CmdShiftRight, cmd_shift, ADDR | RANGE},
    {"=", CmdLineNumber, cmd_line_number, ADDR | RANGE},
    {"&", CmdAgain, cmd_substitute, ADDR | RANGE},
    {"@", CmdAt, cmd_at, ARGS},
    {"abbreviate", CmdAbbreviate, cmd_abbreviate, BANG | ARGS | STARTUP},
    {"args", CmdArgs, cmd_args, ARGS | FILES | NONAME | STARTUP},
    {"cc", CmdCc, cmd_make, BANG | ARGS | FILES},
    {"cd", CmdCd, cmd_cd, BANG | ARGS | FILES | ONEWORD | NONAME | STARTUP},
    {"copy", CmdCopy, cmd_copy, ADDR | RANGE | ARGS},
    {"digraph", CmdDigraph, cmd_digraph, BANG | ARGS | STARTUP},
    {"errlist", CmdErrlist, cmd_errlist, BANG | ARGS | FILES | ONEWORD | NONAME},
    {"ex", CmdEdit, cmd_edit, BANG | ARGS | FILES | ONEWORD},
    {"mark", CmdMark, cmd_mark, ADDR | ARGS | ONEWORD},
    {"mkexrc", CmdMkexrc, cmd_mkexrc, ARGS | FILES | ONEWORD | NONAME},
    {"number", CmdNumber, cmd_print, ADDR | RANGE | NEWLINE},
    {"put", CmdPut, cmd_put, ADDR | ARGS | ONEWORD | ZERO},
    {"set", CmdSet, cmd_set, ARGS | STARTUP},
    {"shell", CmdShell, cmd_shell, NEWLINE},
    {"source", CmdSource, cmd_source, ARGS | FILES | ONEWORD | NONAME | STARTUP},
    {"tag", CmdTag, cmd_tag, BANG | ARGS | ONEWORD},
    {"version", CmdVersion, cmd_version, STARTUP},
    {"visual", CmdVisual, cmd_visual, BANG | ARGS | FILES | ONEWORD | NONAME},
    {"wq", CmdWq, cmd_wq, NEWLINE},
    {"chdir", CmdCd, cmd_cd, BANG | ARGS | FILES | ONEWORD | NONAME | STARTUP},
    {"color", CmdColor, cmd_color, ARGS | STARTUP},
    {"make", CmdMake, cmd_make, BANG | ARGS | FILES | NONAME},
    {"map", CmdMap, cmd_map, BANG | ARGS | STARTUP},
    {"previous", CmdPrevious, cmd_previous, BANG},
    {"rewind", CmdRewind, cmd_rewind, BANG},
    {"unmap", CmdUnmap, cmd_map, BANG | ARGS | STARTUP},
    {"unabbreviate", CmdUnabbreviate, cmd_abbreviate, ARGS | ONEWORD | STARTUP},
    // Rows added after the first 57, so that every abbreviation of those keeps its meaning.
    {"suspend", CmdSuspend, cmd_suspend, 0},
    {"stop", CmdSuspend, cmd_suspend, 0},
    {nullptr, 0, nullptr, 0},
};

const ExCommandEntry* find_ex_command(const char* name, int length) {
    if (length <= 0) return nullptr;
    for (const ExCommandEntry* row = exCommandTable; row->name; row++) {
        if (std::strncmp(row->name, name, length) == 0 &&
            std::strlen(row->name) >= static_cast<size_t>(length))
            return row;
    }
    return nullptr;
}

const char* ex_command_name(int code) {
    for (const ExCommandEntry* row = exCommandTable; row->name; row++) {
        if (row->code == code) return row->name;
    }
    return "?";
}
