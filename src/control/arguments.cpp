/*
 * Turns the argument vector into a filled CommandLine. The parser resets each field, lets the last
 * letter of the program name pick a mode, then reads flags, an optional "+" command and file names
 * in that order, so a later flag can override the mode the name chose. The recovery, help, version
 * and table flags return at once and leave the file list empty. Commands, tag and unknown flags
 * stay pointers into the argument vector, which must outlive the structure; the file names are
 * copied.
 */
#include "control/arguments.h"

#include "host/editor_mode.h"
#include "screen/list_names.h"

#include <cstring>

namespace control {

namespace {

// A decimal number as the flag's value: optional sign, digits, anything after them ignored.
long decimalValue(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Only the low 8 bits are kept, so the rest may wrap without harm; stay defined.
        value = (value * 10 + (*text - '0')) % 65536;
    }
    // The sign goes on after the loop, so "-1" gives -1, which the "-w" case masks to 255.
    return negative ? -value : value;
}

} // namespace

int16_t modeFromProgramName(const char* programName, bool& readOnly, bool& inputMode) {
    // A null or empty name has no last character and falls to the default, visual mode. The two
    // references are only ever set to true here, so the caller must clear them first.
    size_t length = programName ? std::strlen(programName) : 0;
    char last = length ? programName[length - 1] : '\0';
    switch (last) {
    case 'x':
        return Ex;
    case 'w':
        readOnly = true;
        return Visual;
    case 't':
        inputMode = true;
        return Visual;
    default:
        return Visual;
    }
}

int joinFileNames(int count, char** names, std::array<char, JoinedNamesSize>& out) {
    size_t length = 0;
    int kept = 0;
    out[0] = '\0';
    // Each name goes in as the argument list writes it, so a blank inside it stays inside.
    static std::array<char, JoinedNamesSize> written;
    for (int i = 0; i < count; ++i) {
        if (!writeListName(names[i], written.data(), static_cast<int>(written.size()))) break;
        size_t nameLength = std::strlen(written.data());
        size_t blank = kept ? 1 : 0;
        // Equality is refused too, which keeps a byte for the final NUL: after 2040 bytes a name
        // of 6 makes 2047 with its blank and fits, one of 7 does not.
        if (length + blank + nameLength >= JoinedNamesSize) break;
        if (blank) out[length++] = ' ';
        std::memcpy(out.data() + length, written.data(), nameLength);
        length += nameLength;
        out[length] = '\0';
        ++kept;
    }
    return kept;
}

void parseCommandLine(int argc, char** argv, CommandLine& line) {
    line.readOnly = false;
    line.inputMode = false;
    line.recoverAsked = false;
    line.helpAsked = false;
    line.versionAsked = false;
    line.tablesAsked = false;
    line.initialCommand = nullptr;
    line.tag = nullptr;
    line.errorList = nullptr;
    line.windowGiven = false;
    line.window = 0;
    line.fileNames[0] = '\0';
    line.fileNameCount = 0;
    line.unknownFlags.clear();
    line.startMode =
        modeFromProgramName(argc > 0 ? argv[0] : nullptr, line.readOnly, line.inputMode);

    int i = 1;
    // The value of a flag: the rest of the argument, else the next argument, else "".
    auto value = [&](const char* argument) -> const char* {
        if (argument[2] != '\0') return argument + 2;
        // Advancing i makes the loop's own step pass over the value just taken, even one that
        // begins with "-".
        if (i + 1 < argc) return argv[++i];
        return "";
    };
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* argument = argv[i];
        switch (argument[1]) {
        case 'R':
            line.readOnly = true;
            break;
        case 'L':
        case 'r':
            line.recoverAsked = true;
            return;
        case 'c': {
            const char* command = value(argument);
            line.initialCommand = command[0] ? command : nullptr;
            break;
        }
        case 'e':
            line.startMode = Ex;
            break;
        case 'i':
            line.inputMode = true;
            break;
        case 'm':
            line.errorList = value(argument);
            break;
        case 't':
            line.tag = value(argument);
            break;
        case 'v':
            line.startMode = Visual;
            break;
        case 'w':
            // The mask turns 300 into 44. A missing value reads as 0 and still counts as given.
            line.window = static_cast<uint8_t>(decimalValue(value(argument)) & 0xFF);
            line.windowGiven = true;
            break;
        case '-':
            // The long flags are whole words; any other "--" argument is an unknown flag.
            if (std::strcmp(argument, "--help") == 0) {
                line.helpAsked = true;
                return;
            }
            if (std::strcmp(argument, "--version") == 0) {
                line.versionAsked = true;
                return;
            }
            if (std::strcmp(argument, "--print-tables") == 0) {
                line.tablesAsked = true;
                return;
            }
            line.unknownFlags.push_back(argument);
            break;
        default:
            line.unknownFlags.push_back(argument);
            break;
        }
    }
    if (i < argc && argv[i][0] == '+') {
        // This replaces a command from "-c"; "+12" is stored as "12".
        line.initialCommand = argv[i][1] ? argv[i] + 1 : "$";
        ++i;
    }
    // With argc 0 the count is -1, and the join then yields an empty list.
    line.fileNameCount = joinFileNames(argc - i, argv + i, line.fileNames);
}

} // namespace control
