// wildcard: the name expander the editor runs for "*", "?" and "[...]" in file names.
// Expands each argument with glob(3) and prints the names on one line, separated by blanks
// and ended by a line feed. An argument that matches nothing is printed as it is.

#include <cstdio>
#include <glob.h>

int main(int argc, char** argv) {
    bool first = true;
    for (int i = 1; i < argc; ++i) {
        glob_t found{};
        int result = glob(argv[i], 0, nullptr, &found);
        if (result == 0) {
            for (size_t k = 0; k < found.gl_pathc; ++k) {
                if (!first) std::fputc(' ', stdout);
                std::fputs(found.gl_pathv[k], stdout);
                first = false;
            }
        } else {
            // No match (or an unreadable folder): the argument goes out exactly as it came.
            if (!first) std::fputc(' ', stdout);
            std::fputs(argv[i], stdout);
            first = false;
        }
        globfree(&found);
    }
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
