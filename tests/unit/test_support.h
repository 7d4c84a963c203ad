// What the unit tests share: the messages and the console output an operation produced,
// caught through the seams of the messages and console layers; the editor's state put back to
// its start-up values; and a text loaded from a fixture file into the real text store.
#pragma once

#include "host/callbacks.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "position_printer.h"
#include "screen/messages.h"
#include "textstore/blocks.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace support {

// ---- Files.

inline std::string readFile(const std::string& name) {
    std::string out;
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

inline void writeFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    ::unlink(name.c_str());
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ::chmod(name.c_str(), mode);
}

// Everything that can be read from fd until nothing arrives for quietMs.
inline std::string drain(int fd, int quietMs = 20) {
    std::string s;
    char buf[4096];
    struct pollfd p {
        fd, POLLIN, 0
    };
    while (poll(&p, 1, quietMs) > 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

// What the editor sends to standard output during fn, standard output being a pipe.
template <typename F> std::string sent(F fn) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    fn();
    flushOutput();
    dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fds[1]);
    std::string s = drain(fds[0]);
    ::close(fds[0]);
    return s;
}

inline bool exists(const std::string& name) {
    return ::access(name.c_str(), F_OK) == 0;
}

template <size_t N> void setString(std::array<char, N>& option, const char* text) {
    std::snprintf(option.data(), option.size(), "%s", text);
}

// ---- Messages and output.

// Every message shown while installed, one string each, in order; nothing reaches the screen.
struct CapturedMessages {
    static inline std::vector<std::string> texts;
    static void record(const char* text) { texts.emplace_back(text); }
    CapturedMessages() {
        texts.clear();
        host::callbacks.captureMessage = record;
    }
    ~CapturedMessages() { host::callbacks.captureMessage = nullptr; }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
};

// Every byte putChar, putString and the capability strings would send, while installed.
struct CapturedOutput {
    static inline std::string bytes;
    static void record(const char* data, int length) {
        bytes.append(data, static_cast<size_t>(length));
    }
    CapturedOutput() {
        bytes.clear();
        host::callbacks.captureOutput = record;
    }
    ~CapturedOutput() { host::callbacks.captureOutput = nullptr; }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
};

// ---- State.

// The layers up to the text store back at their start-up values: options, character classes,
// the text store (its temporary files in the folder given), ex mode, no cursor.
inline void resetStoreState(const std::string& temporaryFolder = "/tmp") {
    host::setEditorMode(Ex);
    options::resetOptions();
    setString(options::state.directory, temporaryFolder.c_str());
    charclass::rebuild(options::state.flipcase.data());
    textstore::resetForTests();
    cursor = NoPosition;
    console::lineWritten = false;
}

// The subsystems a test touches back at their start-up values: those of resetStoreState, and
// the screen's messages.
inline void resetEditorState(const std::string& temporaryFolder = "/tmp") {
    resetStoreState(temporaryFolder);
    messages::resetForTests();
}

// The whole text, each line with its line feed.
inline std::string textOf() {
    std::string out;
    for (LineNumber l = 1; l <= textstore::blocks.lineCount; l++) {
        out += fetchLine(l);
        out += '\n';
    }
    return out;
}

inline std::string joinLines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) (text += line) += '\n';
    return text;
}

// A fresh folder that is also the working folder, the text store's temporary files in it,
// and the state reset. loadFixture writes a file there and loads it into the real text store;
// the messages of loading are dropped. Messages and output are captured for the whole test.
// Reset puts the state back: resetStoreState for a test that links no layer above the store.
template <void (*Reset)(const std::string&)> class EditorTestWith : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tzut-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        previousFolder = here;
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        Reset(folder);
        captureMessages();
    }
    void TearDown() override {
        outputCapture.reset();
        messageCapture.reset();
        textstore::resetForTests();
            options::resetOptions();
        ASSERT_EQ(::chdir(previousFolder.c_str()), 0);
        std::string command = "chmod -R u+w '" + folder + "' 2>/dev/null; rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Starts catching anew: what was caught so far is dropped.
    void captureMessages() {
        outputCapture.reset();
        messageCapture.reset();
        messageCapture = std::make_unique<CapturedMessages>();
        outputCapture = std::make_unique<CapturedOutput>();
    }
    const std::vector<std::string>& shownMessages() const { return CapturedMessages::texts; }
    const std::string& printedOutput() const { return CapturedOutput::bytes; }
    std::string path(const char* name) const { return folder + "/" + name; }
    // Loads the bytes as the file of that name (relative to the test's folder).
    void loadFixture(const std::string& bytes, const char* name = "fixture.txt") {
        writeFile(path(name), bytes);
        loadText(name);
        cursor = makePosition(1, 0);
        captureMessages();
    }
    std::string folder;
    std::string previousFolder;
    std::unique_ptr<CapturedMessages> messageCapture;
    std::unique_ptr<CapturedOutput> outputCapture;
};

using EditorTest = EditorTestWith<resetEditorState>;

} // namespace support
