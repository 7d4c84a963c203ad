// tmzprsv: the preserve helper. The editor runs it, when it is killed or crashes, as
//     tmzprsv reason temporary-file [crlf|lf]
// It reads the text the temporary file's header block lists, writes it with the text's line
// ends (CR LF when the last argument is missing) as a text file into the
// preserve folder and appends one line "preserved-name full-name" to the preserve index, from
// which tmzrec gets it back. Exit status 0 only when the copy is complete and on disk (or when
// there is nothing to preserve); otherwise the editor keeps its temporary file.
//
// Temporary file: 2048-byte blocks. Block 0 holds 1024 little-endian 16-bit entries: entries
// 1.. list the text blocks, in text order, of the text as the editor's last finished change
// left it (while a change runs, as the text stood before it); 0 ends the list. Entry 0 holds
// marks: bit 0 set means the text is not whole (loaded in part, or a block was lost), and such
// a text is not preserved. Block 1 holds the edited file's full name, NUL padded; a NUL in
// byte 0 with 0x7F in byte 1 means the text was given up. A text block holds whole lines up to
// its first NUL. tmzrec reads the same layout from the files of editors killed outright.
//
// The helper runs while a person waits for their editor to go away, so it is written to start
// and finish quickly: plain C library calls only (no C++ run-time to load), fixed buffers, one
// pass over the text, and the copy's write-back started while the rest is still converted.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int BlockSize = 2048;
constexpr int HeaderEntries = 1024;
// The mark in entry 0 of block 0 for a text that is not whole.
constexpr unsigned TextNotWhole = 0x0001;
// tmzrec reads index lines of at most this many characters, the line end included.
constexpr size_t LongestIndexLine = 599;
// Longest folder or file name the helper builds; longer ones are refused.
constexpr size_t LongestPath = 4096;
// The copy's name in the preserve folder: "text" and six characters mkstemp chooses.
constexpr char CopyStem[] = "textXXXXXX";
constexpr size_t CopyStemLength = sizeof CopyStem - 1;

const char* programName = "tmzprsv";

int fail(const char* what, const char* name) {
    if (name)
        std::fprintf(stderr, "%s: %s %s: %s\n", programName, what, name, std::strerror(errno));
    else
        std::fprintf(stderr, "%s: %s\n", programName, what);
    return 1;
}

// A name built into a fixed buffer; append refuses (and leaves the name as it was) when the
// result would not fit.
struct Name {
    char text[LongestPath];
    size_t length = 0;

    bool append(const char* part, size_t partLength) {
        if (length + partLength + 1 > sizeof text) return false;
        std::memcpy(text + length, part, partLength);
        length += partLength;
        text[length] = '\0';
        return true;
    }
    bool append(const char* part) { return append(part, std::strlen(part)); }
};

// The names the helper builds: the preserve folder, the copy, the index and the index line.
Name folder, copyPath, indexPath, line;

// The preserve folder: "$HOME/.tamzo-preserve" (the password entry's home when HOME is unset).
bool preserveFolder(Name& folder) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    folder.length = 0;
    folder.text[0] = '\0';
    size_t homeLength = std::strlen(home);
    if (!folder.append(home, homeLength)) return false;
    if (homeLength > 0 && home[homeLength - 1] != '/' && !folder.append("/")) return false;
    return folder.append(".tamzo-preserve");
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

// Slack past the converted bytes that the 16-byte stores below may scribble on.
constexpr size_t StoreSlack = 16;

// Converts one block's text (length bytes, no NUL among them) to out with every line feed
// written as CR LF; returns the bytes written, at most 2 * length. out must have StoreSlack
// bytes to spare beyond that.
size_t convertLineEnds(const char* text, size_t length, char* out) {
    const char* end = text + length;
    char* at = out;
#if defined(__SSE2__)
    // Sixteen bytes at a time: store them whole, then keep only those before the first line
    // feed among them and put CR LF in its place. Lines are short, so most rounds see one feed
    // or none.
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - text >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), chunk);
        unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed)));
        if (feeds == 0) {
            text += 16;
            at += 16;
            continue;
        }
        unsigned before = static_cast<unsigned>(__builtin_ctz(feeds));
        at += before;
        at[0] = '\r';
        at[1] = '\n';
        at += 2;
        text += before + 1;
    }
#endif
    for (; text < end; ++text) {
        if (*text == '\n') *at++ = '\r';
        *at++ = *text;
    }
    return static_cast<size_t>(at - out);
}

// Asks the system to start writing out what was just written, so that the closing sync has
// less left to wait for. Only a hint: the sync after the copy is what counts.
void startWriteBack(int fd, off_t offset, size_t length) {
#if defined(SYNC_FILE_RANGE_WRITE)
    sync_file_range(fd, offset, static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)length;
#endif
}

