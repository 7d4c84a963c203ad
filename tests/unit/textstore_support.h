// What the text-store tests share: a fresh folder per test, the store reset around each
// test, files written and read back byte for byte, and the messages an operation showed.
#pragma once

#include "control/editor_mode.h"
#include "host/console.h"
#include "options/options.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace support {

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

inline bool exists(const std::string& name) {
    return ::access(name.c_str(), F_OK) == 0;
}

// Runs the operation with standard output going to a file and returns what it printed: in ex
// mode every message is a line of its own.
template <class F> std::string messagesOf(F operation) {
    flushOutput();
    std::fflush(stdout);
    char name[] = "/tmp/tzmsg-XXXXXX";
    int fd = ::mkstemp(name);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    operation();
    flushOutput();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(fd);
    std::string text = readFile(name);
    ::unlink(name);
    return text;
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

// The data of every text block as the header lists it, read from the cache or the disk.
inline void checkStoreInvariants() {
    using textstore::blocks;
    LineNumber counted = 0;
    int k = 1;
    for (; k < HeaderEntries && blocks.lastLine[k] != BeyondLastLine; k++) {
        const char* data = getBlock(static_cast<uint16_t>(k));
        int length = blockTextLength(data);
        ASSERT_GT(length, 0) << "block " << k << " is empty";
        ASSERT_EQ(data[length - 1], '\n') << "block " << k << " ends inside a line";
        for (int i = length; i < BlockSize; i++) ASSERT_EQ(data[i], '\0') << "block " << k;
        for (int i = 0; i < length; i++)
            if (data[i] == '\n') counted++;
        ASSERT_EQ(blocks.lastLine[k], counted) << "LastLineTable entry " << k;
    }
    ASSERT_EQ(blocks.lineCount, counted);
    for (; k < HeaderEntries; k++) ASSERT_EQ(blocks.lastLine[k], BeyondLastLine);
}

template <size_t N> void setString(std::array<char, N>& option, const char* text) {
    std::snprintf(option.data(), option.size(), "%s", text);
}

// A fresh folder, the temporary files in it, ex mode, and a clean text store.
class StoreTest : public ::testing::Test {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/tzts-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        EditorMode = Ex;
        options::resetOptions();
        options::state.exrefresh = 1;
        setString(options::state.directory, folder.c_str());
        textstore::resetForTests();
    }
    void TearDown() override {
        messagesOf([] { textstore::resetForTests(); });
        std::string command = "chmod -R u+w '" + folder + "' 2>/dev/null; rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return folder + "/" + name; }
    // Loads the bytes as a file of that name; returns the messages.
    std::string load(const std::string& bytes, const char* name = "file.txt") {
        writeFile(path(name), bytes);
        std::string file = path(name);
        return messagesOf([&] { loadText(file.c_str()); });
    }
    std::string tempName() const { return textstore::blocks.tempName.data(); }
    std::string folder;
};

} // namespace support
