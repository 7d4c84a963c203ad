// The ex-mode loop: read a line, run it, print the new current line when it moved.
#include "ex/commands.h"
#include "ex/ex.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/signals.h"
#include "options/options.h"
#include "screen/cmdline.h"
#include "screen/terminal.h"
#include "textstore/lines.h"

#include <cstring>

void ex_mode_loop() {
    textstore::lines.textChanged = 0;
    LineNumber remembered = lineOf(cursor);
    char* line = ex::state.line.data();
    while (EditorMode == Ex) {
        // A break key pressed while the last command ran (a program it started was stopped by
        // it) is dealt with now, before the next command, and only once.
        checkInterrupt();
        int length = readCommandLine(options::state.prompt ? ':' : 0, line, ExLineSize);
        if (length < 0) return;
        // The prompt and the typed line are shown only when the keys are echoed; a script's
        // output then holds nothing but what its commands print.
        bool echoed = cmdline::echoKeys();
        if (length == 0) {
            std::strcpy(line, ".+1");
            if (echoed) {
                putChar('\r');
                terminal::clearToEndOfLine();
            }
        } else if (echoed) {
            putChar('\n');
        }
        flushOutput();

        ex::state.printedCurrentLine = false;
        execute_ex_command(line);

        if (!textstore::lines.textChanged && lineOf(cursor) == remembered) continue;
        textstore::lines.textChanged = 0;
        remembered = lineOf(cursor);
        if (options::state.autoprint && EditorMode == Ex && !ex::state.printedCurrentLine) {
            char noArgument[] = "";
            cmd_print(cursor, cursor, CmdPrint, 0, noArgument);
        }
    }
}
