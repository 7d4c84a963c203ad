// Commands this version does not have yet: the shell, tags, error lists, make and cc.
// Each says so instead of doing nothing.
#include "ex/commands.h"
#include "ex/ex.h"
#include "screen/messages.h"

namespace {
void notAvailable(int code) {
    showMessage("The \"%s\" command is not available in this version", ex_command_name(code));
}
} // namespace

void cmd_bang(Position, Position, int code, int, char*) {
    notAvailable(code);
}
void cmd_shell(Position, Position, int code, int, char*) {
    notAvailable(code);
}
void cmd_tag(Position, Position, int code, int, char*) {
    notAvailable(code);
}
void cmd_errlist(Position, Position, int code, int, char*) {
    notAvailable(code);
}
void cmd_make(Position, Position, int code, int, char*) {
    notAvailable(code);
}
