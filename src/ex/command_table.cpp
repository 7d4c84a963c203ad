// The ex command table. Rows are searched in this order, which decides what an abbreviation
// means: 's' is substitute, 'co' copy, 'col' color.
#include "ex/commands.h"
#include "ex/ex.h"

#include <cstring>

namespace {
// Turns command text into a command: a row ties a name to a code, a handler, flags for what the
// command accepts, and a description. find_ex_command goes from typed text to the first row whose
// name begins with it, and ex_command_name goes from a code back to a name. Both walk from the top
// to the null name that closes the table, so the order of the rows decides their answers.
// Completion in complete_ex_line reads the same rows, so a new row whose name begins with a letter
// is offered on Tab too.
constexpr uint16_t ADDR = EX_ADDR, RANGE = EX_RANGE, BANG = EX_BANG, ARGS = EX_ARGS,
                   FILES = EX_FILES, ONEWORD = EX_ONEWORD, WHOLE = EX_WHOLE, NOLINE = EX_NOLINE,
                   NONAME = EX_NONAME, STARTUP = EX_STARTUP, NEWLINE = EX_NEWLINE,
                   PLUSCMD = EX_PLUSCMD, ZERO = EX_ZERO;
} // namespace

// The first row that begins with the typed text wins: "re" is read, though rewind and redo begin
// so too, "ma" is mark, not make or map, and "red" is redo, since no earlier row begins with it.
// Synonyms are separate rows with the same code and handler. Flags also steer completion: EX_FILES
// makes it offer file names and EX_BANG lets it step over a "!" after the name. The size has one
// place more than the command count for the closing null row; more rows than that do not compile.
const ExCommandEntry exCommandTable[ExCommandCount + 1] = {
    {"append", CmdAppend, cmd_append, ADDR | BANG | ZERO, "insert lines typed next after the line"},
    {"change", CmdChange, cmd_change, ADDR | RANGE | BANG, "replace the lines by lines typed next"},
    {"delete", CmdDelete, cmd_delete, ADDR | RANGE | ARGS | ONEWORD,
     "delete the lines, into the named cut buffer"},
    {"edit", CmdEdit, cmd_edit, BANG | ARGS | FILES | ONEWORD | PLUSCMD, "edit another file"},
    {"file", CmdFile, cmd_file, ARGS | FILES | ONEWORD | NONAME,
     "show the file's name and state, or rename the text"},
    {"global", CmdGlobal, cmd_global, ADDR | RANGE | BANG | ARGS | WHOLE,
     "run a command on every line that matches a pattern"},
    {"insert", CmdInsert, cmd_insert, ADDR | BANG, "insert lines typed next before the line"},
    {"join", CmdJoin, cmd_join, ADDR | RANGE | BANG, "join the lines into one"},
    {"k", CmdMark, cmd_mark, ADDR | ARGS | ONEWORD, "set a mark on the line"},
    {"list", CmdList, cmd_print, ADDR | RANGE | NEWLINE,
     "print the lines with tabs and line ends shown"},
    {"move", CmdMove, cmd_move, ADDR | RANGE | ARGS, "move the lines after another line"},
    {"next", CmdNext, cmd_next, BANG | ARGS | FILES | NONAME,
     "edit the next file of the argument list, or a new list"},
    {"Next", CmdPrevious, cmd_previous, BANG, "edit the previous file of the argument list"},
    {"print", CmdPrint, cmd_print, ADDR | RANGE | NEWLINE, "print the lines"},
    {"quit", CmdQuit, cmd_quit, BANG, "leave the editor"},
    {"read", CmdRead, cmd_read, ADDR | ARGS | FILES | ONEWORD | NONAME | ZERO,
     "read a file, or a command's output, in after the line"},
    {"substitute", CmdSubstitute, cmd_substitute, ADDR | RANGE | ARGS,
     "replace text that matches a pattern"},
    {"to", CmdCopy, cmd_copy, ADDR | RANGE | ARGS, "copy the lines after another line"},
    {"undo", CmdUndo, cmd_undo, 0, "undo the last change group, one more each time"},
    {"vglobal", CmdVglobal, cmd_global, ADDR | RANGE | ARGS | WHOLE,
     "run a command on every line that does not match a pattern"},
    {"write", CmdWrite, cmd_write, ADDR | RANGE | BANG | ARGS | FILES | ONEWORD | WHOLE,
     "write the text or the lines to a file, or to a command"},
    {"xit", CmdXit, cmd_xit, BANG | NEWLINE, "write the text when changed, and leave"},
    {"yank", CmdYank, cmd_yank, ADDR | RANGE | ARGS | ONEWORD, "copy the lines into a cut buffer"},
    {"!", CmdBang, cmd_bang, ADDR | RANGE | ARGS | FILES | NOLINE | NONAME | STARTUP | NEWLINE,
     "run a shell command, or filter the lines through it"},
    {"#", CmdNumber, cmd_print, ADDR | RANGE | NEWLINE, "print the lines with their numbers"},
    {"<", CmdShiftLeft, cmd_shift, ADDR | RANGE, "shift the lines left"},
    {">", CmdShiftRight, cmd_shift, ADDR | RANGE, "shift the lines right"},
    {"=", CmdLineNumber, cmd_line_number, ADDR | RANGE, "show the line number"},
    {"&", CmdAgain, cmd_substitute, ADDR | RANGE, "repeat the last substitution"},
    {"@", CmdAt, cmd_at, ARGS, "run a cut buffer's text as ex commands"},
    {"abbreviate", CmdAbbreviate, cmd_abbreviate, BANG | ARGS | STARTUP,
     "define or list abbreviations"},
    {"args", CmdArgs, cmd_args, ARGS | FILES | NONAME | STARTUP,
     "show the argument list, or replace it"},
    {"cc", CmdCc, cmd_make, BANG | ARGS | FILES, "compile the file and go to its first error"},
    {"cd", CmdCd, cmd_cd, BANG | ARGS | FILES | ONEWORD | NONAME | STARTUP,
     "change the current folder"},
    {"copy", CmdCopy, cmd_copy, ADDR | RANGE | ARGS, "copy the lines after another line"},
    {"digraph", CmdDigraph, cmd_digraph, BANG | ARGS | STARTUP, "define or list digraphs"},
    {"errlist", CmdErrlist, cmd_errlist, BANG | ARGS | FILES | ONEWORD | NONAME,
     "go to the next error of an error list"},
    {"ex", CmdEdit, cmd_edit, BANG | ARGS | FILES | ONEWORD, "edit another file"},
    {"mark", CmdMark, cmd_mark, ADDR | ARGS | ONEWORD, "set a mark on the line"},
    {"mkexrc", CmdMkexrc, cmd_mkexrc, ARGS | FILES | ONEWORD | NONAME,
     "write the options, maps, abbreviations, digraphs and colours to a start-up file"},
    {"number", CmdNumber, cmd_print, ADDR | RANGE | NEWLINE, "print the lines with their numbers"},
    {"put", CmdPut, cmd_put, ADDR | ARGS | ONEWORD | ZERO,
     "put a cut buffer's text after the line"},
    {"set", CmdSet, cmd_set, ARGS | STARTUP, "show or set options"},
    {"shell", CmdShell, cmd_shell, NEWLINE, "start an interactive shell"},
    {"source", CmdSource, cmd_source, ARGS | FILES | ONEWORD | NONAME | STARTUP,
     "run the ex commands of a file"},
    {"tag", CmdTag, cmd_tag, BANG | ARGS | ONEWORD,
     "go to where a tag is defined, from the tags file"},
    {"version", CmdVersion, cmd_version, STARTUP, "show the version"},
    {"visual", CmdVisual, cmd_visual, BANG | ARGS | FILES | ONEWORD | NONAME,
     "go to visual mode, editing another file if named"},
    {"wq", CmdWq, cmd_wq, NEWLINE, "write the text and leave"},
    {"chdir", CmdCd, cmd_cd, BANG | ARGS | FILES | ONEWORD | NONAME | STARTUP,
     "change the current folder"},
    {"color", CmdColor, cmd_color, ARGS | STARTUP, "set the colours of the screen's roles"},
    {"make", CmdMake, cmd_make, BANG | ARGS | FILES | NONAME,
     "run make, show its output and go to its first error"},
    {"map", CmdMap, cmd_map, BANG | ARGS | STARTUP, "define or list key maps"},
    {"previous", CmdPrevious, cmd_previous, BANG, "edit the previous file of the argument list"},
    {"rewind", CmdRewind, cmd_rewind, BANG, "edit the first file of the argument list"},
    {"unmap", CmdUnmap, cmd_map, BANG | ARGS | STARTUP, "remove a key map"},
    {"unabbreviate", CmdUnabbreviate, cmd_abbreviate, ARGS | ONEWORD | STARTUP,
     "remove an abbreviation"},
    // Commands added later go after the rows above, so that no beginning of a name that
    // chose one of them chooses another now.
    {"pop", CmdPop, cmd_pop, BANG, "go back to where the last tag jump started"},
    {"help", CmdHelp, cmd_help, 0, "show the manual page, through the keywordprg program"},
    {"suspend", CmdSuspend, cmd_suspend, 0, "stop the editor for the shell; fg continues it"},
    {"stop", CmdSuspend, cmd_suspend, 0, "stop the editor for the shell; fg continues it"},
    {"redo", CmdRedo, cmd_undo, 0, "go forward again over the last undo"},
    {nullptr, 0, nullptr, 0, nullptr},
};

