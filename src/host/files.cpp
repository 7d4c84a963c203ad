// The host's file services over POSIX: text mode for the user's files, binary blocks for the
// temporary files.
#include "host/files.h"

#include "host/left_files.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RawSize = 4096;
constexpr int OpenTextFiles = 8; // user files open for reading at one time

// What the text-mode reader of one handle carries between calls.
struct TextReader {
    int handle = -1;
    // A CR or a Ctrl-Z, the last byte taken: whether it is kept hangs on the next byte (a CR
    // before an LF goes, a Ctrl-Z at the end of the file goes); 0 when none waits.
    char pending = 0;
    bool atEnd = false; // the end of the file was met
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
    int inPlaceHandle = -1; // the file being rewritten in place: its writes are a step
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
    status.modifiedSeconds = st.st_mtim.tv_sec;
    status.modifiedNanoseconds = st.st_mtim.tv_nsec;
    status.accessedSeconds = st.st_atim.tv_sec;
    status.accessedNanoseconds = st.st_atim.tv_nsec;
}

// A step of a rewrite in place that a test makes fail: false with errno set.
bool stepAllowed(host::InPlaceStep step) {
    int error = host::inPlaceFault ? host::inPlaceFault(step) : 0;
    if (error == 0) return true;
    errno = error;
    return false;
}

