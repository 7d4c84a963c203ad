// The real editor and the keyboard interrupt: an interrupt while the ex-mode loop waits for a
// script line is recovered from, and the script goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::string out;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(fd);
    return out;
}

void writeFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// Reads the child's output until it holds want, or until the child has said nothing for ten
// seconds (a hung or dead editor then fails the test instead of stopping it).
bool readUntil(int fd, std::string& seen, const std::string& want) {
    while (seen.find(want) == std::string::npos) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (poll(&p, 1, 10000) <= 0) return false;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, n);
    }
    return true;
}

TEST(ControlInterrupt, ExScriptGoesOnAfterAnInterrupt) {
    const char* binary = std::getenv("TAMZO_BIN");
    if (!binary) GTEST_SKIP() << "TAMZO_BIN names the editor under test";
    char pattern[] = "/tmp/tamzo-int-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    writeFile(folder + "/notes", "alpha\r\nbeta\r\ngamma\r\n");

    int toEditor[2], fromEditor[2];
    ASSERT_EQ(pipe(toEditor), 0);
    ASSERT_EQ(pipe(fromEditor), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(toEditor[0], 0);
        dup2(fromEditor[1], 1);
        dup2(fromEditor[1], 2);
        close(toEditor[1]);
        close(fromEditor[0]);
        if (chdir(folder.c_str()) != 0) _exit(120);
        setenv("HOME", folder.c_str(), 1);
        setenv("TMP", folder.c_str(), 1);
        setenv("TERM", "xterm", 1);
        unsetenv("EXINIT");
        execl(binary, binary, "-e", "notes", static_cast<char*>(nullptr));
        _exit(121);
    }
    close(toEditor[0]);
    close(fromEditor[1]);
    // An editor that died early must fail the test, not end it through SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    std::string seen;
    // "1d" deletes alpha; autoprint then shows beta, and the loop waits for the next line.
    ASSERT_EQ(write(toEditor[1], "1d\n", 3), 3);
    EXPECT_TRUE(readUntil(fromEditor[0], seen, "beta")) << seen;
    // Let it reach the wait for the next line, where the interrupt is meant to come.
    usleep(300000);
    ASSERT_EQ(kill(child, SIGINT), 0);
    usleep(100000);
    EXPECT_EQ(write(toEditor[1], "w\nq\n", 4), 4);
    close(toEditor[1]);
    readUntil(fromEditor[0], seen, "<end of output>");
    close(fromEditor[0]);

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << seen;
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    }
    EXPECT_EQ(readFile(folder + "/notes"), "beta\r\ngamma\r\n") << seen;

    // Nothing of the editor's own is left in the temporary folder.
    DIR* d = opendir(folder.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        EXPECT_NE(name.rfind("tmz_", 0), 0u) << "left behind: " << name;
    }
    closedir(d);
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

} // namespace