// Finds the command that the first length characters of name spell out or abbreviate. No NUL is
// needed after them, so callers can point into a longer line, as runModelineCommand does with the
// letters before the option. Case counts: "n" is next, but "N" is Next, the command for the
// previous file. The result points into the constant table, or is null when no row begins with the
// text.
const ExCommandEntry* find_ex_command(const char* name, int length) {
    // With length 0 strncmp finds every row equal, which would choose append; a negative length
    // would turn into a huge size. A modeline command that begins with no letter, such as "=1",
    // arrives here with length 0 and is refused.
    if (length <= 0) return nullptr;
    for (const ExCommandEntry* row = exCommandTable; row->name; row++) {
        // strncmp also reports equality when both strings end before length characters; the strlen
        // test then rejects a name shorter than the length asked for. For "se" with length 2,
        // substitute differs at the second letter and set is the first row to match.
        if (std::strncmp(row->name, name, length) == 0 &&
            std::strlen(row->name) >= static_cast<size_t>(length))
            return row;
    }
    return nullptr;
}

// Synonyms share a code and the first row with it answers, so the name may differ from the one
// typed: CmdMark gives "k", CmdCopy "to" and CmdPrevious "Next".
const char* ex_command_name(int code) {
    for (const ExCommandEntry* row = exCommandTable; row->name; row++) {
        if (row->code == code) return row->name;
    }
    // A code that no row has still gives a printable string, not null.
    return "?";
}
