// Replacing a user's file: the new copy carries the file's owner, group, mode, ACLs and
// extended attributes; a rewrite in place keeps the old contents in the temporary folder until
// the new ones are synced, and every step of it that fails leaves the file byte for byte as it
// was.
#include "host/files.h"
#include "options/options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using support::readFile;
using support::writeFile;

// The step the test makes fail, the errno it fails with, and on which of its calls (Write is
// called once for every write of the new contents).
struct Fault {
    host::InPlaceStep step;
    int error;
    int onCall;
    int calls;
};
Fault fault{};
bool faultSet = false;
bool putBackFails = false;

int injectFault(host::InPlaceStep step) {
    if (putBackFails && step == host::InPlaceStep::PutBack) return EIO;
    if (!faultSet || step != fault.step) return 0;
    return ++fault.calls == fault.onCall ? fault.error : 0;
}

// An access ACL giving user 1000 read and write, in the kernel's xattr form.
std::string accessAcl() {
    std::string acl;
    auto put32 = [&](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, ~0u);  // owner
    entry(0x02, 6, 1000); // user 1000
    entry(0x04, 4, ~0u);  // group
    entry(0x10, 6, ~0u);  // mask
    entry(0x20, 4, ~0u);  // other
    return acl;
}

std::vector<std::string> attributes(const std::string& name) {
    std::vector<std::string> out;
    char list[4096];
    ssize_t n = ::listxattr(name.c_str(), list, sizeof list);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(list + at)) + 1) {
        char value[4096];
        ssize_t v = ::getxattr(name.c_str(), list + at, value, sizeof value);
        out.push_back(std::string(list + at) + "=" +
                      std::string(value, static_cast<size_t>(v < 0 ? 0 : v)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct stat statOf(const std::string& name) {
    struct stat st {};
    ::stat(name.c_str(), &st);
    return st;
}

class Replacement : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tzrp-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        temps = folder + "/temps";
        ASSERT_EQ(::mkdir(temps.c_str(), 0700), 0);
        options::resetOptions();
        support::setString(options::state.directory, temps.c_str());
        host::inPlaceFault = injectFault;
        faultSet = false;
        putBackFails = false;
    }
    void TearDown() override {
        host::inPlaceFault = nullptr;
        host::failUserWritesAfter(-1);
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return folder + "/" + name; }
    // The names in the temporary folder.
    std::vector<std::string> kept() const {
        std::vector<std::string> out;
        DIR* d = ::opendir(temps.c_str());
        while (struct dirent* e = d ? ::readdir(d) : nullptr)
            if (e->d_name[0] != '.') out.push_back(temps + "/" + e->d_name);
        if (d) ::closedir(d);
        return out;
    }
    // Replaces the file with the text, written in pieces; returns whether it was replaced.
    bool replace(const std::string& name, const std::vector<std::string>& pieces,
                 host::Replacement& r, bool inPlace = false) {
        if (!host::openReplacement(name.c_str(), r, inPlace)) return false;
        long length = 0;
        for (const std::string& p : pieces) length += static_cast<long>(p.size());
        if (r.inPlace && !host::reserveInPlace(r, length)) return false;
        if (r.inPlace) oldDuringWrite = kept().empty() ? "<none>" : readFile(kept()[0]);
        bool written = true;
        for (const std::string& p : pieces)
            written = written &&
                      host::writeUserFile(r.handle, p.data(), static_cast<long>(p.size()), false);
        return host::finishReplacement(name.c_str(), r, written);
    }
    std::string folder;
    std::string temps;
    std::string oldDuringWrite; // the old-contents copy as it was while the file was written
};

TEST_F(Replacement, ANewCopyCarriesOwnerModeAclsAndAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to user 1000 needs root";
    std::string name = path("f");
    writeFile(name, "old\n", 0640);
    ASSERT_EQ(::chown(name.c_str(), 1000, 1000), 0);
    ASSERT_EQ(::setxattr(name.c_str(), "user.note", "kept", 4, 0), 0);
    std::string acl = accessAcl();
    ASSERT_EQ(::setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
    ASSERT_EQ(::setxattr(name.c_str(), "trusted.t", "root's", 6, 0), 0);
    struct stat before = statOf(name);
    std::vector<std::string> attrs = attributes(name);
    ASSERT_EQ(attrs.size(), 3u);
    host::Replacement r;
    ASSERT_TRUE(replace(name, {"new\n"}, r));
    EXPECT_FALSE(r.inPlace);
    struct stat after = statOf(name);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new copy took the name";
    EXPECT_EQ(after.st_uid, 1000u);
    EXPECT_EQ(after.st_gid, 1000u);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(attributes(name), attrs);
    EXPECT_EQ(readFile(name), "new\n");
    EXPECT_EQ(r.after.inode, after.st_ino);
    EXPECT_EQ(r.after.modifiedNanoseconds, after.st_mtim.tv_nsec);
}

TEST_F(Replacement, ANewCopyDropsWhatTheFolderGaveItAndTheFileLacks) {
    // A default ACL on the folder would give the copy an access ACL the file never had.
    std::string dir = path("acl");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::string acl = accessAcl();
    if (::setxattr(dir.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no default ACLs here: " << std::strerror(errno);
    std::string name = dir + "/f";
    writeFile(name, "old\n", 0644);
    ::removexattr(name.c_str(), "system.posix_acl_access");
    ::removexattr(name.c_str(), "system.posix_acl_default");
    ::chmod(name.c_str(), 0644);
    ASSERT_EQ(attributes(name), std::vector<std::string>{});
    host::Replacement r;
    ASSERT_TRUE(replace(name, {"new\n"}, r));
    EXPECT_FALSE(r.inPlace);
    EXPECT_EQ(attributes(name), std::vector<std::string>{});
    EXPECT_EQ(statOf(name).st_mode & 07777, 0644u);
}

TEST_F(Replacement, AFileOfSeveralLinksIsRewrittenInPlaceWithItsOldContentsKept) {
    std::string name = path("f");
    std::string original = "first\nsecond\n";
    writeFile(name, original, 0640);
    ASSERT_EQ(::link(name.c_str(), path("other").c_str()), 0);
    ASSERT_EQ(::setxattr(name.c_str(), "user.note", "kept", 4, 0), 0);
    struct stat before = statOf(name);
    for (const std::string& text :
         {std::string("a much longer text than before\n"), std::string("s\n"), std::string()}) {
        host::Replacement r;
        ASSERT_TRUE(replace(name, {text}, r)) << text;
        EXPECT_TRUE(r.inPlace);
        EXPECT_EQ(oldDuringWrite, original) << "the old contents wait in the temporary folder";
        EXPECT_EQ(readFile(name), text);
        EXPECT_EQ(readFile(path("other")), text);
        EXPECT_EQ(statOf(name).st_ino, before.st_ino);
        EXPECT_EQ(statOf(name).st_mode & 07777, 0640u);
        EXPECT_EQ(attributes(name), std::vector<std::string>{"user.note=kept"});
        EXPECT_EQ(kept(), std::vector<std::string>{}) << "gone once the new contents are synced";
        EXPECT_EQ(r.after.size, static_cast<long>(text.size()));
        original = text;
    }
}

// Each step of the rewrite in place made to fail, once with a short text and once with a text
// of several writes that fails after the first: the file is as it was, byte for byte and by
// its modification time, and nothing is left in the temporary folder.
TEST_F(Replacement, EveryFailingStepInPlaceLeavesTheFileAsItWas) {
    using Step = host::InPlaceStep;
    using Failure = host::ReplacementFailure;
    const struct Case {
        const char* what;
        Step step;
        int error;
        int onCall;
        Failure failure;
    } cases[] = {
        {"no room for the old contents' copy", Step::CreateOldCopy, ENOSPC, 1, Failure::NoOldCopy},
        {"copying the old contents fails", Step::CopyOld, ENOSPC, 1, Failure::NoOldCopy},
        {"syncing that copy fails", Step::SyncOldCopy, EIO, 1, Failure::NoOldCopy},
        {"no room for the new length", Step::Reserve, ENOSPC, 1, Failure::NoRoom},
        {"the first write fails", Step::Write, ENOSPC, 1, Failure::Trouble},
        {"a later write fails", Step::Write, EIO, 2, Failure::Trouble},
        {"ending the file at its new length fails", Step::Truncate, EIO, 1, Failure::Trouble},
        {"syncing the new contents fails", Step::Sync, EIO, 1, Failure::Trouble},
    };
    std::string original;
    for (int i = 0; i < 2000; i++) original += "old line " + std::to_string(i) + "\n";
    std::string name = path("f");
    const std::vector<std::string> pieces = {std::string(30000, 'a'), std::string(30000, 'b'),
                                             "end\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(name, original, 0644);
        struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
        struct stat before = statOf(name);
        fault = Fault{c.step, c.error, c.onCall, 0};
        faultSet = true;
        host::Replacement r;
        EXPECT_FALSE(replace(name, pieces, r, true));
        faultSet = false;
        EXPECT_EQ(fault.calls, c.onCall) << "the step was reached";
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_TRUE(readFile(name) == original) << "the file changed";
        struct stat after = statOf(name);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(kept(), std::vector<std::string>{});
    }
    // And a write that stops half way through a piece, as on a disk that fills up.
    writeFile(name, original, 0644);
    host::failUserWritesAfter(45000);
    host::Replacement r;
    EXPECT_FALSE(replace(name, pieces, r, true));
    host::failUserWritesAfter(-1);
    EXPECT_EQ(r.failure, Failure::Trouble);
    EXPECT_TRUE(readFile(name) == original);
    EXPECT_EQ(kept(), std::vector<std::string>{});
}

TEST_F(Replacement, OldContentsThatCannotBePutBackStayInTheTemporaryFolder) {
    std::string name = path("f");
    std::string original = "the old contents\n";
    writeFile(name, original, 0644);
    fault = Fault{host::InPlaceStep::Write, EIO, 1, 0};
    faultSet = true;
    putBackFails = true;
    host::Replacement r;
    EXPECT_FALSE(replace(name, {"new text\n"}, r, true));
    EXPECT_EQ(r.failure, host::ReplacementFailure::OldContentsKept);
    std::vector<std::string> left = kept();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], std::string(r.oldCopy.data()));
    EXPECT_EQ(left[0].rfind(temps + "/tmz_o", 0), 0u) << left[0];
    EXPECT_EQ(readFile(left[0]), original);
    EXPECT_EQ(statOf(left[0]).st_mode & 0777, 0600u);
    char owner[4096] = {};
    ssize_t n = ::getxattr(left[0].c_str(), "user.tamzo.file", owner, sizeof owner - 1);
    if (n >= 0) {
        char real[4096];
        ASSERT_NE(::realpath(name.c_str(), real), nullptr);
        EXPECT_STREQ(owner, real) << "the copy says whose it is";
    }
}

TEST_F(Replacement, AFileThatCannotBeReadIsNotRewrittenInPlace) {
    // Without its old contents kept, a failure could not put them back. Root reads every file,
    // so root runs this as nobody.
    std::string name = path("f");
    writeFile(name, "write only\n", 0200);
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(temps.c_str(), 0777), 0);
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) _exit(3);
        host::Replacement r;
        bool replaced = replace(name, {"new\n"}, r, true);
        _exit(replaced ? 4 : r.failure == host::ReplacementFailure::NoOldCopy ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(name.c_str(), 0600);
    EXPECT_EQ(readFile(name), "write only\n");
    EXPECT_EQ(kept(), std::vector<std::string>{});
}

} // namespace
