// tmzprsv: the preserve helper. The editor runs it, when it is killed or crashes, as
//     tmzprsv reason temporary-file [crlf|lf]
// It reads the text the temporary file's block 0 names, writes it with the text's line ends
// (CR LF when the last argument is missing) as a text file into the preserve folder and appends
// one line "preserved-name full-name" to the preserve index, from which tmzrec gets it back.
// Exit status 0 only when the copy is complete and on disk (or when there is nothing to
// preserve); otherwise the editor keeps its temporary file.
//
// The temporary file's layout is in textstore/layout.h: a root block naming a tree of index
// blocks over the text blocks, every index block checked by its checksum, its level and the
// counts its parent gives it, as the text is copied. The helper also reads the layout of the
// editor before it (textstore/leftover_layout.h): block 0 a list of text blocks. A text marked
// as not whole (loaded in part, or a block was lost) is not preserved, nor is a text that the
// file does not hold whole (damaged): the copy is removed and the text stays in the temporary
// file. Block 1 holds the edited file's full name, NUL padded; a NUL in byte 0 with 0x7F in
// byte 1 means the text was given up. tmzrec reads the same layouts from the files of editors
// killed outright.
//
// The helper runs while a person waits for their editor to go away, so it is written to start
// and finish quickly: plain C library calls only (no C++ run-time to load), fixed buffers, one
// pass over the text read a bottom index block's worth at a time, and the copy's write-back
// started while the rest is still converted. However long the text, it never holds more of it
// than those buffers.

#include "recover/read_descriptor.h"
#include "textstore/leftover_layout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// The copy being written: the text converted as the editor writes a file, gathered in one
// buffer and written out in a few large writes.
struct Copy {
    int fd;
    bool crLf;
    size_t used;
    off_t flushed;
};

char buffer[1 << 18];

bool flush(Copy& copy) {
    if (!writeAll(copy.fd, buffer, copy.used)) return false;
    startWriteBack(copy.fd, copy.flushed, copy.used);
    copy.flushed += static_cast<off_t>(copy.used);
    copy.used = 0;
    return true;
}

// The walk's sink: one text block's bytes (at most a block, no NUL among them), which double
// at worst; the buffer is flushed before they could overflow it.
bool takeText(void* state, const char* text, size_t length) {
    Copy& copy = *static_cast<Copy*>(state);
    if (copy.used + 2 * length + StoreSlack > sizeof buffer && !flush(copy)) return false;
    if (copy.crLf) {
        copy.used += convertLineEnds(text, length, buffer + copy.used);
    } else {
        std::memcpy(buffer + copy.used, text, length);
        copy.used += length;
    }
    return true;
}

leftover::WalkSpace space;

// Writes the text block 0 names to the copy. False, with errno set (or damage naming what is
// wrong with the temporary file), when the file does not hold it whole or a write fails.
bool copyText(int fd, const leftover::Leftover& header, int copyFd, bool crLf,
              const char*& damage) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    Copy copy{copyFd, crLf, 0, 0};
    leftover::Walk walked =
        leftover::walkText(header, leftover::readDescriptor, &fd,
                           static_cast<uint64_t>(info.st_size), space, takeText, &copy, &damage);
    if (walked != leftover::Walk::Damaged) damage = nullptr;
    return walked == leftover::Walk::Whole && (copy.used == 0 || flush(copy));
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

    static leftover::Leftover header;
    errno = 0;
    if (!leftover::readLeftover(leftover::readDescriptor, &temp, header)) {
        if (errno == 0) errno = EIO; // the file ends before its name block
        close(temp);
        return fail("cannot read the header of", tempName);
    }
    // A given-up text, a text still being loaded (no name yet) and a text whose block 0 lists
    // no text (no change since it was loaded: the file itself holds it) leave nothing to
    // preserve. A block 0 of neither layout says nothing of where the name is.
    bool nameKnown = !header.damaged || header.layout == leftover::Layout::Tree;
    if (nameKnown && (header.name[0] == '\0' || (!header.damaged && !header.listsText))) {
        close(temp);
        return 0;
    }
    if (header.damaged) {
        close(temp);
        std::fprintf(stderr, "%s: block 0 of %s is damaged; the text stays in it\n", programName,
                     tempName);
        return 1;
    }
    if (header.marks & layout::TextNotWhole) {
        close(temp);
        return fail("the text is not whole; it stays in the temporary file", nullptr);
    }
    const char* fullName = header.name;
    size_t fullNameLength = std::strlen(fullName);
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

    const char* damage = nullptr;
    bool written = copyText(temp, header, copy, crLf, damage) && fsync(copy) == 0;
    int writeError = errno;
    close(temp);
    if (close(copy) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        unlink(copyPath.text);
        if (damage) {
            std::fprintf(stderr, "%s: %s is damaged: %s; the text stays in it\n", programName,
                         tempName, damage);
            return 1;
        }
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
