// The terminfo lookup, kept in its own file: the library's header defines macros with the
// names of ordinary words.
#include "host/terminal_db.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace terminaldb {

bool describesAnsiScreen(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    int status = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(name, STDOUT_FILENO, &status) != OK || status != 1) {
        set_curterm(previous);
        return false;
    }
    bool ansi = false;
    char* motion = tigetstr(const_cast<char*>("cup"));
    if (motion != nullptr && motion != reinterpret_cast<char*>(-1))
        ansi = motion[0] == '\033' && motion[1] == '[';
    TERMINAL* loaded = cur_term;
    set_curterm(previous);
    del_curterm(loaded);
    return ansi;
}

} // namespace terminaldb
