// The host's file services over POSIX: text mode for the user's files, binary blocks for the
// temporary files.
#include "host/files.h"

#include "host/signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int RawSize = 4096;
constexpr int OpenTextFiles = 8; // user files open for reading at one time

// What the text-mode reader of one handle carries between calls.
struct TextReader {
    int handle = -1;
    bool pendingReturn = false; // a CR ended the last raw chunk: its fate hangs on the next byte
    bool atEnd = false;         // a Ctrl-Z or the end of the file was met
    int rawLength = 0;
    int rawNext = 0;
    std::array<char, RawSize> raw{};
};

struct FileServices {
    std::array<TextReader, OpenTextFiles> readers;
    bool failureRead = false; // TAMZO_FAIL_WRITE_AFTER looked at
    long failAfter = -1;      // bytes user writes may still put out; -1 = no limit
    // The transient files that exist now, by kind; a name counts only while its flag is set.
    std::array<std::array<char, 2048>, host::TransientFileKinds> transientNames{};
    std::array<volatile std::sig_atomic_t, host::TransientFileKinds> transientNoted{};
};

FileServices services;

TextReader* readerFor(int handle) {
    for (TextReader& r : services.readers)
        if (r.handle == handle) return &r;
    return nullptr;
}

void copyStatus(const struct stat& st, host::FileStatus& status) {
    status.exists = true;
    status.regular = S_ISREG(st.st_mode);
    status.folder = S_ISDIR(st.st_mode);
    status.ownerWritable = (st.st_mode & S_IWUSR) != 0;
    status.mode = st.st_mode & 07777;
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.links = static_cast<uint32_t>(st.st_nlink);
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.size = static_cast<long>(st.st_size);
}

// Writes all bytes or fails; honours the injected failure of user writes.
bool writeAll(int handle, const char* data, long size, bool userFile) {
    if (userFile && !services.failureRead) {
        services.failureRead = true;
        const char* limit = std::getenv("TAMZO_FAIL_WRITE_AFTER");
        if (limit && *limit) services.failAfter = std::strtol(limit, nullptr, 10);
    }
    while (size > 0) {
        long chunk = size;
        if (userFile && services.failAfter >= 0) {
            if (services.failAfter == 0) {
                errno = ENOSPC;
                return false;
            }
            if (chunk > services.failAfter) chunk = services.failAfter;
        }
        ssize_t n = ::write(handle, data, static_cast<size_t>(chunk));
        if (n < 0) {
            // The keyboard interrupt ends a write that waits (a pipe nobody reads).
            if (errno == EINTR && !interruptPending) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        if (userFile && services.failAfter >= 0) services.failAfter -= n;
        data += n;
        size -= n;
    }
    return true;
}

int openText(const char* name, int flags, mode_t mode) {
    int handle;
    // The keyboard interrupt ends an open that waits (a named pipe opened for writing).
    do handle = ::open(name, flags | O_CLOEXEC, mode);
    while (handle < 0 && errno == EINTR && !interruptPending);
    return handle;
}

} // namespace

