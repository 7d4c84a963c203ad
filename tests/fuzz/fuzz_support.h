// What the fuzz targets share: a scratch folder that is the working folder, the home folder and
// the temporary folder; the editor's state put back before each input; messages and screen
// output sent nowhere; commands that never reach a shell; and keys taken from the input.
#pragma once

#include "control/wiring.h"
#include "ex/arguments.h"
#include "ex/shell_commands.h"
#include "host/callbacks.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/keyboard.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "regex/regex.h"
#include "regex/search.h"
#include "screen/digraphs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/lines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace fuzz {

// Thrown by the key source when the input is used up; caught by the target.
struct InputEnded {};

inline std::string& folder() {
    static std::string name;
    return name;
}

// Deletes every file of the scratch folder (nothing an input can do makes a folder in it).
inline void emptyScratchFolder() {
    DIR* dir = ::opendir(folder().c_str());
    if (dir == nullptr) return;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::string name = folder() + "/" + entry->d_name;
        ::unlink(name.c_str());
    }
    ::closedir(dir);
}

// At the end of the run the scratch folder goes away.
inline void removeScratchFolder() {
    emptyScratchFolder();
    ::rmdir(folder().c_str());
}

// Where the scratch folder is made: a folder in memory when the system has one, since every
// input creates, writes, syncs and removes files there (a disk makes that the larger part of a
// run); else the temporary folder. TAMZO_FUZZ_TMP names another.
inline std::string scratchParent() {
    if (const char* chosen = std::getenv("TAMZO_FUZZ_TMP"); chosen && *chosen) return chosen;
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return "/tmp";
}

// Once per process: the scratch folder becomes the working, home and temporary folder, so
// that every name without a "/" lies inside it.
inline void enterScratchFolder() {
    if (!folder().empty()) return;
    std::string pattern = scratchParent() + "/tamzo-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder() = pattern;
    if (::chdir(pattern.c_str()) != 0) std::abort();
    std::atexit(removeScratchFolder);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("TMPDIR", pattern.c_str(), 1);
    ::unsetenv("EXINIT");
}

inline void dropMessage(const char*) {}
inline void dropOutput(const char*, int) {}

// A command line handed to the shell does nothing and succeeds. When its output is captured
// (a filter, a read from a command) it gives one short line back.
inline int runNoCommand(const char*) {
    static const char line[] = "output\n";
    if (host::services.captureName[0] == '\0') return 0;
    if (::write(STDOUT_FILENO, line, sizeof line - 1) < 0) return 1;
    return 0;
}

inline std::string& pendingKeys() {
    static std::string keys;
    return keys;
}

// The key source: the input's bytes; at their end the script is over.
inline int inputKeys(char* buffer, int room, int) {
    std::string& keys = pendingKeys();
    if (keys.empty()) throw InputEnded{};
    int n = static_cast<int>(keys.size()) < room ? static_cast<int>(keys.size()) : room;
    std::memcpy(buffer, keys.data(), static_cast<size_t>(n));
    keys.erase(0, static_cast<size_t>(n));
    return n;
}

// Everything an input may have changed, back to its start-up value, in an empty scratch folder.
inline void resetEditor() {
    enterScratchFolder();
    textstore::resetForTests();
    emptyScratchFolder();
    host::setEditorMode(Ex);
    options::resetOptions();
    std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s",
                  folder().c_str());
    charclass::rebuild(options::state.flipcase.data());
    messages::resetForTests();
    host::callbacks.captureMessage = dropMessage;
    host::callbacks.captureOutput = dropOutput;
    console::lineWritten = false;
    keys::resetForTests();
    keys::state.source = inputKeys;
    // The input counts as typed at a terminal: an error drops the keys typed ahead, not the rest
    // of the input (which would end the editor), so one input goes on to its later commands.
    keys::state.keysAreTyped = [] { return true; };
    pendingKeys().clear();
    shellcmds::resetForTests();
    // The digraphs an input defines would otherwise pile up for the rest of the campaign, and
    // the last pattern, replacement and search would carry one input's meaning into the next.
    digraphs::resetForTests();
    regex::resetRegex();
    search::resetSearch();
    ex::resetArguments();
    host::callbacks.runCommand = runNoCommand;
    interruptPending = 0;
    cursor = NoPosition;
}

// Writes the bytes as the file of that name (in the scratch folder, the working folder).
inline void writeFile(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The input without NUL bytes, which no key, name or line of the editor holds.
inline std::string withoutNul(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\0') c = '@';
    return text;
}

} // namespace fuzz

// Each target starts with the folders wired as the program wires them (each target is one source
// file, so this is defined once in it).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    control::wireLayers();
    return 0;
}
