// The text store driven by the layers above it: the redraw told which lines changed, a loaded
// text's modelines run as ex commands, and writes in place from an ex range on a full disk.
// The store's own tests (textstore_*) link without those layers.
#include "textstore_support.h"

#include "ex/ex.h"
#include "host/files.h"
#include "screen/redraw.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>

using namespace support;
using textstore::lines;

namespace {

TEST_F(Changes, TheRedrawIsToldWhichLinesChanged) {
    load("a\nb\nc\nd\n");
    struct Case {
        void (*operation)();
        redrawing::ChangedRange expected;
    } cases[] = {
        {[] { deleteText(makePosition(2, 0), makePosition(4, 0)); }, {2, 4, 2}},
        {[] { insertText(makePosition(2, 0), "x\ny\n"); }, {2, 2, 4}},
        {[] { insertText(makePosition(2, 1), "x\ny"); }, {2, 3, 4}},
        {[] { insertText(makePosition(2, 0), "xy"); }, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        redrawing::resetForTests();
        redrawing::state.range = redrawing::EmptyRange;
        change(c.operation);
        redrawing::takeStoreChanges();
        EXPECT_EQ(redrawing::state.range.first, c.expected.first);
        EXPECT_EQ(redrawing::state.range.oldLast, c.expected.oldLast);
        EXPECT_EQ(redrawing::state.range.newLast, c.expected.newLast);
    }
}

// Each kind of write in place on a real, full tmpfs: a text that needs more room is refused with
// the file intact, byte for byte; one that fits is written whole, in place.
TEST_F(Files, WritesInPlaceOnAFullDiskNeverHalfWriteTheFile) {
    enum Kind { HardLink, SymbolicLink, FolderTakesNoNewFile, NoRoomBeside, RangeOverHardLink };
    const struct {
        const char* what;
        Kind kind;
    } kinds[] = {{"other hard links", HardLink},
                 {"a symbolic link written through", SymbolicLink},
                 {"a folder that takes no new file", FolderTakesNoNewFile},
                 {"no room beside the file", NoRoomBeside},
                 {"a range written over a file of other hard links", RangeOverHardLink}};
    const uid_t nobody = 65534;
    std::string original;
    for (int i = 0; i < 1500; i++) original += "original line " + std::to_string(i) + "\r\n";
    std::string temps = path("temps");
    ASSERT_EQ(::mkdir(temps.c_str(), 0777), 0);
    ::chmod(temps.c_str(), 0777);
    ::chmod(folder.c_str(), 0711);
    setString(options::state.directory, temps.c_str());
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        std::string disk = path("disk");
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            ::rmdir(disk.c_str());
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                         << "), so the full disk cannot be made";
        }
        std::string name = disk + "/file.txt";
        std::string edited = name;
        writeFile(name, original, 0666);
        if (k.kind == HardLink || k.kind == RangeOverHardLink) {
            ASSERT_EQ(::link(name.c_str(), (disk + "/second").c_str()), 0);
        }
        if (k.kind == SymbolicLink) {
            edited = path("link.txt");
            ASSERT_EQ(::symlink(name.c_str(), edited.c_str()), 0);
        }
        if (k.kind == FolderTakesNoNewFile && ::geteuid() == 0) {
            ASSERT_EQ(::chown(name.c_str(), nobody, nobody), 0);
        }
        // The rest of the disk is taken.
        {
            int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            std::string block(4096, 'f');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            while (::write(filler, block.data(), 1) > 0) {
            }
            ::close(filler);
        }
        // The editing runs in a child: for the folder, as a user who may write the file but
        // not add to the folder.
        auto editAndWrite = [&](const std::string& insertion, LineNumber deleted) {
            std::fflush(stdout);
            pid_t child = ::fork();
            if (child == 0) {
                if (k.kind == FolderTakesNoNewFile && ::geteuid() == 0 &&
                    (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                    _exit(3);
                int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, 1);
                loadText(edited.c_str());
                beginChange(false);
                if (!insertion.empty()) insertText(makePosition(1, 0), insertion.c_str());
                if (deleted > 0) deleteText(makePosition(1, 0), makePosition(deleted + 1, 0));
                endChange();
                bool ok;
                if (k.kind == RangeOverHardLink) {
                    std::string command = "1,$w! " + name;
                    std::string shown = messagesOf([&] { execute_ex_command(command.data()); });
                    ok = shown.find("NOT WRITTEN") == std::string::npos &&
                         shown.find("Write failed") == std::string::npos;
                } else {
                    ok = writeText(nullptr, false);
                }
                releaseAllCutBuffers();
                _exit(ok ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        // 20 KB more than the file: refused, nothing changed.
        std::string longer;
        for (int i = 0; i < 400; i++) longer += "CHANGED-LONGER-TEXT " + std::to_string(i) + "\n";
        EXPECT_EQ(editAndWrite(longer, 0), 1);
        EXPECT_EQ(readFile(name), original);
        EXPECT_EQ(leftovers(disk), 0);
        // A shorter text fits where the file is.
        EXPECT_EQ(editAndWrite("", 1000), 0);
        EXPECT_EQ(readFile(name), original.substr(original.find("original line 1000\r\n")));
        EXPECT_EQ(leftovers(disk), 0);
        if (k.kind == HardLink || k.kind == RangeOverHardLink) {
            EXPECT_EQ(readFile(disk + "/second"), readFile(name));
        }
        if (k.kind == SymbolicLink) {
            struct stat st;
            ASSERT_EQ(::lstat(edited.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            ::unlink(edited.c_str());
        }
        ASSERT_EQ(::umount(disk.c_str()), 0);
        ::rmdir(disk.c_str());
    }
}

TEST_F(Files, ModelinesRunOnlyWhenAllowed) {
    const uint8_t tabstop = options::state.tabstop.value;
    options::state.modelines = 0;
    load("first\n/* ex:set ts=4: */\n");
    EXPECT_EQ(options::state.tabstop.value, tabstop);
    messagesOf([] { abandonText(true); });
    options::state.modelines = 1;
    load("first\n/* ex:set ts=4: */\n");
    EXPECT_EQ(options::state.tabstop.value, 4);
    messagesOf([] { abandonText(true); });
    std::string longSet = "ex:set ts=6" + std::string(80, ' ') + ":\n";
    load(longSet);
    EXPECT_EQ(options::state.tabstop.value, 4) << "a text of 80 characters or more is ignored";
    messagesOf([] { abandonText(true); });
    // Only the first five and the last five lines of a longer text are looked at.
    std::string text;
    for (int i = 1; i <= 20; i++) text += i == 8 ? "qx:set ts=7:\n" : "line\n";
    load(text);
    EXPECT_EQ(options::state.tabstop.value, 4);
    messagesOf([] { abandonText(true); });
    text.replace(text.find("qx:set ts=7:"), 12, "line\nline\n");
    text += "qx:set ts=3:\n";
    load(text);
    EXPECT_EQ(options::state.tabstop.value, 3);
    options::state.modelines = 0;
    options::state.tabstop.value = tabstop;
}

} // namespace
