// What an editor killed outright leaves beside the user's files and in the temporary folder is
// found again: the new copy of a write (through the note of the temporary folder), capture and
// filter files (by the process id in their names). What holds nothing the user lacks goes once
// its editor is gone; nothing of a running editor, and nothing a note does not show to be the
// editor's own, is touched.
#include "host/files.h"
#include "host/left_files.h"
#include "host/system.h"
#include "options/options.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LeftFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tzlf-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        temp = root + "/tmp";
        work = root + "/work";
        ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        std::snprintf(options::state.directory.data(), options::state.directory.size(), "%s",
                      temp.c_str());
        file = work + "/file.txt";
        put(file, "the file as it was\n");
    }
    void TearDown() override {
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void put(const std::string& name, const std::string& bytes) {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    static std::string get(const std::string& name) {
        std::string out;
        int fd = ::open(name.c_str(), O_RDONLY);
        char b[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, b, sizeof b)) > 0;)
            out.append(b, static_cast<size_t>(n));
        if (fd >= 0) ::close(fd);
        return out;
    }
    static std::set<std::string> names(const std::string& folder) {
        std::set<std::string> found;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.' || e->d_name[1] == 't') found.insert(e->d_name);
            found.erase(".");
            found.erase("..");
            ::closedir(d);
        }
        return found;
    }
    static std::string hex(long pid) {
        char text[20];
        std::snprintf(text, sizeof text, "%lx", pid);
        return text;
    }
    // A child that starts a write of the file, beside it, and is then killed with SIGKILL (or,
    // with stop, stops and stays alive for the caller to end).
    pid_t startWriteAndDie(bool stop) {
        pid_t child = ::fork();
        if (child == 0) {
            host::Replacement r;
            if (!host::openReplacement(file.c_str(), r, false) || r.inPlace) ::_exit(3);
            if (::write(r.handle, "half of the new", 15) != 15) ::_exit(4);
            ::raise(stop ? SIGSTOP : SIGKILL);
            ::_exit(5);
        }
        int status = 0;
        ::waitpid(child, &status, stop ? WUNTRACED : 0);
        EXPECT_TRUE(stop ? WIFSTOPPED(status) : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << status;
        return child;
    }
    std::string root, temp, work, file;
};

TEST_F(LeftFiles, AWritesCopyKilledBeforeItsRenameIsFoundAndRemovedOnceItsEditorIsGone) {
    pid_t child = startWriteAndDie(false);
    const std::string copy = ".tmz_w" + hex(child) + "_1";
    const std::string note = "tmz_" + hex(child) + ".files";
    EXPECT_EQ(names(work), (std::set<std::string>{copy, "file.txt"}));
    EXPECT_EQ(names(temp), std::set<std::string>{note});
    // The note names the copy and the file it stands for.
    std::string noted = get(temp + "/" + note);
    ASSERT_GE(noted.size(), static_cast<size_t>(host::NoteSlotSize));
    EXPECT_EQ(std::string(noted.c_str()), work + "/" + copy);
    EXPECT_EQ(std::string(noted.c_str() + std::strlen(noted.c_str()) + 1), file);
    host::removeLeftFiles(temp.c_str());
    EXPECT_EQ(names(work), std::set<std::string>{"file.txt"});
    EXPECT_EQ(names(temp), std::set<std::string>{});
    EXPECT_EQ(get(file), "the file as it was\n");
}

TEST_F(LeftFiles, NothingOfAnEditorThatStillRunsIsTouched) {
    pid_t child = startWriteAndDie(true);
    const std::string stray = "si" + hex(child) + "_abcdef";
    put(temp + "/" + stray, "a command's output");
    std::set<std::string> before = names(temp), beside = names(work);
    host::removeLeftFiles(temp.c_str());
    EXPECT_EQ(names(temp), before);
    EXPECT_EQ(names(work), beside);
    ::kill(child, SIGKILL);
    ::kill(child, SIGCONT);
    ::waitpid(child, nullptr, 0);
    host::removeLeftFiles(temp.c_str());
    EXPECT_EQ(names(temp), std::set<std::string>{});
    EXPECT_EQ(names(work), std::set<std::string>{"file.txt"});
}

TEST_F(LeftFiles, StrayCaptureAndFilterFilesOfGoneEditorsGoAndNothingElse) {
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string g = hex(gone), self = hex(::getpid());
    for (const std::string& name : {"si" + g + "_Ab12Cd", "so" + g + "_xyzXYZ"})
        put(temp + "/" + name, "left");
    const std::set<std::string> stay = {"si" + self + "_mine00", "sixyz_abcdef", "so_abcdef",
                                        "tmz_" + g + ".1",       "notes.txt",    "si" + g + "link"};
    for (const std::string& name : stay)
        if (name != "si" + g + "link") put(temp + "/" + name, "stays");
    // A link is never followed to what it names, nor removed.
    ASSERT_EQ(::symlink(file.c_str(), (temp + "/si" + g + "_linked").c_str()), 0);
    host::removeLeftFiles(temp.c_str());
    std::set<std::string> expected = stay;
    expected.erase("si" + g + "link");
    expected.insert("si" + g + "_linked");
    EXPECT_EQ(names(temp), expected);
    EXPECT_EQ(get(file), "the file as it was\n");
}

// A note is trusted only as far as it names files its own editor makes: anything else it lists
// stays, and so does the note, as does a file of a kind that may hold the only good copy.
TEST_F(LeftFiles, ANoteNeverRemovesWhatItsEditorDidNotMakeNorWhatMayBeTheOnlyCopy) {
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string precious = work + "/precious.txt";
    const std::string kept = work + "/.tmz_w" + hex(gone) + "_9";
    put(precious, "not a copy");
    put(kept, "old contents");
    for (int kind = 0; kind < host::NoteSlots; ++kind)
        EXPECT_EQ(host::kindOfLeftFile(kind), kind <= host::FilterInput
                                                  ? host::LeftFile::Disposable
                                                  : host::LeftFile::OnlyGoodCopy)
            << kind;
    std::string note(host::NoteSlots * host::NoteSlotSize, '\0');
    note.replace(0, precious.size(), precious); // a copy's slot naming a file of another name
    note.replace(3 * host::NoteSlotSize, kept.size(), kept); // a kind kept whole
    const std::string notePath = temp + "/tmz_" + hex(gone) + ".files";
    put(notePath, note);
    host::removeLeftFiles(temp.c_str());
    EXPECT_EQ(get(precious), "not a copy");
    EXPECT_EQ(get(kept), "old contents");
    EXPECT_EQ(get(notePath), note);
}

} // namespace
