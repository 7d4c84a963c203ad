// tmzprsv: the preserve helper. The editor runs it, when it is killed or crashes, as
//     tmzprsv reason temporary-file
// It reads the text the temporary file's header block lists, writes it as a text file into the
// preserve folder and appends one line "preserved-name full-name" to the preserve index, from
// which tmzrec gets it back. Exit status 0 only when the copy is complete and on disk (or when
// there is nothing to preserve); otherwise the editor keeps its temporary file.
//
// Temporary file: 2048-byte blocks. Block 0 holds 1024 little-endian 16-bit block numbers;
// entries 1.. list the text blocks in text order, 0 ends the list. Block 1 holds the edited
// file's full name, NUL padded; a NUL in byte 0 with 0x7F in byte 1 means the text was given up.
// A text block holds whole lines up to its first NUL.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int BlockSize = 2048;
constexpr int HeaderEntries = 1024;
// tmzrec reads index lines of at most this many characters, the line end included.
constexpr size_t LongestIndexLine = 599;

const char* programName = "tmzprsv";

int fail(const char* what, const char* name) {
    if (name)
        std::fprintf(stderr, "%s: %s %s: %s\n", programName, what, name, std::strerror(errno));
    else
        std::fprintf(stderr, "%s: %s\n", programName, what);
    return 1;
}

// The preserve folder: "$HOME/.tamzo-preserve" (the password entry's home when HOME is unset).
std::string preserveFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    std::string folder = home;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + ".tamzo-preserve";
}

// Reads exactly one block; false on a short read or an error.
bool readBlock(int fd, unsigned number, unsigned char* out) {
    off_t offset = static_cast<off_t>(number) * BlockSize;
    size_t got = 0;
    while (got < BlockSize) {
        ssize_t n = pread(fd, out + got, BlockSize - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO; // the block lies past the end of the file
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the text of the listed blocks to the copy with every line feed written as CR LF, as
// the editor writes a file. The temporary file is mapped and the text converted through one
// buffer, so a full store costs one pass over memory and a few large writes. False, with errno
// set, when a listed block lies past the end of the file or a write fails.
bool copyText(int fd, const unsigned char* header, int copy) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    size_t fileSize = static_cast<size_t>(info.st_size);
    for (int k = 1; k < HeaderEntries; ++k) {
        unsigned number = header[2 * k] | (header[2 * k + 1] << 8);
        if (number == 0) break;
        if ((static_cast<size_t>(number) + 1) * BlockSize > fileSize) {
            errno = EIO; // the block lies past the end of the file
            return false;
        }
    }
    if (fileSize == 0) return true;
    void* mapped = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const char* file = static_cast<const char*>(mapped);
    static char buffer[1 << 18];
    size_t used = 0;
    bool written = true;
    for (int k = 1; k < HeaderEntries && written; ++k) {
        unsigned number = header[2 * k] | (header[2 * k + 1] << 8);
        if (number == 0) break;
        // A block's text (at most 2047 bytes) doubles at worst; flush before it could overflow.
        if (used + 2 * BlockSize > sizeof buffer) {
            written = writeAll(copy, buffer, used);
            used = 0;
        }
        const char* text = file + static_cast<size_t>(number) * BlockSize;
        const char* end = text + strnlen(text, BlockSize - 1);
        while (text < end) {
            const char* feed =
                static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
            const char* stop = feed ? feed : end;
            std::memcpy(buffer + used, text, static_cast<size_t>(stop - text));
            used += static_cast<size_t>(stop - text);
            if (feed) {
                buffer[used++] = '\r';
                buffer[used++] = '\n';
                ++stop;
            }
            text = stop;
        }
    }
    if (written && used > 0) written = writeAll(copy, buffer, used);
    int error = errno;
    munmap(mapped, fileSize);
    errno = error;
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s reason temporary-file\n", programName);
        return 1;
    }
    const char* tempName = argv[2];
    int temp = open(tempName, O_RDONLY);
    if (temp < 0) return fail("cannot open", tempName);

    unsigned char header[BlockSize];
    unsigned char nameBlock[BlockSize];
    if (!readBlock(temp, 0, header) || !readBlock(temp, 1, nameBlock)) {
        close(temp);
        return fail("cannot read the header of", tempName);
    }
    // A given-up text, a text still being loaded (no name yet) and a text whose header on disk
    // lists no block (no change since it was loaded: the file itself holds it) leave nothing
    // to preserve.
    if (nameBlock[0] == 0 || (header[2] == 0 && header[3] == 0)) {
        close(temp);
        return 0;
    }
    std::string fullName(reinterpret_cast<const char*>(nameBlock),
                         strnlen(reinterpret_cast<const char*>(nameBlock), BlockSize));
    if (fullName.find('\n') != std::string::npos) {
        close(temp);
        return fail("a name holding a line feed cannot be recorded in the preserve index", nullptr);
    }

    // The copy's name is "text" and six characters; refuse before making anything when the
    // index line would be too long for tmzrec to read.
    const std::string copyStem = "textXXXXXX";
    if (copyStem.size() + 1 + fullName.size() + 1 > LongestIndexLine) {
        close(temp);
        return fail("the edited file's name is too long for the preserve index", nullptr);
    }

    std::string folder = preserveFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        close(temp);
        return fail("cannot make the folder", folder.c_str());
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (errno == 0 || errno == EEXIST) errno = ENOTDIR;
        close(temp);
        return fail("cannot use the folder", folder.c_str());
    }

    // mkstemp creates the copy exclusively with mode 0600 under a name no other helper has.
    std::string copyPath = folder + "/" + copyStem;
    std::vector<char> pathBuffer(copyPath.begin(), copyPath.end());
    pathBuffer.push_back('\0');
    int copy = mkstemp(pathBuffer.data());
    if (copy < 0) {
        close(temp);
        return fail("cannot create a file in", folder.c_str());
    }
    copyPath = pathBuffer.data();
    std::string line = copyPath.substr(folder.size() + 1) + ' ' + fullName + '\n';

    bool written = copyText(temp, header, copy) && fsync(copy) == 0;
    int writeError = errno;
    close(temp);
    if (close(copy) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        unlink(copyPath.c_str());
        errno = writeError;
        return fail("cannot copy the text into", copyPath.c_str());
    }
    // The new name must be on disk too before the index points at it.
    int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderHandle >= 0) {
        fsync(folderHandle);
        close(folderHandle);
    }

    // One write on an O_APPEND handle: lines of helpers running at once never mix.
    std::string indexPath = folder + "/Index";
    int index = open(indexPath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (index < 0) {
        int error = errno;
        unlink(copyPath.c_str());
        errno = error;
        return fail("cannot open", indexPath.c_str());
    }
    ssize_t n;
    do {
        n = write(index, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    bool recorded = n == static_cast<ssize_t>(line.size());
    if (!recorded && n >= 0) errno = ENOSPC;
    int indexError = errno;
    if (recorded && fsync(index) != 0) {
        recorded = false;
        indexError = errno;
    }
    if (close(index) != 0 && recorded) {
        recorded = false;
        indexError = errno;
    }
    if (!recorded) {
        unlink(copyPath.c_str());
        errno = indexError;
        return fail("cannot write", indexPath.c_str());
    }
    return 0;
}