// Writes the text of the listed blocks to the copy, converted as the editor writes a file. The
// temporary file is mapped and the text converted through one buffer: one pass over memory and
// a few large writes. False, with errno set, when a listed block lies past the end of the file
// or a write fails.
bool copyText(int fd, const unsigned char* header, int copy, bool crLf) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    size_t fileSize = static_cast<size_t>(info.st_size);
    int listed = 0;
    for (int k = 1; k < HeaderEntries; ++k) {
        unsigned number = header[2 * k] | (header[2 * k + 1] << 8);
        if (number == 0) break;
        if ((static_cast<size_t>(number) + 1) * BlockSize > fileSize) {
            errno = EIO; // the block lies past the end of the file
            return false;
        }
        ++listed;
    }
    if (listed == 0) return true;
    void* mapped = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const char* file = static_cast<const char*>(mapped);
    static char buffer[1 << 18];
    size_t used = 0;
    off_t flushed = 0;
    bool written = true;
    for (int k = 1; k <= listed && written; ++k) {
        unsigned number = header[2 * k] | (header[2 * k + 1] << 8);
        // A block's text (at most 2047 bytes) doubles at worst; flush before it could overflow.
        if (used + 2 * BlockSize + StoreSlack > sizeof buffer) {
            written = writeAll(copy, buffer, used);
            if (written) startWriteBack(copy, flushed, used);
            flushed += static_cast<off_t>(used);
            used = 0;
        }
        const char* text = file + static_cast<size_t>(number) * BlockSize;
        size_t length = strnlen(text, BlockSize - 1);
        if (crLf) {
            used += convertLineEnds(text, length, buffer + used);
        } else {
            std::memcpy(buffer + used, text, length);
            used += length;
        }
    }
    if (written && used > 0) written = writeAll(copy, buffer, used);
    int error = errno;
    munmap(mapped, fileSize);
    errno = error;
    return written;
}

// Set when the index is refused for what it is (a symbolic link, not a regular file), with the
// words that say why.
const char* indexRefusal = nullptr;

// Appends line to the index with a single write on an append handle, so that the lines of
// helpers running at once never mix, and syncs it. The index is never reached through a
// symbolic link, wherever it points, and must be a regular file (a pipe would hang the helper).
// False, with errno set, on any failure.
bool appendIndexLine(const char* indexPath, const char* line, size_t length) {
    int index = open(indexPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (index < 0) {
        if (errno == ELOOP) indexRefusal = "is a symbolic link; it is not followed";
        return false;
    }
    struct stat info;
    if (fstat(index, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(index);
        indexRefusal = "is not a regular file";
        errno = EINVAL;
        return false;
    }
    ssize_t n;
    do {
        n = write(index, line, length);
    } while (n < 0 && errno == EINTR);
    bool recorded = n == static_cast<ssize_t>(length);
    if (!recorded && n >= 0) errno = ENOSPC;
    int error = errno;
    if (recorded && fsync(index) != 0) {
        recorded = false;
        error = errno;
    }
    if (close(index) != 0 && recorded) {
        recorded = false;
        error = errno;
    }
    errno = error;
    return recorded;
}

} // namespace

int main(int argc, char** argv) {
    bool crLf = argc == 3 || (argc == 4 && std::strcmp(argv[3], "crlf") == 0);
    if ((argc != 3 && argc != 4) || (argc == 4 && !crLf && std::strcmp(argv[3], "lf") != 0)) {
        std::fprintf(stderr, "usage: %s reason temporary-file [crlf|lf]\n", programName);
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
    if (header[0] & TextNotWhole) {
        close(temp);
        return fail("the text is not whole; it stays in the temporary file", nullptr);
    }
    const char* fullName = reinterpret_cast<const char*>(nameBlock);
    size_t fullNameLength = strnlen(fullName, BlockSize);
    if (std::memchr(fullName, '\n', fullNameLength)) {
        close(temp);
        return fail("a name holding a line feed cannot be recorded in the preserve index", nullptr);
    }
    // Refuse before making anything when the index line would be too long for tmzrec to read.
    if (CopyStemLength + 1 + fullNameLength + 1 > LongestIndexLine) {
        close(temp);
        return fail("the edited file's name is too long for the preserve index", nullptr);
    }

    if (!preserveFolder(folder)) {
        close(temp);
        return fail("the home folder's name is too long", nullptr);
    }
    if (mkdir(folder.text, 0700) != 0 && errno != EEXIST) {
        close(temp);
        return fail("cannot make the folder", folder.text);
    }
    struct stat info;
    if (stat(folder.text, &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (errno == 0 || errno == EEXIST) errno = ENOTDIR;
        close(temp);
        return fail("cannot use the folder", folder.text);
    }

    copyPath = folder;
    indexPath = folder;
    if (!copyPath.append("/") || !copyPath.append(CopyStem, CopyStemLength) ||
        !indexPath.append("/Index")) {
        close(temp);
        return fail("the preserve folder's name is too long", nullptr);
    }
    // mkstemp creates the copy exclusively with mode 0600 under a name no other helper has.
    int copy = mkstemp(copyPath.text);
    if (copy < 0) {
        close(temp);
        return fail("cannot create a file in", folder.text);
    }
    line.append(copyPath.text + folder.length + 1, CopyStemLength);
    line.append(" ");
    line.append(fullName, fullNameLength);
    line.append("\n");

    bool written = copyText(temp, header, copy, crLf) && fsync(copy) == 0;
    int writeError = errno;
    close(temp);
    if (close(copy) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        unlink(copyPath.text);
        errno = writeError;
        return fail("cannot copy the text into", copyPath.text);
    }
    // The new name must be on disk too before the index points at it.
    int folderHandle = open(folder.text, O_RDONLY | O_DIRECTORY);
    if (folderHandle >= 0) {
        fsync(folderHandle);
        close(folderHandle);
    }

    if (!appendIndexLine(indexPath.text, line.text, line.length)) {
        int error = errno;
        unlink(copyPath.text);
        if (indexRefusal) {
            std::fprintf(stderr, "%s: the index %s %s; the text stays in the temporary file\n",
                         programName, indexPath.text, indexRefusal);
            return 1;
        }
        errno = error;
        return fail("cannot write", indexPath.text);
    }
    return 0;
}
