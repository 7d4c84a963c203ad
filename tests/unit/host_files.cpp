// The host's file services: text mode of the user's files (CR LF, Ctrl-Z, chunk boundaries),
// exclusive binary files, the injected write failure, names.
#include "host/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a folder of its own. `put` and `get` move raw bytes with plain system calls,
// while `readText` goes through the host, so the host's translation is checked against bytes it
// did not produce or interpret itself.
class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` writes the name it picks over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tzhf-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The write limit is set through a free function and not kept in the fixture, so it would
        // outlast the test that set it. Lifting it here covers a test that stops early on a failed
        // assertion.
        host::failUserWritesAfter(-1);
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return folder + "/" + name; }
    void put(const std::string& name, const std::string& bytes) {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // Gives back an empty string for a file that cannot be opened as well as for an empty one, so
    // a comparison with expected bytes fails in either case.
    std::string get(const std::string& name) {
        std::string out;
        int fd = ::open(name.c_str(), O_RDONLY);
        char b[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, b, sizeof b)) > 0) out.append(b, static_cast<size_t>(n));
        if (fd >= 0) ::close(fd);
        return out;
    }
    // Reads the whole file in text mode with reads of the given size.
    std::string readText(const std::string& name, long chunk) {
        int h = host::openUserFileForReading(name.c_str());
        // An `ASSERT_` returns without a value, which a function returning a string cannot do,
        // hence the `EXPECT_` checks here.
        EXPECT_GE(h, 0);
        std::string out;
        std::string buffer(static_cast<size_t>(chunk), '\0');
        long n;
        while ((n = host::readUserFile(h, buffer.data(), chunk)) > 0) {
            // The second read happens only after a short one, and must return 0. With "ab\n" and a
            // chunk of 2, the first read gives 2 bytes, the next gives 1, and the extra read
            // confirms the end.
            EXPECT_TRUE(n == chunk || host::readUserFile(h, buffer.data(), chunk) == 0)
                << "a short read only at the end";
            out.append(buffer.data(), static_cast<size_t>(n));
            if (n < chunk) break;
        }
        EXPECT_TRUE(host::closeUserFile(h));
        return out;
    }
    std::string folder;
};

TEST_F(HostFiles, ReadingIsTextMode) {
    // Only a CR directly before a LF is dropped, so "\r\r\n" keeps its first CR. Only a Ctrl-Z
    // that is the last byte of the file goes, so of two at the end one stays. The literals are
    // split after \x1a because "cd" would otherwise be read as more hex digits, and the NUL case
    // gives its length because a plain literal would stop at the NUL.
    struct Case {
        const char* what;
        std::string disk;
        std::string text;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"lone CR", "a\rb\r\r\n", "a\rb\r\n"},
        {"CR at the end", "ab\r", "ab\r"},
        {"Ctrl-Z last ends it", "ab\r\n\x1a", "ab\n"},
        {"Ctrl-Z before the last byte is text",
         "ab\r\n\x1a"
         "cd\r\n\x1a\x1a",
         "ab\n\x1a"
         "cd\n\x1a"},
        {"CR then Ctrl-Z", "ab\r\x1a", "ab\r"},
        {"Ctrl-Z then CR LF", "\x1a\r\n", "\x1a\n"},
        {"LF alone", "x\ny\n", "x\ny\n"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // A chunk of 1 puts a read boundary between every CR and its LF; 4096 takes each of these
    // texts in one read.
    for (const Case& c : cases) {
        put(path("t"), c.disk);
        for (long chunk : {1L, 2L, 3L, 7L, 4096L})
            EXPECT_EQ(readText(path("t"), chunk), c.text) << c.what << " chunk " << chunk;
    }
}

TEST_F(HostFiles, ACarriageReturnAtAReadBoundary) {
    // CRs at every position around the host's 4096-byte raw chunks and the reader's 2047.
    for (int at : {2045, 2046, 2047, 4094, 4095, 4096, 8191}) {
        // The CR sits at offset `at`. With 4095 it is the last byte of the first raw chunk and its
        // LF opens the second; with 2046 the same split falls on a read of 2047.
        std::string disk(static_cast<size_t>(at), 'x');
        disk += "\r\nafter\r\n";
        put(path("b"), disk);
        std::string expected(static_cast<size_t>(at), 'x');
        expected += "\nafter\n";
        EXPECT_EQ(readText(path("b"), 2047), expected) << at;
        EXPECT_EQ(readText(path("b"), 4096), expected) << at;
    }
}

TEST_F(HostFiles, WritingPutsCarriageReturnsBeforeLineFeedsWhenAsked) {
    std::string text = "one\ntwo\n\nlast\r";
    text += std::string(5000, '\n'); // more than one output chunk of line feeds
    int h = host::createUserFile(path("w").c_str());
    ASSERT_GE(h, 0);
    ASSERT_TRUE(host::writeUserFile(h, text.data(), static_cast<long>(text.size()), true));
    ASSERT_TRUE(host::closeUserFile(h));
    // The CR after "last" is text, and the LF that follows gets one of its own, giving "\r\r\n" on
    // disk. Reading drops just one of the two, which is why the round trip below holds.
    std::string expected = "one\r\ntwo\r\n\r\nlast\r";
    for (int i = 0; i < 5000; i++) expected += "\r\n";
    EXPECT_EQ(get(path("w")), expected);
    // And the text reads back as it was.
    EXPECT_EQ(readText(path("w"), 2047), text);
    // Without CRs asked for, every byte goes out as it is.
    h = host::createUserFile(path("w").c_str());
    ASSERT_TRUE(host::writeUserFile(h, text.data(), static_cast<long>(text.size()), false));
    ASSERT_TRUE(host::closeUserFile(h));
    // The file held 10017 bytes after the first write and the text has 5014, so this also shows
    // that creating a file over an existing one empties it.
    EXPECT_EQ(get(path("w")), text);
}

TEST_F(HostFiles, AppendingAddsAtTheEnd) {
    put(path("a"), "old\r\n");
    int h = host::openUserFileForAppending(path("a").c_str());
    ASSERT_GE(h, 0);
    ASSERT_TRUE(host::writeUserFile(h, "new\n", 4, true));
    host::closeUserFile(h);
    EXPECT_EQ(get(path("a")), "old\r\nnew\r\n");
    // A file that is not there yet is created.
    h = host::openUserFileForAppending(path("missing").c_str());
    ASSERT_GE(h, 0);
    ASSERT_TRUE(host::writeUserFile(h, "one\n", 4, true));
    host::closeUserFile(h);
    EXPECT_EQ(get(path("missing")), "one\r\n");
    // The missing file is created, but a missing folder is not.
    EXPECT_LT(host::openUserFileForAppending(path("no-folder/x").c_str()), 0);
}

TEST_F(HostFiles, InjectedWriteFailure) {
    int h = host::createUserFile(path("f").c_str());
    // The limit counts bytes as they go out, added CRs included: "abc\ndef\n" becomes 10 bytes,
    // and the first 5 are "abc\r\n".
    host::failUserWritesAfter(5);
    // Cleared so that the ENOSPC checked below can only come from this write.
    errno = 0;
    EXPECT_FALSE(host::writeUserFile(h, "abc\ndef\n", 8, true));
    EXPECT_EQ(errno, ENOSPC);
    host::closeUserFile(h);
    EXPECT_EQ(get(path("f")), "abc\r\n"); // exactly the bytes allowed went out
    host::failUserWritesAfter(-1);
    h = host::createUserFile(path("f").c_str());
    EXPECT_TRUE(host::writeUserFile(h, "abc\n", 4, true));
    host::closeUserFile(h);
}

TEST_F(HostFiles, TheEnvironmentVariableSetsTheFailure) {
    std::string name = path("env");
    // The variable and the limit it sets stay in the child, so later tests in this process do not
    // see them.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TAMZO_FAIL_WRITE_AFTER", "3", 1);
        host::failUserWritesAfter(host::FailAsTheEnvironmentSays); // as at the start of a run
        int h = host::createUserFile(name.c_str());
        bool ok = host::writeUserFile(h, "abcdef", 6, false);
        host::closeUserFile(h);
        // `_exit` keeps the child from running the rest of the test program, `TearDown` included,
        // which would delete the folder the parent still reads. Status 0 means the write failed as
        // wanted.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write should have failed";
    EXPECT_EQ(get(name), "abc");
}

TEST_F(HostFiles, BinaryFilesAreExclusiveAndPrivate) {
    std::string name = path("bin");
    int h = host::createBinaryFileExclusive(name.c_str());
    ASSERT_GE(h, 0);
    struct stat st;
    ASSERT_EQ(::fstat(h, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_LT(host::createBinaryFileExclusive(name.c_str()), 0);
    EXPECT_EQ(errno, EEXIST);
    char block[2048];
    // Line feeds are the bytes that text mode would change, so they would show any translation.
    std::memset(block, '\n', sizeof block);
    EXPECT_EQ(host::writeAt(h, 4096, block, 2048), 2048);
    // Writing at 4096 in an empty file leaves a gap before the block, and the length counts it:
    // 4096 + 2048 = 6144.
    EXPECT_EQ(host::handleLength(h), 6144);
    char back[2048] = {};
    EXPECT_EQ(host::readAt(h, 4096, back, 2048), 2048);
    EXPECT_EQ(std::memcmp(block, back, 2048), 0); // no translation of any byte
    // A read across the end gives what is left, 6144 - 6000 = 144 bytes, and not an error.
    EXPECT_EQ(host::readAt(h, 6000, back, 2048), 144);
    host::closeHandle(h);
}

// Only a regular file is opened for reading; anything else is refused by its status, and no
// open waits: a named pipe without a writer, a device, a folder. The test runs in a child with an
// alarm, so that an open that hangs fails the test instead of stopping it.
TEST_F(HostFiles, OnlyRegularFilesAreOpenedForReading) {
    put(path("plain"), "text\r\n");
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(path("pipe").c_str(), path("to-pipe").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("to-zero").c_str()), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    struct Case {
        std::string name;
        int result; // 1: a handle; otherwise what is returned
    };
    // The links are judged by what they lead to, so a link to a pipe gets the same answer as the
    // pipe.
    const Case cases[] = {
        {path("plain"), 1},
        {path("missing"), -1},
        {path("pipe"), host::NotRegularFile},
        {path("to-pipe"), host::NotRegularFile},
        {path("to-zero"), host::NotRegularFile},
        {"/dev/null", host::NotRegularFile},
        {path("folder"), host::NotRegularFile},
    };
    for (const Case& c : cases) {
        for (bool text : {true, false}) {
            SCOPED_TRACE(c.name + (text ? " (text)" : " (binary)"));
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(5);
                int h = text ? host::openUserFileForReading(c.name.c_str())
                             : host::openRegularFile(c.name.c_str());
                int got = h >= 0 ? 1 : h;
                if (h >= 0 && text) {
                    char b[8];
                    // The handle reads as any regular file's: it is not left non-blocking.
                    int flags = ::fcntl(h, F_GETFL);
                    // "text\r\n" is 6 bytes on disk and 5 once the CR is dropped. The 9 matches no
                    // expected result and ends as exit status 3.
                    if ((flags & O_NONBLOCK) || host::readUserFile(h, b, 8) != 5) got = 9;
                    host::closeUserFile(h);
                } else if (h >= 0) {
                    host::closeHandle(h);
                }
                ::_exit(got == 1 ? 0 : got == -1 ? 1 : got == host::NotRegularFile ? 2 : 3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // `SIGALRM` ends a child that hangs, and the exit status means something only if the
            // child exited by itself.
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            // An exit status cannot carry a negative number, so the parent maps the expected
            // result to the same small codes as the child.
            int want = c.result == 1 ? 0 : c.result == -1 ? 1 : 2;
            EXPECT_EQ(WEXITSTATUS(status), want);
        }
    }
}

TEST_F(HostFiles, StatusAndNames) {
    put(path("s"), "abc");
    ::chmod(path("s").c_str(), 0444);
    host::FileStatus st;
    ASSERT_TRUE(host::fileStatus(path("s").c_str(), st));
    EXPECT_TRUE(st.exists);
    EXPECT_TRUE(st.regular);
    EXPECT_FALSE(st.ownerWritable);
    EXPECT_EQ(st.mode, 0444u);
    EXPECT_EQ(st.size, 3);
    // A missing file is an answer, not a failure: the call succeeds and `exists` is false.
    ASSERT_TRUE(host::fileStatus(path("none").c_str(), st));
    EXPECT_FALSE(st.exists);
    ASSERT_TRUE(host::fileStatus(folder.c_str(), st));
    EXPECT_TRUE(st.folder);
    ASSERT_EQ(::symlink(path("s").c_str(), path("l").c_str()), 0);
    ASSERT_TRUE(host::fileStatus(path("l").c_str(), st));
    EXPECT_TRUE(st.symbolicLink);
    // Both hold at once: `symbolicLink` tells of the name itself, `regular` of the file it leads
    // to.
    EXPECT_TRUE(st.regular);

    char out[64];
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {{"a/b/c", "a/b"}, {"c", "."}, {"/c", "/"}, {"/x/c", "/x"}};
    // A name without a slash lies in ".", and a name directly under the root keeps the slash as
    // its folder.
    for (const auto& c : cases) {
        ASSERT_TRUE(host::folderOfName(c.name, out, sizeof out));
        EXPECT_STREQ(out, c.folder) << c.name;
    }
    // The folder part needs 11 bytes with its terminator and only 5 are offered. The result is
    // then an empty string, not a cut-off name that could pass for another folder.
    EXPECT_FALSE(host::folderOfName("0123456789/x", out, 5));
    EXPECT_STREQ(out, "");
    char cwd[4096];
    ASSERT_TRUE(host::currentFolder(cwd, sizeof cwd));
    EXPECT_EQ(cwd[0], '/');
    // One byte has room for the terminator alone.
    EXPECT_FALSE(host::currentFolder(cwd, 1));

    EXPECT_TRUE(host::renameFile(path("s").c_str(), path("t").c_str()));
    EXPECT_FALSE(host::fileExists(path("s").c_str()));
    EXPECT_TRUE(host::removeFile(path("t").c_str()));
    EXPECT_FALSE(host::fileExists(path("t").c_str()));
}

} // namespace
