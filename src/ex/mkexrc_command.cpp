// The `mkexrc` command: writes the configuration as a start-up file that restores it.
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "ex/ex.h"
#include "ex/set_options.h"
#include "host/files.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

constexpr char CtrlV = 0x16;
constexpr char CtrlZ = 0x1A;

// The configuration as the services write it: options, maps, abbreviations, the user's
// digraphs and the colours, each line ending in CR LF. False when no scratch file was had.
bool collectConfiguration(std::string& out) {
    std::FILE* scratch = std::tmpfile();
    if (!scratch) return false;
    saveOptions(scratch);
    saveKeyMaps(scratch, false);
    saveKeyMaps(scratch, true);
    save_digraphs(scratch);
    ex::saveColours(scratch);
    std::rewind(scratch);
    char chunk[512];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, scratch)) > 0) out.append(chunk, got);
    const bool ok = !std::ferror(scratch);
    std::fclose(scratch);
    return ok;
}

// The lines that read back as written, with LF line ends, within the part of a command file
// that is run. dropped counts the lines left out.
std::string startupText(const std::string& configuration, int& dropped) {
    std::string text;
    long onDisk = 0;
    dropped = 0;
    size_t start = 0;
    while (start < configuration.size()) {
        size_t end = configuration.find("\r\n", start);
        const size_t next = end == std::string::npos ? configuration.size() : end + 2;
        if (end == std::string::npos) end = configuration.size();
        const std::string line = configuration.substr(start, end - start);
        start = next;
        const long size = static_cast<long>(line.size()) + 1;
        if (!ex::startupLineReadsBack(line) || onDisk + size > CommandFileSize) {
            dropped++;
            continue;
        }
        text += line;
        text += '\n';
        onDisk += size;
    }
    return text;
}

// Writes the text as the user file name so that the name never holds a part of it (see
// host::openReplacement).
bool writeStartupFile(const char* name, const std::string& text) {
    host::Replacement replacement;
    if (!host::openReplacement(name, replacement)) return false;
    // Lines end in LF, as this host's files do; the reader of command files takes either end.
    long length = static_cast<long>(text.size());
    if (replacement.inPlace && !host::reserveInPlace(replacement, length)) return false;
    bool written = host::writeUserFile(replacement.handle, text.data(), length, false);
    return host::finishReplacement(name, replacement, written);
}

// True when both names lead to the same existing file.
bool sameFile(const char* a, const char* b) {
    host::FileStatus first{}, second{};
    return host::fileStatus(a, first) && host::fileStatus(b, second) && first.exists &&
           second.exists && first.device == second.device && first.inode == second.inode;
}

// Says where the configuration went and, when the next start would not read that file, how to
// have it read: the start-up reads $HOME/tamzo.rc, and ./tamzo.rc only when the home folder's
// file sets `exrc` (judged by how this run started).
void reportSaved(const char* name) {
    showMessage("Configuration saved to \"%s\"", name);
    const char* home = environmentValue("HOME");
    std::array<char, 4096> homeFile{};
    if (home && home[0] &&
        joinPath(home, "tamzo.rc", homeFile.data(), static_cast<int>(homeFile.size())) &&
        sameFile(name, homeFile.data()))
        return;
    if (sameFile(name, "tamzo.rc")) {
        if (!ex::config.currentFolderFileRead)
            showMessage("Read at start-up only with \"set exrc\" in $HOME/tamzo.rc");
        return;
    }
    showMessage("Not read at start-up (only $HOME/tamzo.rc is): \":so %s\" reads it", name);
}

} // namespace

bool ex::startupLineReadsBack(const std::string& line) {
    int length = 0; // characters of the command as the command-text reader copies them
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (c == '\0' || c == '\n' || c == CtrlZ) return false;
        if (c == CtrlV && i + 1 < line.size() && line[i + 1] == '|') {
            i++;
        } else if (c == '|') {
            return false;
        }
        if (++length >= ExCommandTextSize) return false;
    }
    return true;
}

void cmd_mkexrc(Position, Position, int, int, char* argument) {
    const char* name = *argument ? argument : "tamzo.rc";
    std::string configuration;
    if (!collectConfiguration(configuration)) {
        showError("Couldn't create a new \"%s\" file", name);
        return;
    }
    int dropped = 0;
    const std::string text = startupText(configuration, dropped);
    if (!writeStartupFile(name, text)) {
        showError("Couldn't create a new \"%s\" file", name);
        return;
    }
    if (dropped > 0)
        showError("%d line%s left out: too long or unreadable in a start-up file", dropped,
                  dropped == 1 ? "" : "s");
    reportSaved(name);
}
