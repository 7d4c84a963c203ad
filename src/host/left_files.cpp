// The note of the files an editor made outside its temporary folder, and the removal of what
// editors that are gone left behind.
#include "host/left_files.h"

#include "host/files.h"
#include "host/system.h"
#include "options/options.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// This run's note: its name once made, and which slots list a file.
struct NoteState {
    std::array<char, 2200> path{};
    volatile std::sig_atomic_t made = 0;
    std::array<bool, host::NoteSlots> used{};
};

NoteState note;

// The kinds that are made outside the temporary folder, and so need the note to be found.
bool notedKind(int kind) {
    return kind == host::ReplacementCopy;
}

// The process id of a name "<prefix><hex pid><end>...", or 0.
long processOfName(const char* name, const char* prefix, char end) {
    size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0) return 0;
    char* after = nullptr;
    long pid = std::strtol(name + length, &after, 16);
    if (after == name + length || *after != end || pid <= 0) return 0;
    return pid;
}

// Regular, of this user, and not reached through a link: a file this user's editor may have made.
bool ownRegularFile(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

bool gone(long pid) {
    return pid > 0 && pid != processId() && !processRuns(pid);
}

// The file a note's slot lists is one the editor of that pid made for the kind: a name it gives
// such files, so that a note never leads to the removal of anything else.
bool madeBy(int kind, const char* path, long pid) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (kind == host::ReplacementCopy) return processOfName(base, ".tmz_w", '_') == pid;
    return false;
}

// Handles the note of a gone editor: removes the disposable files it lists, and the note itself
// once it lists nothing kept.
void settleNote(const char* notePath, long pid) {
    int handle = ::open(notePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return;
    struct stat st;
    bool usable = ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
    bool keep = !usable;
    static char slot[host::NoteSlotSize];
    for (int kind = 0; usable && kind < host::NoteSlots; ++kind) {
        ssize_t got = ::pread(handle, slot, sizeof slot, static_cast<off_t>(kind) * sizeof slot);
        if (got <= 0 || slot[0] == '\0') continue;
        slot[got < static_cast<ssize_t>(sizeof slot) ? got : sizeof slot - 1] = '\0';
        if (!ownRegularFile(slot)) continue; // gone already, or not what the editor made
        if (host::kindOfLeftFile(kind) == host::LeftFile::Disposable && madeBy(kind, slot, pid))
            ::unlink(slot);
        else
            keep = true;
    }
    ::close(handle);
    if (!keep) ::unlink(notePath);
}

bool sweepName(const char* name, void* context) {
    host::removeLeftFile(static_cast<const char*>(context), name);
    return true;
}

} // namespace

namespace host {

bool isOldContentsOf(const char* folder, const char* name, const char* fullName) {
    long pid = processOfName(name, "tmz_o", '_');
    char path[4300];
    if (!gone(pid) || !joinPath(folder, name, path, sizeof path) || !ownRegularFile(path))
        return false;
    // The copy's attribute names the file it belongs to.
    char origin[4097];
    ssize_t n = ::lgetxattr(path, "user.tamzo.file", origin, sizeof origin - 1);
    if (n <= 0) return false;
    origin[n] = '\0';
    return std::strcmp(origin, fullName) == 0;
}

// The one place that says which left files may be removed. A kind that may hold the only good
// copy of a text (the old contents kept while a file is rewritten in place) answers OnlyGoodCopy.
LeftFile kindOfLeftFile(int kind) {
    switch (kind) {
    case ReplacementCopy: // written beside the file, which it replaces only by a rename
    case CommandCapture:
    case FilterInput:
        return LeftFile::Disposable;
    default:
        return LeftFile::OnlyGoodCopy;
    }
}

void noteLeftFile(int kind, const char* name, const char* original) {
    if (!notedKind(kind) || kind < 0 || kind >= NoteSlots) return;
    static char slot[NoteSlotSize];
    std::memset(slot, 0, sizeof slot);
    bool listing = name && *name;
    if (listing) {
        size_t n = std::strlen(name), o = original ? std::strlen(original) : 0;
        if (n + o + 2 > sizeof slot) return; // too long to note: the file stays unnoted
        std::memcpy(slot, name, n);
        if (o) std::memcpy(slot + n + 1, original, o);
    } else if (!note.used[static_cast<size_t>(kind)]) {
        return;
    }
    if (!note.made) {
        if (!listing) return;
        char own[40];
        std::snprintf(own, sizeof own, "tmz_%lx.files", static_cast<unsigned long>(processId()));
        if (!joinPath(options::state.directory.data(), own, note.path.data(),
                      static_cast<int>(note.path.size())))
            return;
        note.used.fill(false);
    }
    int handle =
        ::open(note.path.data(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (handle < 0) return;
    note.made = 1;
    bool written = ::pwrite(handle, slot, sizeof slot, static_cast<off_t>(kind) * sizeof slot) ==
                   static_cast<ssize_t>(sizeof slot);
    ::close(handle);
    note.used[static_cast<size_t>(kind)] = listing && written;
    bool anyUsed = false;
    for (bool used : note.used) anyUsed = anyUsed || used;
    if (!anyUsed) {
        note.made = 0;
        ::unlink(note.path.data());
    }
}

void removeLeftFilesNote() {
    if (note.made) ::unlink(note.path.data());
}

void removeLeftFile(const char* folder, const char* name) {
    long notePid = processOfName(name, "tmz_", '.');
    bool isNote = notePid > 0 && std::strcmp(std::strchr(name, '.'), ".files") == 0;
    long capturePid = processOfName(name, "si", '_');
    long filterPid = processOfName(name, "so", '_');
    long pid = isNote ? notePid : capturePid > 0 ? capturePid : filterPid;
    if (!(isNote || capturePid > 0 || filterPid > 0) || !gone(pid)) return;
    char path[4300];
    if (!joinPath(folder, name, path, sizeof path) || !ownRegularFile(path)) return;
    if (isNote)
        settleNote(path, pid);
    else
        ::unlink(path);
}

void removeLeftFiles(const char* folder) {
    visitFolder(folder, sweepName, const_cast<char*>(folder));
}

} // namespace host