namespace host {

int openUserFileForReading(const char* name) {
    TextReader* reader = readerFor(-1);
    if (!reader) {
        errno = EMFILE;
        return -1;
    }
    int handle = openRegularFile(name);
    if (handle < 0) return handle;
    *reader = TextReader{};
    reader->handle = handle;
    return handle;
}

int createUserFile(const char* name) {
    return openText(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

int openUserFileForAppending(const char* name) {
    return openText(name, O_WRONLY | O_APPEND | O_CREAT, 0666);
}

int createUserFileExclusive(const char* name) {
    return openText(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
}

long readUserFile(int handle, char* buffer, long size) {
    TextReader* r = readerFor(handle);
    if (!r || handle < 0) {
        errno = EBADF;
        return -1;
    }
    long out = 0;
    while (out < size && !r->atEnd) {
        if (r->rawNext == r->rawLength) {
            ssize_t n = ::read(handle, r->raw.data(), RawSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                return out > 0 ? out : -1;
            }
            r->rawNext = 0;
            r->rawLength = static_cast<int>(n);
            if (n == 0) {
                r->atEnd = true;
                if (r->pendingReturn) {
                    r->pendingReturn = false;
                    buffer[out++] = '\r';
                }
                break;
            }
        }
        char c = r->raw[r->rawNext++];
        if (r->pendingReturn) {
            r->pendingReturn = false;
            if (c == '\n') {
                buffer[out++] = '\n';
                continue;
            }
            buffer[out++] = '\r';
            if (out == size) {
                r->rawNext--; // the byte after the CR is read again next time
                break;
            }
        }
        if (c == 0x1A) {
            r->atEnd = true;
            break;
        }
        if (c == '\r') {
            r->pendingReturn = true;
            continue;
        }
        buffer[out++] = c;
    }
    return out;
}

long readUserBytes(int handle, char* buffer, long size) {
    long done = 0;
    while (done < size) {
        ssize_t n = ::read(handle, buffer + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

long putCarriageReturns(const char* text, long size, char* out) {
    const char* end = text + size;
    char* at = out;
    while (text < end) {
        const char* feed = static_cast<const char*>(std::memchr(text, '\n', end - text));
        long length = (feed ? feed : end) - text;
        std::memcpy(at, text, static_cast<size_t>(length));
        at += length;
        text += length;
        if (!feed) break;
        *at++ = '\r';
        *at++ = '\n';
        text++;
    }
    return at - out;
}

bool writeUserFile(int handle, const char* text, long size, bool crLf) {
    if (!crLf) return writeAll(handle, text, size, true);
    std::array<char, 2 * RawSize> out;
    for (long done = 0; done < size; done += RawSize) {
        long piece = size - done < RawSize ? size - done : RawSize;
        long length = putCarriageReturns(text + done, piece, out.data());
        if (!writeAll(handle, out.data(), length, true)) return false;
    }
    return true;
}

bool closeUserFile(int handle) {
    if (TextReader* r = readerFor(handle); r && handle >= 0) r->handle = -1;
    return closeHandle(handle);
}

void failUserWritesAfter(long bytes) {
    services.failureRead = bytes != FailAsTheEnvironmentSays;
    services.failAfter = bytes < 0 ? -1 : bytes;
}

int createBinaryFileExclusive(const char* name) {
    return openText(name, O_RDWR | O_CREAT | O_EXCL, 0600);
}

int openBinaryFile(const char* name, bool writable) {
    return openText(name, writable ? O_RDWR : O_RDONLY, 0);
}

// A file the editor reads as it is asked to: only a regular file, looked at by its name before
// the open and by its handle after it. The open does not wait and takes no terminal as the
// controlling one; once the handle is known to be a regular file its reads block as usual.
int openRegularFile(const char* name) {
    struct stat st;
    if (::stat(name, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return NotRegularFile;
    constexpr int ReadFlags = O_RDONLY | O_NOCTTY;
    int handle = openText(name, ReadFlags | O_NONBLOCK, 0);
    if (handle < 0) return -1;
    // The handle's flags are the open's, so setting them without O_NONBLOCK only clears it.
    if (::fstat(handle, &st) != 0 || ::fcntl(handle, F_SETFL, ReadFlags) != 0) {
        int error = errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(handle);
        return NotRegularFile;
    }
    return handle;
}

long readAt(int handle, long offset, void* buffer, long size) {
    long done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < size) {
        ssize_t n = ::pread(handle, p + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

long writeAt(int handle, long offset, const void* buffer, long size) {
    long done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < size) {
        ssize_t n = ::pwrite(handle, p + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? done : -1;
        done += n;
    }
    return done;
}

long seekHandle(int handle, long offset, int whence) {
    return static_cast<long>(::lseek(handle, offset, whence));
}

long long freeBytesOnHandle(int handle) {
    struct statvfs s;
    if (handle < 0 || fstatvfs(handle, &s) != 0) return -1;
    return static_cast<long long>(s.f_bavail) * static_cast<long long>(s.f_frsize);
}

long handleLength(int handle) {
    struct stat st;
    if (::fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

bool syncHandle(int handle) {
    return ::fsync(handle) == 0;
}

bool closeHandle(int handle) {
    return handle >= 0 && ::close(handle) == 0;
}

bool truncateHandle(int handle, long length) {
    return ::ftruncate(handle, length) == 0;
}

bool fileStatus(const char* name, FileStatus& status) {
    status = FileStatus{};
    struct stat st;
    if (::lstat(name, &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(name, &st) != 0) {
        // A dangling link: writing through it creates its target.
        status.symbolicLink = true;
        return errno == ENOENT;
    }
    copyStatus(st, status);
    status.symbolicLink = link;
    return true;
}

bool handleStatus(int handle, FileStatus& status) {
    status = FileStatus{};
    struct stat st;
    if (::fstat(handle, &st) != 0) return false;
    copyStatus(st, status);
    return true;
}

void copyOwnerAndMode(int handle, const FileStatus& status) {
    // Only root may give a file away; a user may still set a group of its own.
    if (::fchown(handle, status.owner, status.group) != 0)
        if (::fchown(handle, static_cast<uid_t>(-1), status.group) != 0) errno = 0;
    ::fchmod(handle, status.mode);
}

uint32_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool setHandleMode(int handle, uint32_t mode) {
    return ::fchmod(handle, mode) == 0;
}

bool fileExists(const char* name) {
    return ::access(name, F_OK) == 0;
}

bool canWriteFile(const char* name) {
    return ::access(name, W_OK) == 0;
}

bool removeFile(const char* name) {
    return ::unlink(name) == 0;
}

bool renameFile(const char* from, const char* to) {
    return ::rename(from, to) == 0;
}

bool currentFolder(char* out, int size) {
    if (size > 0 && ::getcwd(out, static_cast<size_t>(size))) return true;
    if (size > 0) out[0] = '\0';
    return false;
}

bool folderOfName(const char* name, char* out, int size) {
    const char* slash = std::strrchr(name, '/');
    const char* folder = ".";
    int length = 1;
    if (slash) {
        folder = name;
        length = slash == name ? 1 : static_cast<int>(slash - name);
    }
    if (length + 1 > size) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    std::memcpy(out, folder, static_cast<size_t>(length));
    out[length] = '\0';
    return true;
}

} // namespace host

namespace host {

namespace {
// A name for the new copy, beside the file in the same folder.
bool besideName(const char* name, char* out, int size, unsigned attempt) {
    char folder[2048];
    if (!folderOfName(name, folder, sizeof folder)) return false;
    int n = std::snprintf(out, static_cast<size_t>(size), "%s%s.tmz_w%lx_%x", folder,
                          folder[0] && folder[std::strlen(folder) - 1] != '/' ? "/" : "",
                          static_cast<unsigned long>(::getpid()), attempt);
    return n > 0 && n < size;
}
} // namespace

void noteTransientFile(TransientFile kind, const char* name) {
    FileServices& s = services;
    // The flag is down while the name changes, so the hand-off never sees half a name.
    s.transientNoted[kind] = 0;
    if (!name || !*name) return;
    size_t length = std::strlen(name);
    if (length + 1 > s.transientNames[kind].size()) return;
    std::memcpy(s.transientNames[kind].data(), name, length + 1);
    s.transientNoted[kind] = 1;
}

void deleteTransientFiles() {
    FileServices& s = services;
    for (int kind = 0; kind < TransientFileKinds; ++kind)
        if (s.transientNoted[kind]) unlink(s.transientNames[kind].data());
}

bool openReplacement(const char* name, Replacement& r, bool inPlace) {
    r.handle = -1;
    r.beside[0] = '\0';
    if (!fileStatus(name, r.status)) return false;
    if (r.status.exists && (r.status.folder || !canWriteFile(name))) return false;
    r.inPlace = inPlace || r.status.symbolicLink ||
                (r.status.exists && (r.status.links > 1 || !r.status.regular));
    static unsigned attempts = 0;
    if (!r.inPlace) {
        for (int tries = 0; tries < 100 && r.handle < 0; tries++) {
            if (!besideName(name, r.beside.data(), static_cast<int>(r.beside.size()), ++attempts))
                break;
            r.handle = createUserFileExclusive(r.beside.data());
            if (r.handle < 0 && errno != EEXIST) break;
        }
        if (r.handle < 0) r.inPlace = true;
        if (r.handle >= 0) noteTransientFile(ReplacementCopy, r.beside.data());
    }
    if (!r.inPlace) return true;
    // A regular file is not emptied here: its bytes stay until the new length has room.
    bool regular = r.status.exists && r.status.regular;
    r.handle = regular ? openText(name, O_WRONLY, 0) : createUserFile(name);
    return r.handle >= 0;
}

bool reserveInPlace(Replacement& r, long length) {
    if (!r.status.exists || !r.status.regular || length <= r.status.size) return true;
    // Room past the file's end, the end itself left where it is; where the file system cannot
    // keep the end, the reservation moves it and a failure puts it back.
    int error = 0;
#if defined(FALLOC_FL_KEEP_SIZE)
    if (::fallocate(r.handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return true;
    error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS)
#endif
        error = ::posix_fallocate(r.handle, 0, static_cast<off_t>(length));
    if (error == 0) return true;
    struct stat st;
    if (::fstat(r.handle, &st) == 0 && st.st_size != r.status.size &&
        ::ftruncate(r.handle, static_cast<off_t>(r.status.size)) != 0)
        error = errno;
    ::close(r.handle);
    r.handle = -1;
    errno = error;
    return false;
}

bool finishReplacement(const char* name, Replacement& r, bool written) {
    if (r.inPlace) {
        bool ok = written;
        if (r.status.exists && r.status.regular) {
            off_t end = ::lseek(r.handle, 0, SEEK_CUR);
            if (ok) {
                ok = end >= 0 && ::ftruncate(r.handle, end) == 0;
            } else if (end == 0) {
                // Nothing was written: the file keeps its old bytes and its old length.
                int error = errno;
                if (::ftruncate(r.handle, static_cast<off_t>(r.status.size)) != 0) error = errno;
                errno = error;
            }
        }
        int error = errno;
        ok = closeUserFile(r.handle) && ok;
        if (!written) errno = error;
        return ok;
    }
    bool ok = written;
    if (ok) {
        if (r.status.exists)
            copyOwnerAndMode(r.handle, r.status);
        else
            setHandleMode(r.handle, newFileMode());
        ok = syncHandle(r.handle);
    }
    ok = closeUserFile(r.handle) && ok;
    // From here the copy either takes the name or goes: the hand-off must not delete it.
    noteTransientFile(ReplacementCopy, nullptr);
    if (ok) ok = renameFile(r.beside.data(), name);
    if (!ok) removeFile(r.beside.data());
    return ok;
}

} // namespace host
