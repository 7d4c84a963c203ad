// Fuzz target: the tags file. The input's first line is the tag looked up, the rest is the
// tags file. The tag command finds the tag's line, loads the file it names and goes to its
// address; then the same tag is looked up again as the previous tag. A "/" of the input is
// read as "_", so that every file named lies in the scratch folder.
#include "ex/commands.h"
#include "fuzz_support.h"
#include "textstore/files.h"

namespace {

void checkCursor() {
    LineNumber line = lineOf(cursor);
    if (textstore::blocks.lineCount > 0 && (line < 1 || line > textstore::blocks.lineCount))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    fuzz::resetEditor();
    std::string input = fuzz::withoutNul(data, size);
    for (char& c : input)
        if (c == '/') c = '_';
    size_t newline = input.find('\n');
    std::string tag = input.substr(0, newline);
    std::string tags = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    fuzz::writeFile("tags", tags);
    fuzz::writeFile("main.c", "int main(void)\r\n{\r\n    return helper(1);\r\n}\r\n");
    fuzz::writeFile("helper.c",
                    "/* helper */\r\nint helper(int x)\r\n{\r\n    return x + 1;\r\n}\r\n");
    if (loadText("main.c") < 0) std::abort();

    std::string argument = tag;
    cmd_tag(NoPosition, NoPosition, CmdTag, 1, argument.data());
    checkCursor();
    std::string again;
    cmd_tag(NoPosition, NoPosition, CmdTag, 1, again.data());
    checkCursor();
    return 0;
}
