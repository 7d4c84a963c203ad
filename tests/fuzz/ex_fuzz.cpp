// Fuzz target: the input is an ex script, read by the ex-mode loop as keys, on a small text
// loaded from a file. Commands never reach a shell, and every name the script can form lies in
// the scratch folder: a "/" of the input is read as "?" (so patterns keep a delimiter), and the
// working folder cannot leave the scratch folder.
#include "ex/ex.h"
#include "fuzz_support.h"
#include "textstore/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/syscall.h>

// The editor changes folder through chdir; a folder outside the scratch folder is refused as if
// it did not exist, so that no later write of the script lands elsewhere.
extern "C" int chdir(const char* path) {
    char resolved[PATH_MAX];
    const std::string& scratch = fuzz::folder();
    if (::realpath(path, resolved) == nullptr) return -1;
    if (std::strncmp(resolved, scratch.c_str(), scratch.size()) != 0 ||
        (resolved[scratch.size()] != '\0' && resolved[scratch.size()] != '/')) {
        errno = ENOENT;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_chdir, resolved));
}

namespace {

constexpr size_t MaxScript = 4096;

constexpr char Text[] = "first line\r\n"
                        "\tindented with a tab\r\n"
                        "  two blanks, then words: alpha beta gamma\r\n"
                        "\r\n"
                        "a line with (brackets) [and] {braces} and $dollar\r\n"
                        "x = 1; y = 22; z = 333;\r\n"
                        "UPPER lower MiXeD 0123456789\r\n"
                        "last line without much\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxScript) return 0;
    fuzz::resetEditor();
    fuzz::writeFile("text.txt", std::string(Text, sizeof Text - 1));
    fuzz::writeFile("other.txt", std::string(Text, sizeof Text - 1));
    std::string script = fuzz::withoutNul(data, size);
    for (char& c : script)
        if (c == '/') c = '?';
    if (loadText("text.txt") < 0) std::abort();
    cursor = makePosition(1, 0);
    beginChange(false);
    endChange();
    fuzz::pendingKeys() = script;
    try {
        while (EditorMode == Ex) {
            try {
                ex_mode_loop();
            } catch (const KeyboardInterrupt&) {
                abortChange();
            }
        }
    } catch (const fuzz::InputEnded&) {
        abortChange();
    }
    // Whatever the script did, the text store still holds a text it can hand out line by line.
    for (LineNumber line = 1; line <= textstore::blocks.lineCount; line++) {
        const char* text = fetchLine(line);
        if (text == nullptr || static_cast<Column>(std::strlen(text)) != lineLength(line))
            std::abort();
    }
    return 0;
}
