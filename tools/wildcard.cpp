// wildcard: the name expander the editor runs for "*", "?" and "[...]" in file names.
// Expands each argument with glob(3) and prints the names on one line, separated by blanks
// and ended by a line feed. An argument that matches nothing is printed as it is.
// Each name is printed as the editor's argument list writes it: a blank or tab inside it gets
// a backslash before it, and so does a backslash that stands before a blank, a backslash or
// the end of the name; so "my notes.txt" comes out as "my\ notes.txt".

#include <cstdio>
#include <glob.h>

namespace {

bool first = true;

void printName(const char* name) {
    if (!first) std::fputc(' ', stdout);
    first = false;
    for (const char* p = name; *p; ++p) {
        bool blank = *p == ' ' || *p == '\t';
        bool next = p[1] == '\0' || p[1] == ' ' || p[1] == '\t' || p[1] == '\\';
        if (blank || (*p == '\\' && next)) std::fputc('\\', stdout);
        std::fputc(*p, stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        glob_t found{};
        int result = glob(argv[i], 0, nullptr, &found);
        if (result == 0) {
            for (size_t k = 0; k < found.gl_pathc; ++k) printName(found.gl_pathv[k]);
        } else {
            // No match (or an unreadable folder): the argument goes out exactly as it came.
            printName(argv[i]);
        }
        globfree(&found);
    }
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
