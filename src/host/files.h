// The host's file services: the user's files in text mode, binary temporary files, names.
#pragma once

#include <array>

#include <cstdint>

namespace host {

// ---- The user's files (edited files, files written or read by commands) ----
// readUserFile reads in text mode: it drops a CR directly followed by LF and a Ctrl-Z that is
// the file's last byte (any other Ctrl-Z is text), so a file with either line end reads the
// same. readUserBytes reads every byte as it
// is. Writing puts a CR before every LF only when asked to. Handles are -1 on failure, with
// errno telling why.

// Returned in place of a handle for a name that is there but is no regular file (a folder, a
// named pipe, a device): such a name is refused by its status before it is opened, so no open
// waits for a pipe's writer and no device is read.
constexpr int NotRegularFile = -2;

// Opens a regular file for reading; NotRegularFile for anything else. The open itself never
// waits either: the name may have become a pipe since its status was looked at.
int openUserFileForReading(const char* name);
// Creates the file, or empties an existing one; new files get 0666 masked by the umask.
int createUserFile(const char* name);
// Opens a file for writing at its end; one that does not exist is created as createUserFile
// creates it.
int openUserFileForAppending(const char* name);
// Creates a new file with O_EXCL and mode 0600, for a rewrite that is renamed into place.
int createUserFileExclusive(const char* name);

// Reads up to size bytes of text; fewer only at the end of the file. 0 at the end, -1 on error.
long readUserFile(int handle, char* buffer, long size);
// Reads up to size bytes untranslated; fewer only at the end of the file. -1 on error.
long readUserBytes(int handle, char* buffer, long size);
// Writes size bytes of text, each LF going out as CR LF when crLf is set. False on any failure,
// errno set.
bool writeUserFile(int handle, const char* text, long size, bool crLf);
// Copies size bytes of text to out with a CR put before every LF; out needs room for twice
// size. Returns the bytes stored.
long putCarriageReturns(const char* text, long size, char* out);
// Closes a user file; false when the close reported an error (a delayed write failure).
bool closeUserFile(int handle);

// Makes user-file writes fail with ENOSPC once this many bytes (as written to disk) have gone
// out since the call; -1 switches it off. The variable TAMZO_FAIL_WRITE_AFTER=<bytes> sets it
// at the first user-file write of a run, or at the next one after FailAsTheEnvironmentSays.
constexpr long FailAsTheEnvironmentSays = -2;
void failUserWritesAfter(long bytes);

// ---- Binary files (temporary files, preserved copies) ----

// Creates a new binary file with O_EXCL and mode 0600, open for reading and writing.
int createBinaryFileExclusive(const char* name);
// Opens an existing file for reading and writing (or reading only), binary.
int openBinaryFile(const char* name, bool writable);
// Opens a regular file for reading, binary, refusing anything else as openUserFileForReading does.
int openRegularFile(const char* name);
// Transfers at an offset; the number of bytes moved, or -1.
long readAt(int handle, long offset, void* buffer, long size);
long writeAt(int handle, long offset, const void* buffer, long size);

// ---- Handles in general ----
long seekHandle(int handle, long offset, int whence); // lseek; -1 on failure
long handleLength(int handle);                        // -1 on failure
// The bytes still free for an unprivileged writer on the file system of the open file; -1 when
// it cannot be told.
long long freeBytesOnHandle(int handle);
bool syncHandle(int handle);                          // fsync
bool closeHandle(int handle);
bool truncateHandle(int handle, long length);
// Makes the file hold room for the bytes offset..offset+length (growing it as needed), so that
// writing them later cannot fail for want of room; false when the file system has not the room.
bool reserveRoom(int handle, long offset, long length);

// ---- Names ----

struct FileStatus {
    bool exists;
    bool regular;
    bool folder;
    bool symbolicLink; // the name itself is a link (the rest describes where it leads)
    bool ownerWritable;
    uint32_t mode; // permission bits
    uint32_t owner;
    uint32_t group;
    uint32_t links;
    uint64_t device;
    uint64_t inode;
    long size;
    // Last modification and access, to the nanosecond.
    int64_t modifiedSeconds;
    long modifiedNanoseconds;
    int64_t accessedSeconds;
    long accessedNanoseconds;
};

// Fills status for the name, following links. False when the name cannot be looked at for a
// reason other than its absence (exists is false when it is absent).
bool fileStatus(const char* name, FileStatus& status);
bool handleStatus(int handle, FileStatus& status);
// The mode a new user file gets: 0666 masked by the umask.
uint32_t newFileMode();
bool setHandleMode(int handle, uint32_t mode);

bool fileExists(const char* name);
bool canWriteFile(const char* name); // access(W_OK)
bool removeFile(const char* name);
bool renameFile(const char* from, const char* to);
// The current working directory into out; false (out empty) when it does not fit.
bool currentFolder(char* out, int size);
// The folder part of a name ("." for a bare name), into out; false when it does not fit.
bool folderOfName(const char* name, char* out, int size);

// Replacing a user file without ever leaving it cut short: the text goes to a new copy beside
// it (".tmz_w<pid>_<n>"), which takes the name only once it is written and synced and carries
// the file's owner, group, mode, ACLs and other extended attributes. Where a rename would change
// what the name is, or the copy cannot carry all of that (a symbolic link, a file of several
// links, a device or a pipe, a folder that takes no new files, another owner, attributes this
// user cannot set), the file itself is rewritten in place: its whole new length is reserved
// first, and its old contents wait in a copy in the temporary folder ("tmz_o<pid>_<n>") until
// the new contents are on disk; any failure puts them back.
// Files that live only while an operation runs: the new copy written beside a file, a
// command's captured output and a filter's input.
enum TransientFile : int { ReplacementCopy, CommandCapture, FilterInput, TransientFileKinds };
// Notes the transient file of a kind while it exists (null or "" when it is gone), so that the
// crash hand-off deletes it too. A name too long to note is not noted.
void noteTransientFile(TransientFile kind, const char* name);
// Async-signal-safe: deletes the transient files noted now.
void deleteTransientFiles();

// Why a replacement did not happen.
enum class ReplacementFailure {
    None,
    NoRoom,         // the disk has no room for the new length (the file is as it was)
    NoOldCopy,      // the old contents could not be kept in the temporary folder (as it was)
    CopyRefused,    // the new copy could not take the name or its attributes: try in place
    Trouble,        // the write failed; the file is as it was
    OldContentsKept // the write failed and the old contents could not be put back: they are
                    // in oldCopy
};

struct Replacement {
    int handle; // write the text here
    bool inPlace;
    FileStatus status;              // the file before
    FileStatus after;               // the file as finishReplacement left it, when it exists
    std::array<char, 2048> beside;  // the new copy's name when not in place
    std::array<char, 2048> oldCopy; // in place: the copy of the old contents; "" when none
    int oldHandle;                  // open on oldCopy, -1 when none
    ReplacementFailure failure;
};
// Opens the replacement; false when the name is a folder or cannot be written. A file
// rewritten in place (inPlace) keeps its bytes until reserveInPlace has made room and kept
// them. With inPlace set the file itself is rewritten, whatever it is.
bool openReplacement(const char* name, Replacement& r, bool inPlace = false);
// For a rewrite in place: reserves room for the whole new length and keeps a copy of the old
// contents before any byte of the file changes. False, with the replacement closed, the file as
// it was and failure saying why (NoRoom, NoOldCopy), when either cannot be done.
bool reserveInPlace(Replacement& r, long length);
// Closes it; when written is true and all went well the copy takes the name, or the file
// rewritten in place ends where the writing ended and is synced; after is filled. Returns
// false, with failure saying why, on any failure: the old file is as it was, unless putting
// its old contents back failed too (OldContentsKept: they stay in oldCopy).
bool finishReplacement(const char* name, Replacement& r, bool written);

// The steps of a rewrite in place, each of which a test may make fail.
enum class InPlaceStep {
    CreateOldCopy,
    CopyOld,
    SyncOldCopy,
    Reserve,
    Write,
    Truncate,
    Sync,
    PutBack
};
// Null in the editor. A test sets it to make a step fail: called before each step (Write:
// before each write of the new contents), a non-zero result is the errno that step fails with.
extern int (*inPlaceFault)(InPlaceStep step);

} // namespace host
