// Fuzz target: the `set` parser. The input is one text of assignments, given to setOptions as
// a `set` command gives it; then the options are listed and saved. Every string value keeps
// its NUL inside its storage and every boolean stays 0 or 1, whatever was typed.
#include "ex/set_options.h"
#include "fuzz_support.h"

namespace {

bool anyRow(int) {
    return true;
}

void checkValues() {
    for (const options::OptionEntry* row = options::optionTable; row->name; row++) {
        // `timeout` shares the value byte of `keytime`, a number.
        if (row->type == options::OptionBoolean && std::strcmp(row->name, "timeout") != 0) {
            if (*static_cast<const uint8_t*>(row->value) > 1) std::abort();
        } else if (row->type == options::OptionString) {
            const char* text = static_cast<const char*>(row->value);
            if (std::memchr(text, '\0', row->capacity) == nullptr) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2047) return 0;
    fuzz::resetEditor();
    std::string text = fuzz::withoutNul(data, size);
    char found[64];
    // The read-only look at the text first: it must leave the text as it was.
    std::string copy = text;
    setTextNamesOption(copy.c_str(), anyRow, found, sizeof found);
    if (copy != text) std::abort();
    setOptions(text.data());
    checkValues();
    showOptions(false);
    showOptions(true);
    std::FILE* out = std::fopen("/dev/null", "w");
    if (out != nullptr) {
        saveOptions(out);
        std::fclose(out);
    }
    return 0;
}
