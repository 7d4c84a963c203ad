// tmzrec [preserved_file [recovery_file]]: gets back a text that the preserve helper kept after
// the editor was killed, or that a killed editor left in its temporary file. Without arguments
// it lists the names of the texts it can give back; with a name it copies the first matching
// text back to that name, or to the second argument.
//
// The index "$HOME/.tamzo-preserve/Index" holds one line per preserved text: the preserved
// copy's name in the preserve folder as the helper makes it ("text" and six letters or digits),
// a blank, and the full name of the edited file. tmzrec only reads it, and trusts nothing in
// it: a line naming anything else is skipped with a warning, and only regular files of the
// preserve folder are read and deleted. An entry whose preserved file is gone is skipped, so
// getting a text back (which deletes its preserved file) retires the entry.
//
// An editor killed outright (SIGKILL, the out-of-memory killer) hands nothing off: its
// temporary file "tmz_<pid>.<number>" (both hexadecimal) stays in the temporary folder (those
// TMP, TEMP and TMPDIR name, or /tmp). Those of this user whose process no longer runs are texts
// as well, listed after the index's. tmzrec reads them as the preserve helper does, in the
// layout of textstore/layout.h (a root block naming a tree of index blocks over the text blocks)
// or in the one an editor of the version before wrote (block 0 a list of text blocks), told
// apart by the root block's magic (textstore/leftover_layout.h): the text as its last finished
// change group left it, and the marks (TextNotWhole, LinesEndInLf, TextUnchanged); block 1
// holds the edited file's full name. A leftover is listed, and got back, only once every block
// its text needs was read and checked; a damaged one is left where it is. Getting one back
// writes its text, read block by block and never held whole, with CR LF line ends (LF alone
// when so marked), then deletes the temporary file. Leftovers that hold no text (given up, or
// never finished loading) or only an unchanged part of their file (not whole and unchanged)
// are deleted when they are seen.
//
// What else a killed editor left: the capture and filter files "si<pid>_XXXXXX" and
// "so<pid>_XXXXXX" of the temporary folder, and the files listed in its note "tmz_<pid>.files"
// (the new copy ".tmz_w<pid>_<n>" of a write, beside the user's file) hold nothing the user
// lacks and are deleted; the old contents "tmz_o<pid>_<n>" that a write in place kept (its
// file named by the attribute user.tamzo.file) may be the only good copy, and are listed and
// given back byte for byte.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include <wctype.h>

#include "recover/read_descriptor.h"
#include "textstore/leftover_layout.h"

namespace {

// An index line is read with at most this many characters, its line end included.
constexpr size_t LongestIndexLine = 599;
// The working directory that completes a relative name is at most this long.
constexpr size_t LongestWorkingDirectory = 500;
// The note "tmz_<pid>.files" of the files an editor made beside the user's files: one slot per
// kind of file, each the file's name and the name of the user's file it stands for, NUL-ended.
constexpr int NoteSlots = 4;
constexpr size_t NoteSlotSize = 4608;
enum NotedKind { ReplacementCopy = 0, CommandCapture = 1, FilterInput = 2 };

const char* self = "tmzrec";

struct Entry {
    std::string source; // the preserved copy, or the temporary file
    std::string edited; // full name of the edited file
    bool temporary;     // source is a killed editor's temporary file
    bool notWhole;      // a temporary file's text was not whole
    bool lf;            // a temporary file's text ends its lines in LF alone
    // The old contents a write in place kept ("tmz_o<pid>_<n>"), whose file is not known: the
    // copy's own name stands for it, and it is written only to a second name.
    bool originUnknown = false;
};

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

// The code point of the well-formed UTF-8 character at s[at] and its length in bytes; length 0
// when no well-formed character starts there (a stray byte, an overlong form, a surrogate).
char32_t decodeCharacter(const std::string& s, size_t at, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char first = byte(at);
    length = 0;
    if (first < 0x80) {
        length = 1;
        return first;
    }
    size_t need = first >= 0xC2 && first <= 0xDF   ? 2
                  : first >= 0xE0 && first <= 0xEF ? 3
                  : first >= 0xF0 && first <= 0xF4 ? 4
                                                   : 0;
    if (need == 0 || at + need > s.size()) return 0;
    char32_t code = first & (0x7F >> need);
    for (size_t i = 1; i < need; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[need] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    length = need;
    return code;
}

// A character a terminal shows as itself: not a control (C0, DEL, C1), not a bidirectional
// override or isolate that would turn the text around it, and printable by the host's C.UTF-8
// tables when they are there.
bool printableCharacter(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) return false;
    if (code < 0x80) return true;
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 == static_cast<locale_t>(0) || iswprint_l(static_cast<wint_t>(code), utf8);
}

// The name with every byte that is not part of a printable UTF-8 character written as \xNN,
// fit to show on a terminal.
std::string shown(const std::string& name) {
    std::string out;
    for (size_t at = 0; at < name.size();) {
        size_t length;
        char32_t code = decodeCharacter(name, at, length);
        if (length > 0 && printableCharacter(code)) {
            out.append(name, at, length);
            at += length;
            continue;
        }
        size_t bad = length > 0 ? length : 1;
        for (size_t i = 0; i < bad; ++i) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x",
                          static_cast<unsigned char>(name[at + i]));
            out += escape;
        }
        at += bad;
    }
    return out;
}

