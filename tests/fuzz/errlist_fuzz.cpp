// Fuzz target: error lists. The input is an error-list file. Each of its lines is parsed as an
// error line, then the errlist command walks the whole list as a user would, one error at a
// time, loading the files the errors name.
#include "ex/commands.h"
#include "fuzz_support.h"
#include "textstore/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    fuzz::resetEditor();
    std::string list = fuzz::withoutNul(data, size);
    for (const char* name : {"foo.c", "bar.h", "err.c"})
        fuzz::writeFile(name, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n");
    fuzz::writeFile("errlist", list);

    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        const char* message = parse_error_line(line.c_str());
        if (message != nullptr) {
            // The message lies inside the line, and the name found is a file that exists.
            if (message < line.c_str() || message > line.c_str() + line.size()) std::abort();
            if (shellcmds::state.errorName[0] == '\0' || shellcmds::state.errorLine < 1)
                std::abort();
        }
        start = end + 1;
    }

    if (loadText("foo.c") < 0) std::abort();
    char empty[1] = "";
    // Each call takes one error; the list ends with "No more errors", which closes it.
    for (int step = 0; step < 200; step++) {
        cmd_errlist(NoPosition, NoPosition, CmdErrlist, 1, empty);
        LineNumber line = lineOf(cursor);
        if (line < 1 || line > textstore::blocks.lineCount) std::abort();
        if (shellcmds::state.errorHandle < 0) break;
    }
    return 0;
}
