// Fuzz target: loading a file into the text store. The first byte chooses how it is read:
//   bit 0  `textmode` at start-up: the line ends of a file that shows none
//   bit 1  modelines on (their `set` commands run)
//   bit 2  beautify on (control characters dropped)
// The rest is the file. The loaded text is written to another file and loaded again: the text
// must come back line for line. A file of short plain lines loads as exactly those lines, and
// so does the same file with CR LF line ends.
#include "fuzz_support.h"
#include "textstore/files.h"

#include <vector>

namespace {

std::vector<std::string> loadedLines() {
    std::vector<std::string> out;
    for (LineNumber line = 1; line <= textstore::blocks.lineCount; line++) {
        const char* text = fetchLine(line);
        if (text == nullptr) std::abort();
        size_t length = std::strlen(text);
        // A line is handed out whole (of any length) without its line feed, and holds none.
        if (static_cast<Column>(length) != lineLength(line) ||
            std::memchr(text, '\n', length) != nullptr)
            std::abort();
        out.emplace_back(text, length);
    }
    return out;
}

// Short lines, each ended by a line feed, of bytes every convention keeps as they are (with
// beautify on, no control character but the tab and the form feed). A Ctrl-Z is among them:
// only as a file's last byte does it end a text.
bool isPlain(const std::string& bytes, bool beautify, std::vector<std::string>& lines) {
    if (bytes.empty() || bytes.back() != '\n') return false;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\0' || c == '\r' || c == '\b') return false;
        if (beautify && c < 0x20 && c != '\t' && c != '\n' && c != '\f') return false;
        if (c == '\n') {
            if (i - start > 1000) return false;
            lines.emplace_back(bytes, start, i - start);
            start = i + 1;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    fuzz::resetEditor();
    uint8_t flags = data[0];
    // The start-up line ends: a text whose file shows none keeps them.
    options::state.textmode = flags & 1;
    options::state.modelines = (flags >> 1) & 1;
    options::state.beautify = (flags >> 2) & 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::writeFile("input.txt", bytes);

    // Modelines may change options (beautify among them); the copy is read as the input was.
    const options::Values chosen = options::state;
    if (loadText("input.txt") < 0) std::abort();
    std::vector<std::string> first = loadedLines();
    std::vector<std::string> plain;
    bool isPlainText = isPlain(bytes, chosen.beautify, plain);
    if (isPlainText && first != plain) std::abort();

    // A modeline may have set readonly, and the copy must be written all the same.
    if (!writeText("copy.txt", true)) std::abort();
    options::state = chosen;
    options::state.modelines = 0;
    // As `e` does: the text is given up before the next one is loaded.
    if (!abandonText(true) || loadText("copy.txt") < 0) std::abort();
    if (loadedLines() != first) std::abort();
    if (!isPlainText) return 0;

    std::string crLf;
    for (const std::string& line : plain) crLf += line + "\r\n";
    fuzz::writeFile("crlf.txt", crLf);
    options::state = chosen;
    options::state.modelines = 0;
    if (!abandonText(true) || loadText("crlf.txt") < 0) std::abort();
    if (loadedLines() != plain || !options::state.textmode) std::abort();
    return 0;
}
