// The `digraph` command: lists, adds and removes digraphs.
#include "ex/commands.h"
#include "screen/digraphs.h"

void cmd_digraph(Position, Position, int, int bang, char* argument) {
    define_digraph(bang, argument ? argument : "");
}
