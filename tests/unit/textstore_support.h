// What the text-store tests share (beyond test_support.h): a fresh folder per test, the store reset
// around each test, files written and read back byte for byte, and the messages an operation
// showed.
#pragma once

#include "host/callbacks.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/files.h"
#include "host/report.h"
#include "options/options.h"
#include "test_support.h"
#include "textstore/blocks.h"
#include "textstore/callbacks.h"
#include "textstore/cutbuffers.h"
#include "textstore/files.h"
#include "textstore/lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace support {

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

// The tree's counts agree with its bytes: every line ends in a line feed, the line count is the
// feeds counted, and the text read in pieces is the text read line by line.
inline void checkStoreInvariants() {
    using textstore::blocks;
    if (!blocks.file) {
        ASSERT_EQ(blocks.lineCount, 0);
        return;
    }
    std::string whole(static_cast<size_t>(blocks.text.bytes()), '\0');
    if (!whole.empty()) textstore::store().read(blocks.text, 0, blocks.text.bytes(), whole.data());
    LineNumber counted = 0;
    for (char c : whole) counted += c == '\n';
    ASSERT_EQ(blocks.lineCount, counted);
    ASSERT_EQ(blocks.text.feeds(), counted);
    if (!whole.empty()) {
        ASSERT_EQ(whole.back(), '\n') << "the text ends inside a line";
    }
    std::string lines;
    for (LineNumber l = 1; l <= blocks.lineCount; l++) (lines += fetchLine(l)) += '\n';
    ASSERT_EQ(lines, whole);
}

// Without the screen (the store's own tests link without it), a message is written as ex mode
// writes it: cut at 80 characters, on a line of its own.
inline void writeMessageLine(const char* format, va_list args) {
    std::array<char, 81> text{};
    std::vsnprintf(text.data(), text.size(), format, args);
    putString(text.data());
    putChar('\n');
}

// A fresh folder, the temporary files in it, ex mode, and a clean text store.
class StoreTest : public ::testing::Test {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/tzts-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        host::setEditorMode(Ex);
        if (!host::callbacks.showMessage) host::callbacks.showMessage = writeMessageLine;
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

// Writing the text, with the messages it showed.
class Files : public StoreTest {
  public:
    void TearDown() override {
        host::failUserWritesAfter(-1);
        host::inPlaceFault = nullptr;
        StoreTest::TearDown();
    }
    std::string write(const char* name, bool bang = false, bool* result = nullptr) {
        return messagesOf([&] {
            bool ok = writeText(name, bang);
            if (result) *result = ok;
        });
    }
    // Files the safe write may have left beside the target.
    int leftovers(const std::string& dir) {
        std::string command = "ls -a '" + dir + "' | grep -c '^\\.tmz_w' > '" + folder + "/count'";
        if (std::system(command.c_str()) < 0) return -1;
        return std::atoi(readFile(folder + "/count").c_str());
    }
};

// The change primitives, each in a change group of its own.
class Changes : public StoreTest {
  public:
    // Lines of the given lengths, each a run of one letter, a, b, c, ...
    std::string linesOf(std::initializer_list<int> lengths) {
        std::string text;
        char letter = 'a';
        for (int n : lengths) text += std::string(static_cast<size_t>(n), letter++) + "\n";
        return text;
    }
    void change(void (*operation)()) {
        beginChange(false);
        operation();
        endChange();
    }
};

} // namespace support
