/*
 * Makes and removes the folders tests work in, and carries the editor through a visual-mode test.
 * start writes text.txt and opens the session that type and quitWith then use, so it has to come
 * first. An empty path marks a folder that was not made or mounted, and cleaning up or filling it
 * then does nothing.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace e2e {

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (const char* made = mkdtemp(buffer.data())) path = made;
}

TempFolder::~TempFolder() {
    if (path.empty()) return;
    std::string cmd = "rm -rf '" + path + "'";
    int r = std::system(cmd.c_str());
    (void)r;
}

SmallTempFolder::SmallTempFolder(const char* size) {
    if (mountPoint.path.empty()) {
        why = "no folder to mount on";
        return;
    }
    if (geteuid() != 0) {
        why = "not root: a tmpfs cannot be mounted";
        return;
    }
    std::string options = std::string("size=") + size;
    if (mount("tmpfs", mountPoint.path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = "mounting a tmpfs failed";
        return;
    }
    path = mountPoint.path;
}

SmallTempFolder::~SmallTempFolder() {
    // This body runs before mountPoint is destroyed, so the tmpfs is gone from the folder before
    // that is removed. MNT_DETACH lets the unmount succeed even while a file there is still open.
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
}

void SmallTempFolder::fill() {
    if (path.empty()) return;
    std::FILE* f = std::fopen((path + "/filler").c_str(), "wb");
    if (!f) return;
    static const std::string block(4096, 'f');
    // fwrite may only fill stdio's buffer; the flush after each block makes a full tmpfs show up
    // as an error here.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    // What is left is less than a block: a byte at a time takes it.
    while (std::fputc('f', f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
}

SessionOptions optionsFor(const Setup& setup, const std::string& folder, const std::string& file) {
    SessionOptions o;
    o.term = setup.term;
    o.reduced = setup.reduced;
    o.folder = folder;
    o.arguments = {file};
    return o;
}

std::string withCrLf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        // "a\nb\n" becomes "a\r\nb\r\n"; a '\r' already in the text is kept, not merged.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::unique_ptr<Session> startEditor(const SessionOptions& options, const std::string& file) {
    auto session = std::make_unique<Session>(options);
    bool shown = session->waitForText(file);
    EXPECT_TRUE(shown) << session->screenText();
    session->settle();
    return session;
}

void typeAndSettle(Session& session, const std::string& keys) {
    session.type(keys);
    session.settle();
}

void VisualFixture::start(const std::string& lines,
                          std::map<std::string, std::string> environment) {
    writeFile(folder.path + "/text.txt", withCrLf(lines));
    SessionOptions o = optionsFor(GetParam(), folder.path, "text.txt");
    o.environment = std::move(environment);
    session = startEditor(o, "text.txt");
}

void VisualFixture::type(const std::string& keys) {
    typeAndSettle(*session, keys);
}

std::string VisualFixture::quitWith(const std::string& keys) {
    // No settling here: waitExit reads the output until the editor ends, and only then is the file
    // read.
    session->type(keys);
    ExitStatus st = session->waitExit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    return readFile(folder.path + "/text.txt");
}

} // namespace e2e
