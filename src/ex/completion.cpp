// Tab on a ":" line: the word before the cursor grows to the longest beginning that all the
// names it may become share. Which names depends on where the word stands: in the command
// position the command table's names, after "set" the option names in the forms set takes
// them, after a command that takes file names the names of the folder the word points into.
#include "ex/completion.h"

#include "ex/commands.h"
#include "ex/ex.h"
#include "host/files.h"
#include "host/system.h"
#include "options/options.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Past the addresses at the start of a command line: numbers, ".", "$", "%", marks, patterns
// and the signs and separators between them.
int skipAddresses(const char* line, int length, int p) {
    while (p < length) {
        char c = line[p];
        if (std::strchr("0123456789.$%+-,;", c) || isBlank(c)) {
            p++;
        } else if (c == '\'') {
            p += 2;
        } else if (c == '/' || c == '?') {
            for (p++; p < length && line[p] != c; p++)
                if (line[p] == '\\') p++;
            p++;
        } else {
            break;
        }
    }
    return p < length ? p : length;
}

// Where the last word of the argument starts: after its last blank that no backslash escapes.
int lastWordStart(const char* line, int length, int from) {
    int start = from;
    for (int p = from; p < length; p++) {
        if (line[p] == '\\') {
            p++;
        } else if (isBlank(line[p])) {
            start = p + 1;
        }
    }
    return start;
}

// The longest beginning the names share.
std::string commonBeginning(const std::vector<std::string>& names) {
    std::string common = names.front();
    for (const std::string& name : names) {
        size_t n = 0;
        while (n < common.size() && n < name.size() && common[n] == name[n]) n++;
        common.resize(n);
    }
    return common;
}

// Fills out from the names that begin with word; false when none does.
bool completeFrom(std::vector<std::string> names, const std::string& word, int wordStart,
                  cmdline::Completion& out) {
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [&](const std::string& n) { return n.compare(0, word.size(), word) != 0; }),
        names.end());
    if (names.empty()) return false;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    out.wordStart = wordStart;
    out.replacement = commonBeginning(names);
    out.choices = std::move(names);
    return true;
}

bool completeCommand(const std::string& word, int wordStart, cmdline::Completion& out) {
    std::vector<std::string> names;
    for (const ExCommandEntry* row = exCommandTable; row->name; row++)
        if (isLetter(row->name[0])) names.emplace_back(row->name);
    return completeFrom(std::move(names), word, wordStart, out);
}

// The option names in the forms "set" takes them: a boolean on its own and after "no", any
// other with its "=".
bool completeOption(const std::string& word, int wordStart, cmdline::Completion& out) {
    if (word.find('=') != std::string::npos) return false;
    std::vector<std::string> names;
    for (int i = 0; i < options::OptionCount; i++) {
        const options::OptionEntry& row = options::optionTable[i];
        if (!(options::status.flags[static_cast<size_t>(i)] & options::Settable)) continue;
        if (row.type == options::OptionBoolean) {
            names.emplace_back(row.name);
            names.emplace_back(std::string("no") + row.name);
        } else {
            names.emplace_back(std::string(row.name) + "=");
        }
    }
    return completeFrom(std::move(names), word, wordStart, out);
}

// The typed word as the name it stands for: a backslash takes the next character as it is.
// False when the word holds what is expanded before the name is used ("%", "#", a wildcard).
bool typedName(const std::string& word, std::string& name) {
    for (size_t i = 0; i < word.size(); i++) {
        char c = word[i];
        if (c == '\\' && i + 1 < word.size()) {
            name += word[++i];
        } else if (c == '%' || c == '#' || c == '*' || c == '?' || c == '[') {
            return false;
        } else {
            name += c;
        }
    }
    return true;
}

