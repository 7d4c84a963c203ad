// The handlers of the ex command table, one per command the table runs.
// Every handler has the ExHandler signature of ex/ex.h.
#pragma once

#include "ex/ex.h"

// Command codes: one per command of the table; synonyms share a code, and a handler that serves
// several commands tells them apart by it.
enum ExCommandCode : int {
    CmdAppend = 1,
    CmdChange,
    CmdDelete,
    CmdEdit, // "edit" and "ex"
    CmdFile,
    CmdGlobal,
    CmdInsert,
    CmdJoin,
    CmdMark, // "k" and "mark"
    CmdList,
    CmdMove,
    CmdNext,
    CmdPrevious, // "Next" and "previous"
    CmdPrint,
    CmdQuit,
    CmdRead,
    CmdSubstitute,
    CmdCopy, // "to" and "copy"
    CmdUndo,
    CmdVglobal,
    CmdWrite,
    CmdXit,
    CmdYank,
    CmdBang,   // "!"
    CmdNumber, // "#" and "number"
    CmdShiftLeft,
    CmdShiftRight,
    CmdLineNumber, // "="
    CmdAgain,      // "&"
    CmdAt,         // "@"
    CmdAbbreviate,
    CmdArgs,
    CmdCc,
    CmdCd, // "cd" and "chdir"
    CmdDigraph,
    CmdErrlist,
    CmdMkexrc,
    CmdPut,
    CmdSet,
    CmdShell,
    CmdSource,
    CmdTag,
    CmdVersion,
    CmdVisual,
    CmdWq,
    CmdColor,
    CmdMake,
    CmdMap,
    CmdRewind,
    CmdUnmap,
    CmdUnabbreviate,
    CmdPop,
    CmdHelp,
    CmdSuspend, // "suspend" and "stop"
    CmdRedo,
};

#define TAMZO_EX_HANDLER(name)                                                                     \
    void name(Position from, Position to, int code, int bang, char* argument)

// File and argument-list commands (ex/file_commands.cpp).
TAMZO_EX_HANDLER(cmd_edit);
TAMZO_EX_HANDLER(cmd_file);
TAMZO_EX_HANDLER(cmd_next);
TAMZO_EX_HANDLER(cmd_previous); // "Next" and "previous"
TAMZO_EX_HANDLER(cmd_rewind);
TAMZO_EX_HANDLER(cmd_args);
TAMZO_EX_HANDLER(cmd_quit);
TAMZO_EX_HANDLER(cmd_read);
TAMZO_EX_HANDLER(cmd_write);
TAMZO_EX_HANDLER(cmd_xit);
TAMZO_EX_HANDLER(cmd_wq);
TAMZO_EX_HANDLER(cmd_cd); // "cd" and "chdir"
TAMZO_EX_HANDLER(cmd_visual);

// Line editing commands (ex/line_commands.cpp).
TAMZO_EX_HANDLER(cmd_append);
TAMZO_EX_HANDLER(cmd_change);
TAMZO_EX_HANDLER(cmd_insert);
TAMZO_EX_HANDLER(cmd_delete);
TAMZO_EX_HANDLER(cmd_yank);
TAMZO_EX_HANDLER(cmd_put);
TAMZO_EX_HANDLER(cmd_join);
TAMZO_EX_HANDLER(cmd_mark); // "k" and "mark"
TAMZO_EX_HANDLER(cmd_move);
TAMZO_EX_HANDLER(cmd_copy);        // "to" and "copy"
TAMZO_EX_HANDLER(cmd_print);       // "print", "list", "#" and "number", told apart by code
TAMZO_EX_HANDLER(cmd_shift);       // "<" and ">"
TAMZO_EX_HANDLER(cmd_line_number); // "="
TAMZO_EX_HANDLER(cmd_undo); // "undo" and "redo", told apart by code

// Global and substitute (ex/global.cpp).
TAMZO_EX_HANDLER(cmd_global);     // "global" and "vglobal"
TAMZO_EX_HANDLER(cmd_substitute); // "substitute" and "&"

// Configuration commands (ex/config_commands.cpp).
TAMZO_EX_HANDLER(cmd_set);
TAMZO_EX_HANDLER(cmd_map);        // "map" and "unmap"
TAMZO_EX_HANDLER(cmd_abbreviate); // "abbreviate" and "unabbreviate"
TAMZO_EX_HANDLER(cmd_mkexrc);
TAMZO_EX_HANDLER(cmd_source);
TAMZO_EX_HANDLER(cmd_at);
TAMZO_EX_HANDLER(cmd_version);
TAMZO_EX_HANDLER(cmd_color);

// Digraphs (ex/digraph_command.cpp).
TAMZO_EX_HANDLER(cmd_digraph);

// Tags, error lists, make and shell (ex/shell_commands.cpp).
TAMZO_EX_HANDLER(cmd_bang);
TAMZO_EX_HANDLER(cmd_shell);
TAMZO_EX_HANDLER(cmd_suspend); // "suspend" and "stop"
TAMZO_EX_HANDLER(cmd_tag);
TAMZO_EX_HANDLER(cmd_errlist);
TAMZO_EX_HANDLER(cmd_make); // "make" and "cc"
TAMZO_EX_HANDLER(cmd_pop);
TAMZO_EX_HANDLER(cmd_help);