void warn(const std::string& what, const std::string& name) {
    std::fprintf(stderr, "%s: %s: %s\n", self, what.c_str(), shown(name).c_str());
}

// Reads the next index line into line, its line end included. A line longer than the limit is
// read to its end and refused (tooLong), so no piece of it is taken for an entry. False at the
// end of the index.
bool readIndexLine(FILE* index, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c;
    while ((c = std::getc(index)) != EOF) {
        if (line.size() < LongestIndexLine)
            line += static_cast<char>(c);
        else
            tooLong = true;
        if (c == '\n') break;
    }
    return !line.empty();
}

// A name the preserve helper gives a copy: "text" and six letters or digits.
bool isCopyName(const std::string& name) {
    if (name.size() != 10 || name.compare(0, 4, "text") != 0) return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Splits an index line into an entry: the last character (the line end) is dropped and the
// rest split at the first blank. False, with a warning, for a line that names no copy of the
// preserve folder; false quietly for one whose copy is gone.
bool parseEntry(const std::string& line, const std::string& folder, Entry& entry) {
    std::string content = line.substr(0, line.size() - 1);
    size_t blank = content.find(' ');
    if (blank == std::string::npos || !isCopyName(content.substr(0, blank))) {
        warn("skipping an index line that names no preserved copy", content);
        return false;
    }
    entry = Entry{folder + "/" + content.substr(0, blank), content.substr(blank + 1), false, false,
                  false};
    struct stat info;
    if (lstat(entry.source.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        warn("skipping an index line whose copy is not a regular file", content);
        return false;
    }
    return true;
}

// ---- Temporary files of killed editors.

// The process id of a temporary file's name "tmz_<pid>.<number>"; 0 for any other name.
long processOfName(const char* name) {
    if (std::strncmp(name, "tmz_", 4) != 0) return 0;
    const char* p = name + 4;
    long pid = 0;
    int digits = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)) && digits < 8; ++p, ++digits)
        pid = pid * 16 +
              (std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10);
    if (digits == 0 || *p != '.') return 0;
    const char* number = ++p;
    while (std::isxdigit(static_cast<unsigned char>(*p))) ++p;
    return p > number && *p == '\0' && p - number <= 4 ? pid : 0;
}

bool processRuns(long pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class Kept { Text, Empty, Unreadable };

// The room of a walk over a temporary file's text: one, as only one file is read at a time.
leftover::WalkSpace walkSpace;

// Opens a killed editor's temporary file of this user and reads its block 0 and name block;
// -1 when it is no such file or they cannot be read.
int openTemporaryFile(const std::string& path, leftover::Leftover& header, uint64_t& size) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
        !leftover::readLeftover(leftover::readDescriptor, &fd, header)) {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

// Reads a killed editor's temporary file into entry: the edited file's name and its marks.
// With check, the whole text its block 0 names is read and checked too: one the file does not
// hold whole is Unreadable.
Kept readTemporaryFile(const std::string& path, Entry& entry, bool check) {
    static leftover::Leftover header;
    uint64_t size = 0;
    int fd = openTemporaryFile(path, header, size);
    if (fd < 0) return Kept::Unreadable;
    entry = Entry{path, header.name, true, (header.marks & layout::TextNotWhole) != 0,
                  (header.marks & layout::LinesEndInLf) != 0};
    Kept result = header.damaged                   ? Kept::Unreadable
                  : leftover::holdsNothing(header) ? Kept::Empty
                                                   : Kept::Text;
    if (result == Kept::Text && check &&
        leftover::walkText(header, leftover::readDescriptor, &fd, size, walkSpace, nullptr, nullptr,
                           nullptr) != leftover::Walk::Whole)
        result = Kept::Unreadable;
    close(fd);
    return result;
}

// The temporary folders an editor may have used, each once: those that TMP, TEMP and TMPDIR
// name, or /tmp when none of them is set (the editor's own choice among them is the first set).
std::vector<std::string> temporaryFolders() {
    std::vector<std::string> folders;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) folders.push_back(value);
    }
    if (folders.empty()) folders.push_back("/tmp");
    std::vector<std::string> distinct;
    for (const std::string& folder : folders) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        if (std::find(seen.begin(), seen.end(), std::make_pair(info.st_dev, info.st_ino)) !=
            seen.end())
            continue;
        seen.emplace_back(info.st_dev, info.st_ino);
        distinct.push_back(folder);
    }
    return distinct;
}