// The name as it is typed so that the command gets it back: in an argument of file names a
// blank, "%" and "#" take a backslash; in a shell command every character the shell or the
// expansion of "%" and "#" would take for its own.
std::string typedForm(const std::string& name, bool shell) {
    std::string out;
    for (char c : name) {
        if (!shell) {
            if (isBlank(c) || c == '%' || c == '#') out += '\\';
        } else if (c == '\\') {
            out += "\\\\\\";
        } else if (c == '#') {
            out += "\\\\";
        } else if (std::strchr(" \t'\"$`&;|<>()*?[]{}!~%", c)) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

struct FolderListing {
    std::string prefix;
    bool hidden; // names that begin with "." are wanted too
    std::vector<std::string> names;
};

bool collectName(const char* name, void* context) {
    auto& listing = *static_cast<FolderListing*>(context);
    if (name[0] == '.' && !listing.hidden) return true;
    if (std::strncmp(name, listing.prefix.c_str(), listing.prefix.size()) == 0)
        listing.names.emplace_back(name);
    return true;
}

bool completeFile(const std::string& word, int wordStart, bool shell, cmdline::Completion& out) {
    std::string name;
    if (!typedName(word, name)) return false;
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    FolderListing listing{slash == std::string::npos ? name : name.substr(slash + 1), false, {}};
    listing.hidden = !listing.prefix.empty() && listing.prefix[0] == '.';
    if (!visitFolder(folder.empty() ? "." : folder.c_str(), collectName, &listing)) return false;
    if (listing.names.empty()) return false;
    std::sort(listing.names.begin(), listing.names.end());
    std::string common = commonBeginning(listing.names);
    out.choices.clear();
    bool onlyFolder = false;
    for (const std::string& found : listing.names) {
        host::FileStatus status;
        bool isFolder = host::fileStatus((folder + found).c_str(), status) && status.folder;
        out.choices.push_back(isFolder ? found + "/" : found);
        onlyFolder = isFolder;
    }
    // One folder: the word goes on into it.
    if (listing.names.size() == 1 && onlyFolder) common += "/";
    out.wordStart = wordStart;
    out.replacement = typedForm(folder + common, shell);
    return true;
}

} // namespace

bool complete_ex_line(const char* line, int length, cmdline::Completion& out) {
    int p = 0;
    while (p < length && (line[p] == ':' || isBlank(line[p]))) p++;
    p = skipAddresses(line, length, p);
    if (p >= length) return false;
    int nameStart = p;
    if (isLetter(line[p])) {
        while (p < length && isLetter(line[p])) p++;
    } else {
        p++;
    }
    if (p == length) {
        if (!isLetter(line[nameStart])) return false;
        return completeCommand(std::string(line + nameStart, static_cast<size_t>(p - nameStart)),
                               nameStart, out);
    }
    const ExCommandEntry* row = find_ex_command(line + nameStart, p - nameStart);
    if (!row) return false;
    if ((row->flags & EX_BANG) && line[p] == '!') p++;
    // The argument starts after a blank; "!" takes its command at once, "r!cmd" and "w>>name"
    // need none either.
    bool joined = row->code == CmdBang || (row->code == CmdRead && line[p] == '!') ||
                  (row->code == CmdWrite && line[p] == '>');
    if (p < length && !isBlank(line[p]) && !joined) return false;
    int argument = p;
    while (argument < length && isBlank(line[argument])) argument++;
    int start = lastWordStart(line, length, argument);
    // "w >>name" and "r !cmd": the word after the ">>", the command's words.
    bool shell = row->code == CmdBang || row->code == CmdMake || row->code == CmdCc ||
                 ((row->code == CmdRead || row->code == CmdWrite) && argument < length &&
                  line[argument] == '!');
    if (start == argument && start + 1 < length && line[start] == '>' && line[start + 1] == '>')
        start += 2;
    if (start == argument && start < length && line[start] == '!') start++;
    std::string word(line + start, static_cast<size_t>(length - start));
    if (row->code == CmdSet) return completeOption(word, start, out);
    if (row->flags & EX_FILES) return completeFile(word, start, shell, out);
    return false;
}