// Writes all bytes or fails; honours the injected failure of user writes.
bool writeAll(int handle, const char* data, long size, bool userFile) {
    if (userFile && !services.failureRead) {
        services.failureRead = true;
        const char* limit = std::getenv("TAMZO_FAIL_WRITE_AFTER");
        if (limit && *limit) services.failAfter = std::strtol(limit, nullptr, 10);
    }
    if (userFile && handle == services.inPlaceHandle && !stepAllowed(host::InPlaceStep::Write))
        return false;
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
                if (r->pending == '\r') buffer[out++] = '\r';
                r->pending = 0;
                break;
            }
        }
        char c = r->raw[r->rawNext++];
        if (r->pending) {
            char held = r->pending;
            r->pending = 0;
            if (held == '\r' && c == '\n') {
                buffer[out++] = '\n';
                continue;
            }
            buffer[out++] = held;
            if (out == size) {
                r->rawNext--; // the byte after it is read again next time
                break;
            }
        }
        if (c == '\r' || c == 0x1A) {
            r->pending = c;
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
    ::services.failureRead = bytes != FailAsTheEnvironmentSays;
    ::services.failAfter = bytes < 0 ? -1 : bytes;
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

bool reserveRoom(int handle, long offset, long length) {
    int failed = ::posix_fallocate(handle, offset, length);
    if (failed == 0) return true;
    if (failed != EOPNOTSUPP && failed != EINVAL) return false;
    // A file system that cannot reserve: its free room says whether the blocks would fit.
    long long free = freeBytesOnHandle(handle);
    return free < 0 || free >= length;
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

int (*inPlaceFault)(InPlaceStep step) = nullptr;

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

// A name for the copy of a file's old contents, in the temporary folder.
bool oldCopyName(char* out, int size, unsigned attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "tmz_o%lx_%x", static_cast<unsigned long>(::getpid()),
                  attempt);
    return joinPath(options::state.directory.data(), name, out, size);
}

unsigned attempts = 0; // makes every name of a run new

// The names of the extended attributes (ACLs included) of a file, by its name or its handle.
bool attributeNames(const char* name, int handle, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> list;
    for (int tries = 0; tries < 5; tries++) {
        ssize_t n = name ? ::listxattr(name, nullptr, 0) : ::flistxattr(handle, nullptr, 0);
        if (n < 0) return errno == ENOTSUP || errno == ENOSYS; // none on this file system
        list.resize(static_cast<size_t>(n) + 1);
        n = name ? ::listxattr(name, list.data(), list.size())
                 : ::flistxattr(handle, list.data(), list.size());
        if (n < 0 && errno == ERANGE) continue; // grew meanwhile
        if (n < 0) return false;
        for (size_t at = 0; at < static_cast<size_t>(n);) {
            std::string one(list.data() + at);
            at += one.size() + 1;
            if (!one.empty()) names.push_back(one);
        }
        return true;
    }
    return false;
}

// Copies every extended attribute of the file onto the copy and drops those the copy has
// beyond them (a folder's default ACL, say). False when one cannot be read or set.
bool copyAttributes(const char* name, int copy) {
    std::vector<std::string> names, copyNames;
    if (!attributeNames(name, -1, names) || !attributeNames(nullptr, copy, copyNames)) return false;
    std::vector<char> value;
    for (const std::string& one : names) {
        ssize_t n = ::getxattr(name, one.c_str(), nullptr, 0);
        if (n < 0) return false;
        value.resize(static_cast<size_t>(n) + 1);
        n = ::getxattr(name, one.c_str(), value.data(), value.size());
        if (n < 0 || ::fsetxattr(copy, one.c_str(), value.data(), static_cast<size_t>(n), 0) != 0)
            return false;
    }
    for (const std::string& one : copyNames) {
        bool kept = false;
        for (const std::string& wanted : names) kept = kept || wanted == one;
        if (!kept && ::fremovexattr(copy, one.c_str()) != 0) return false;
    }
    return true;
}

// Gives the new copy the file's owner, group, mode and extended attributes; false when it
// cannot carry all of them (another owner, a group or attribute this user may not set).
bool carryAttributes(int copy, const char* name, const FileStatus& status) {
    struct stat st;
    if (::fstat(copy, &st) != 0) return false;
    if ((st.st_uid != status.owner || st.st_gid != status.group) &&
        ::fchown(copy, status.owner, status.group) != 0)
        return false;
    // The mode first: setting an access ACL sets the group bits of the mode again.
    if (::fchmod(copy, status.mode) != 0 || !copyAttributes(name, copy)) return false;
    // The system may drop what it does not allow silently (a set-group-ID bit).
    return ::fstat(copy, &st) == 0 && st.st_uid == status.owner && st.st_gid == status.group &&
           (st.st_mode & 07777) == status.mode;
}

// Copies length bytes of one file into another from offset 0; false on a short transfer.
bool copyBytes(int from, int to, long length) {
    static std::array<char, 64 * 1024> buffer;
    for (long done = 0; done < length;) {
        long piece = std::min<long>(length - done, static_cast<long>(buffer.size()));
        if (readAt(from, done, buffer.data(), piece) != piece) {
            if (errno == 0) errno = EIO;
            return false;
        }
        if (writeAt(to, done, buffer.data(), piece) != piece) {
            if (errno == 0) errno = ENOSPC;
            return false;
        }
        done += piece;
    }
    return true;
}

void dropOldCopy(Replacement& r) {
    if (r.oldHandle >= 0) ::close(r.oldHandle);
    r.oldHandle = -1;
    if (r.oldCopy[0]) ::unlink(r.oldCopy.data());
    r.oldCopy[0] = '\0';
}

// Keeps the old contents of the file rewritten in place in a new copy of the temporary folder,
// synced, so that neither a failure nor a crash loses them.
bool keepOldContents(Replacement& r) {
    int handle = -1;
    for (int tries = 0; tries < 100 && handle < 0; tries++) {
        if (!oldCopyName(r.oldCopy.data(), static_cast<int>(r.oldCopy.size()), ++attempts)) break;
        if (!stepAllowed(InPlaceStep::CreateOldCopy)) break;
        handle = createBinaryFileExclusive(r.oldCopy.data());
        if (handle < 0 && errno != EEXIST) break;
    }
    if (handle < 0) {
        r.oldCopy[0] = '\0';
        return false;
    }
    r.oldHandle = handle;
    // A reservation that had to move the end does not add to the old contents.
    long length = std::min(handleLength(r.handle), r.status.size);
    bool ok = length >= 0 && stepAllowed(InPlaceStep::CopyOld) &&
              copyBytes(r.handle, handle, length) && stepAllowed(InPlaceStep::SyncOldCopy) &&
              ::fsync(handle) == 0;
    if (!ok) {
        int error = errno;
        dropOldCopy(r);
        errno = error;
        return false;
    }
    // Whose old contents these are, for whoever finds the copy after a crash.
    char link[64], full[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", r.handle);
    if (::realpath(link, full)) ::fsetxattr(handle, "user.tamzo.file", full, std::strlen(full), 0);
    return true;
}

// Gives the file rewritten in place its old times again, after a failure left its old contents
// (a reservation counts as a change too). Only the owner may set them; without them the file
// differs by its time alone.
void putTimesBack(Replacement& r) {
    struct timespec times[2] = {
        {static_cast<time_t>(r.status.accessedSeconds), r.status.accessedNanoseconds},
        {static_cast<time_t>(r.status.modifiedSeconds), r.status.modifiedNanoseconds}};
    ::futimens(r.handle, times);
}

// Puts the kept old contents back after a failed rewrite in place, with the old modification
// time. False when that failed as well: the copy is then left where it is.
bool putOldContentsBack(Replacement& r) {
    long length = r.oldHandle >= 0 ? handleLength(r.oldHandle) : 0;
    bool ok = length >= 0 && stepAllowed(InPlaceStep::PutBack) &&
              (r.oldHandle < 0 || copyBytes(r.oldHandle, r.handle, length)) &&
              ::ftruncate(r.handle, static_cast<off_t>(length)) == 0;
    if (ok) {
        putTimesBack(r);
        ok = ::fsync(r.handle) == 0;
    }
    return ok;
}

} // namespace

void noteTransientFile(TransientFile kind, const char* name) {
    FileServices& s = ::services;
    // The flag is down while the name changes, so the hand-off never sees half a name.
    s.transientNoted[kind] = 0;
    if (!name || !*name) return;
    size_t length = std::strlen(name);
    if (length + 1 > s.transientNames[kind].size()) return;
    std::memcpy(s.transientNames[kind].data(), name, length + 1);
    s.transientNoted[kind] = 1;
}

void deleteTransientFiles() {
    FileServices& s = ::services;
    for (int kind = 0; kind < TransientFileKinds; ++kind)
        if (s.transientNoted[kind]) unlink(s.transientNames[kind].data());
    removeLeftFilesNote();
}

bool openReplacement(const char* name, Replacement& r, bool inPlace) {
    r.handle = -1;
    r.oldHandle = -1;
    r.beside[0] = '\0';
    r.oldCopy[0] = '\0';
    r.after = FileStatus{};
    r.failure = ReplacementFailure::None;
    if (!fileStatus(name, r.status)) return false;
    if (r.status.exists && (r.status.folder || !canWriteFile(name))) return false;
    bool regular = r.status.exists && r.status.regular;
    r.inPlace = inPlace || r.status.symbolicLink ||
                (r.status.exists && (r.status.links > 1 || !r.status.regular));
    if (!r.inPlace) {
        for (int tries = 0; tries < 100 && r.handle < 0; tries++) {
            if (!besideName(name, r.beside.data(), static_cast<int>(r.beside.size()), ++attempts))
                break;
            // Listed in the note before it exists: a kill never leaves it where none looks.
            noteLeftFile(ReplacementCopy, r.beside.data(), name);
            r.handle = createUserFileExclusive(r.beside.data());
            if (r.handle < 0 && errno != EEXIST) break;
        }
        if (r.handle >= 0) noteTransientFile(ReplacementCopy, r.beside.data());
        if (r.handle >= 0 && regular && !carryAttributes(r.handle, name, r.status)) {
            // A copy that would change the file's owner or attributes never takes its name.
            ::close(r.handle);
            ::unlink(r.beside.data());
            noteTransientFile(ReplacementCopy, nullptr);
            r.handle = -1;
        }
        if (r.handle < 0) {
            int error = errno;
            noteLeftFile(ReplacementCopy, nullptr, nullptr);
            errno = error;
            r.inPlace = true;
        }
    }
    if (!r.inPlace) return true;
    r.beside[0] = '\0';
    // A regular file is not emptied here: its bytes stay until the new length has room and
    // they are kept. It is opened for reading too, to keep them.
    if (regular) {
        r.handle = openText(name, O_RDWR, 0);
        if (r.handle < 0 && errno == EACCES) r.handle = openText(name, O_WRONLY, 0);
        if (r.handle >= 0) ::services.inPlaceHandle = r.handle;
    } else {
        r.handle = createUserFile(name);
    }
    return r.handle >= 0;
}

bool reserveInPlace(Replacement& r, long length) {
    if (!r.status.exists || !r.status.regular) return true;
    // Room for the whole new length, the end of the file left where it is; where the file
    // system cannot keep the end, the reservation moves it and a failure puts it back. Holes
    // of a sparse file are filled too.
    int error = 0;
    if (!stepAllowed(InPlaceStep::Reserve)) {
        error = errno;
    } else if (length > 0) {
#if defined(FALLOC_FL_KEEP_SIZE)
        if (::fallocate(r.handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0) {
            error = errno;
            if (error == EOPNOTSUPP || error == ENOSYS)
#endif
                error = ::posix_fallocate(r.handle, 0, static_cast<off_t>(length));
#if defined(FALLOC_FL_KEEP_SIZE)
        }
#endif
    }
    if (error == 0) {
        if (keepOldContents(r)) return true;
        r.failure = ReplacementFailure::NoOldCopy;
        error = errno;
    } else {
        r.failure = ReplacementFailure::NoRoom;
    }
    struct stat st;
    if (::fstat(r.handle, &st) == 0 && st.st_size != r.status.size &&
        ::ftruncate(r.handle, static_cast<off_t>(r.status.size)) != 0)
        error = errno;
    putTimesBack(r);
    handleStatus(r.handle, r.after);
    ::services.inPlaceHandle = -1;
    ::close(r.handle);
    r.handle = -1;
    errno = error;
    return false;
}

bool finishReplacement(const char* name, Replacement& r, bool written) {
    if (r.inPlace) {
        bool regular = r.status.exists && r.status.regular;
        bool ok = written;
        if (regular) {
            int error = errno;
            if (ok) {
                off_t end = ::lseek(r.handle, 0, SEEK_CUR);
                ok = end >= 0 && stepAllowed(InPlaceStep::Truncate) &&
                     ::ftruncate(r.handle, end) == 0;
            }
            if (ok) {
                // A write by another than root drops the set-user-ID and set-group-ID bits.
                struct stat st;
                if (::fstat(r.handle, &st) == 0 && (st.st_mode & 07777) != r.status.mode)
                    ::fchmod(r.handle, r.status.mode);
                ok = stepAllowed(InPlaceStep::Sync) && ::fsync(r.handle) == 0;
            }
            if (!ok) {
                error = errno;
                r.failure = putOldContentsBack(r) ? ReplacementFailure::Trouble
                                                  : ReplacementFailure::OldContentsKept;
            }
            ::services.inPlaceHandle = -1;
            handleStatus(r.handle, r.after);
            // Once synced the new contents are on the disk; a close has nothing left to report.
            ::close(r.handle);
            r.handle = -1;
            if (r.failure == ReplacementFailure::OldContentsKept) {
                ::close(r.oldHandle);
                r.oldHandle = -1;
            } else {
                dropOldCopy(r);
            }
            errno = error;
            return ok;
        }
        int error = errno;
        if (r.status.exists) handleStatus(r.handle, r.after);
        ok = closeUserFile(r.handle) && ok;
        r.handle = -1;
        if (!ok) r.failure = ReplacementFailure::Trouble;
        if (!written) errno = error;
        return ok;
    }
    bool ok = written;
    // A copy that finds the disk full or cannot take the name leaves the file as it was and
    // gives way to a rewrite in place.
    auto failed = [&](bool inPlaceMayDo) {
        r.failure = inPlaceMayDo && r.status.exists ? ReplacementFailure::CopyRefused
                                                    : ReplacementFailure::Trouble;
    };
    if (!ok) failed(errno == ENOSPC || errno == EDQUOT);
    if (ok) {
        // The write may have dropped what only a privileged user keeps (set-ID bits).
        if (r.status.exists)
            ok = carryAttributes(r.handle, name, r.status);
        else
            setHandleMode(r.handle, newFileMode());
        if (!ok) failed(true);
    }
    if (ok) {
        ok = syncHandle(r.handle);
        if (!ok) failed(errno == ENOSPC || errno == EDQUOT);
    }
    if (ok) handleStatus(r.handle, r.after);
    int error = errno;
    if (!closeUserFile(r.handle) && ok) {
        ok = false;
        error = errno;
        failed(errno == ENOSPC || errno == EDQUOT);
    }
    r.handle = -1;
    // From here the copy either takes the name or goes: the hand-off must not delete it.
    noteTransientFile(ReplacementCopy, nullptr);
    if (ok) {
        ok = renameFile(r.beside.data(), name);
        if (!ok) {
            // A sticky folder, a file mounted over, a name on another device.
            error = errno;
            failed(errno == EPERM || errno == EACCES || errno == EBUSY || errno == EXDEV);
        }
    }
    if (!ok) removeFile(r.beside.data());
    noteLeftFile(ReplacementCopy, nullptr, nullptr);
    errno = error;
    return ok;
}

} // namespace host