// The process id of a name "<prefix><hex pid><end>...", or 0.
long processOfName(const char* name, const char* prefix, char end) {
    size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0) return 0;
    char* after = nullptr;
    long pid = std::strtol(name + length, &after, 16);
    return after != name + length && *after == end && pid > 0 ? pid : 0;
}

bool ownRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid();
}

// The one place that says which noted files may hold the only good copy of a text (the old
// contents kept while a file is rewritten in place): those are listed and offered back, never
// removed. The others hold nothing the user lacks.
bool onlyGoodCopy(int kind) {
    return kind != ReplacementCopy && kind != CommandCapture && kind != FilterInput;
}

// A name the editor of that pid gives a noted file of the kind, so that a note never leads to
// the removal of anything else.
bool madeBy(int kind, const std::string& path, long pid) {
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return kind == ReplacementCopy && processOfName(base.c_str(), ".tmz_w", '_') == pid;
}

// The note of a gone editor: its disposable files go; the kept ones become entries; the note goes
// once it lists nothing kept.
void settleNote(const std::string& notePath, long pid, std::vector<Entry>& found) {
    int fd = open(notePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info;
    bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid();
    bool keep = !usable;
    std::vector<char> slot(NoteSlotSize + 1);
    for (int kind = 0; usable && kind < NoteSlots; ++kind) {
        ssize_t got = pread(fd, slot.data(), NoteSlotSize, static_cast<off_t>(kind * NoteSlotSize));
        if (got <= 0 || slot[0] == '\0') continue;
        slot[static_cast<size_t>(got)] = '\0';
        std::string path = slot.data();
        size_t nameEnd = path.size() + 1;
        std::string original =
            nameEnd < static_cast<size_t>(got) ? std::string(slot.data() + nameEnd) : "";
        if (!ownRegularFile(path)) continue;
        if (!onlyGoodCopy(kind) && madeBy(kind, path, pid)) {
            unlink(path.c_str());
            continue;
        }
        keep = true;
        if (onlyGoodCopy(kind) && !original.empty())
            found.push_back(Entry{path, original, false, false, false});
    }
    close(fd);
    if (!keep) unlink(notePath.c_str());
}

// The old contents of a file that an editor killed while it rewrote the file in place kept,
// byte for byte: the file itself may be cut short or mixed, so this may be its only good copy.
// The file it belongs to is in the copy's attribute "user.tamzo.file" where the folder keeps
// attributes.
Entry oldContentsEntry(const std::string& path) {
    Entry entry{path, path, false, false, false};
    char origin[4097];
    ssize_t n = lgetxattr(path.c_str(), "user.tamzo.file", origin, sizeof origin - 1);
    if (n > 0 && origin[0] == '/' && std::memchr(origin, '\0', static_cast<size_t>(n)) == nullptr)
        entry.edited.assign(origin, static_cast<size_t>(n));
    else
        entry.originUnknown = true;
    return entry;
}

// The texts that killed editors of this user left in the temporary folders, in name order.
// What they left that holds nothing the user lacks goes: stray capture ("si<pid>_...") and
// filter ("so<pid>_...") files, and the disposable files their notes list. The text of a
// temporary file is checked whole when it is for wanted (every one when wanted is null).
std::vector<Entry> leftoverTexts(const std::string* wanted) {
    std::vector<Entry> found;
    for (const std::string& folder : temporaryFolders()) {
        DIR* d = opendir(folder.c_str());
        if (!d) continue;
        std::vector<std::string> names, notes, olds;
        while (dirent* e = readdir(d)) {
            long oldPid = processOfName(e->d_name, "tmz_o", '_');
            if (oldPid > 0 && !processRuns(oldPid)) olds.push_back(e->d_name);
            long pid = processOfName(e->d_name);
            if (pid > 0 && !processRuns(pid)) names.push_back(e->d_name);
            long notePid = processOfName(e->d_name, "tmz_", '.');
            if (notePid > 0 && std::strcmp(std::strchr(e->d_name, '.'), ".files") == 0 &&
                !processRuns(notePid))
                notes.push_back(e->d_name);
            long strayPid = processOfName(e->d_name, "si", '_');
            if (strayPid == 0) strayPid = processOfName(e->d_name, "so", '_');
            std::string stray = folder + (folder.back() == '/' ? "" : "/") + e->d_name;
            if (strayPid > 0 && !processRuns(strayPid) && ownRegularFile(stray))
                unlink(stray.c_str());
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        std::sort(notes.begin(), notes.end());
        for (const std::string& name : notes)
            settleNote(folder + (folder.back() == '/' ? "" : "/") + name,
                       processOfName(name.c_str(), "tmz_", '.'), found);
        for (const std::string& name : names) {
            std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            Entry entry;
            Kept kept = readTemporaryFile(path, entry, !wanted);
            if (kept == Kept::Text && wanted && entry.edited == *wanted)
                kept = readTemporaryFile(path, entry, true);
            switch (kept) {
            case Kept::Text:
                found.push_back(entry);
                break;
            case Kept::Empty:
                unlink(path.c_str());
                break;
            case Kept::Unreadable:
                break;
            }
        }
        std::sort(olds.begin(), olds.end());
        for (const std::string& name : olds) {
            std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            if (ownRegularFile(path)) found.push_back(oldContentsEntry(path));
        }
    }
    return found;
}

// ---- Copying a text back.

int report(const std::string& prefix, int error) {
    std::fprintf(stderr, "%s: %s\n", shown(prefix).c_str(), std::strerror(error));
    return 2;
}

bool writeAll(int fd, const char* data, size_t length, int& error) {
    while (length > 0) {
        ssize_t put = write(fd, data, length);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : ENOSPC;
            return false;
        }
        data += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

// The text of a temporary file going to the output, with its line ends made CR LF unless the
// text is marked as ending its lines in LF alone.
struct TextCopy {
    int output;
    bool crLf;
    int error;
    size_t used;
    char buffer[65536];
};

bool takeText(void* state, const char* bytes, size_t n) {
    TextCopy& copy = *static_cast<TextCopy*>(state);
    for (size_t i = 0; i < n; ++i) {
        if (copy.used + 2 > sizeof copy.buffer) {
            if (!writeAll(copy.output, copy.buffer, copy.used, copy.error)) return false;
            copy.used = 0;
        }
        if (bytes[i] == '\n' && copy.crLf) copy.buffer[copy.used++] = '\r';
        copy.buffer[copy.used++] = bytes[i];
    }
    return true;
}

// Writes a temporary file's text to output, read and checked again as it goes: 0, or the error
// that stopped it, with sourceFailed set when the temporary file is to blame (it can no longer
// be read, or no longer holds its text whole).
int copyTemporaryText(const Entry& entry, int output, bool& sourceFailed) {
    static leftover::Leftover header;
    static TextCopy copy;
    uint64_t size = 0;
    errno = 0;
    int fd = openTemporaryFile(entry.source, header, size);
    sourceFailed = true;
    if (fd < 0) return errno != 0 ? errno : EIO;
    copy.output = output;
    copy.crLf = !entry.lf;
    copy.error = 0;
    copy.used = 0;
    leftover::Walk walked = leftover::walkText(header, leftover::readDescriptor, &fd, size,
                                               walkSpace, takeText, &copy, nullptr);
    int readError = walked == leftover::Walk::ReadFailed ? errno : EIO;
    close(fd);
    sourceFailed = walked != leftover::Walk::Whole && walked != leftover::Walk::Refused;
    if (sourceFailed) return readError;
    if (walked == leftover::Walk::Refused) return copy.error;
    int error = 0;
    writeAll(output, copy.buffer, copy.used, error);
    return error;
}

// Writes the text back to outputName: a preserved copy byte for byte (it already holds the text
// as the editor writes a file), a temporary file's text with each line feed as CR LF, as the
// preserve helper writes it (line feed alone when the text is marked so). The source is deleted
// only after the whole copy is written, synced and closed.
int copyBack(const Entry& entry, const char* outputName) {
    int input = -1;
    if (!entry.temporary) {
        input = open(entry.source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        struct stat info;
        if (input < 0) return report(entry.source, errno);
        if (fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(input);
            return report(entry.source, EINVAL);
        }
    }
    int output = open(outputName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0) {
        int error = errno;
        if (input >= 0) close(input);
        return report(entry.edited, error);
    }
    int error = 0;
    std::string failed = outputName;
    if (entry.temporary) {
        bool sourceFailed = false;
        error = copyTemporaryText(entry, output, sourceFailed);
        if (sourceFailed) failed = entry.source;
    } else {
        char buffer[65536];
        while (error == 0) {
            ssize_t got = read(input, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                failed = entry.source;
                break;
            }
            if (got == 0) break;
            writeAll(output, buffer, static_cast<size_t>(got), error);
        }
        close(input);
    }
    // Devices and pipes cannot be synced; for them the write itself is the end of the road.
    if (error == 0 && fsync(output) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        error = errno;
    if (close(output) != 0 && error == 0) error = errno;
    if (error != 0) {
        std::fprintf(stderr, "%s: %s; the text is kept in %s\n", shown(failed).c_str(),
                     std::strerror(error), shown(entry.source).c_str());
        return 2;
    }
    if (unlink(entry.source.c_str()) != 0) report(entry.source, errno);
    return 0;
}

#ifndef TAMZO_VERSION
#define TAMZO_VERSION "unknown"
#endif

void printUsage(const char* self) {
    std::printf("usage: %s [preserved_file [recovery_file]]\n"
                "  (no argument)    list the files whose text can be got back\n"
                "  file             write the text of file back to file\n"
                "  file other       write the text of file to other, leaving file alone\n"
                "  --help           show this usage and exit\n"
                "  --version        show the version and exit\n"
                "The texts are those the editor preserved when it was killed; see tmzrec(1).\n",
                self);
}

} // namespace

int main(int argc, char** argv) {
    // Messages and the usage name the program as it was called, not the folder it came from.
    if (argc > 0 && argv[0] && *argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        self = slash && slash[1] ? slash + 1 : argv[0];
    }
    // A file really named "--help" is still reached by its full name.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage(self);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tmzrec %s, the recovery utility of Tamzo\n", TAMZO_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (argc > 3) {
        std::fprintf(stderr, "usage: %s [preserved_file [recovery_file]]\n", self);
        return 1;
    }

    std::string wanted;
    if (argc >= 2) {
        if (argv[1][0] == '/') {
            wanted = argv[1];
        } else {
            char directory[LongestWorkingDirectory + 1];
            if (!getcwd(directory, sizeof directory)) return report(self, errno);
            wanted = directory;
            if (wanted.back() != '/') wanted += '/';
            wanted += argv[1];
        }
    }

    std::string folder = preserveFolder();
    FILE* index = std::fopen((folder + "/Index").c_str(), "r");
    Entry entry;
    bool found = false;
    if (index) {
        std::string line;
        bool tooLong;
        while (!found && readIndexLine(index, line, tooLong)) {
            if (tooLong) {
                warn("skipping an index line that is too long", line.substr(0, 60));
                continue;
            }
            if (!parseEntry(line, folder, entry)) continue;
            if (argc < 2)
                std::printf("%s\n", shown(entry.edited).c_str());
            else
                found = entry.edited == wanted;
        }
        std::fclose(index);
    }
    if (!found) {
        for (const Entry& leftover : leftoverTexts(argc < 2 ? nullptr : &wanted)) {
            if (argc < 2) {
                std::printf("%s\n", shown(leftover.edited).c_str());
            } else if (leftover.edited == wanted) {
                entry = leftover;
                found = true;
                break;
            }
        }
    }
    if (argc < 2) return std::fflush(stdout) == 0 ? 0 : 2;
    if (!found) {
        std::fprintf(stderr, "%s: no recovered file has that exact name\n", shown(wanted).c_str());
        return 0;
    }
    if (entry.notWhole && argc < 3) {
        // Only part of the file was ever in the editor: over the file it would lose the rest.
        std::fprintf(stderr, "%s: the text is not whole; give a second name to write it to\n",
                     shown(wanted).c_str());
        return 2;
    }
    if (entry.originUnknown && argc < 3) {
        std::fprintf(stderr,
                     "%s: the old contents of a file written in place, which file is not known; "
                     "give a second name to write them to\n",
                     shown(wanted).c_str());
        return 2;
    }
    const char* output = argc == 3 ? argv[2] : argv[1];
    struct stat source, target;
    if (stat(entry.source.c_str(), &source) == 0 && stat(output, &target) == 0 &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
        std::fprintf(stderr, "%s: that is the kept copy itself; give another name\n",
                     shown(output).c_str());
        return 2;
    }
    return copyBack(entry, output);
}
