// tmzrec [preserved_file [recovery_file]]: gets back a text that the preserve helper kept after
// the editor was killed. Without arguments it lists the names of the texts it can give back;
// with a name it copies the first matching text back to that name, or to the second argument.
//
// The index "$HOME/.tamzo-preserve/Index" holds one line per preserved text: the preserved
// file's name (relative to the preserve folder unless it begins with "/"; no blanks), a blank,
// and the full name of the edited file. tmzrec only reads it; an entry whose preserved file is
// gone is skipped, so getting a text back (which deletes its preserved file) retires the entry.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An index line is read with at most this many characters, its line end included.
constexpr size_t LongestIndexLine = 599;
// The working directory that completes a relative name is at most this long.
constexpr size_t LongestWorkingDirectory = 500;

struct Entry {
    std::string preserved; // path of the preserved copy
    std::string edited;    // full name of the edited file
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

// Splits an index line into an entry: the last character (the line end) is dropped and the
// rest split at the first blank. False for a line without a blank.
bool parseEntry(const std::string& line, const std::string& folder, Entry& entry) {
    std::string content = line.substr(0, line.size() - 1);
    size_t blank = content.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    std::string name = content.substr(0, blank);
    entry.preserved = name[0] == '/' ? name : folder + "/" + name;
    entry.edited = content.substr(blank + 1);
    return true;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

int report(const std::string& prefix, int error) {
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), std::strerror(error));
    return 2;
}

// Copies the preserved file byte for byte: it already holds the text as the editor writes its
// file, in the text's own line ends (CR LF or LF), so nothing is translated.
// The preserved file is deleted only after the whole copy is written, flushed and closed.
int copyBack(const Entry& entry, const char* outputName) {
    int input = open(entry.preserved.c_str(), O_RDONLY);
    if (input < 0) return report(entry.preserved, errno);
    int output = open(outputName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0) {
        int error = errno;
        close(input);
        return report(entry.edited, error);
    }
    char buffer[65536];
    int error = 0;
    std::string failed = outputName;
    while (error == 0) {
        ssize_t got = read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            failed = entry.preserved;
            break;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(output, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = put < 0 ? errno : ENOSPC;
                break;
            }
            done += put;
        }
    }
    // Devices and pipes cannot be synced; for them the write itself is the end of the road.
    if (error == 0 && fsync(output) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        error = errno;
    if (close(output) != 0 && error == 0) error = errno;
    close(input);
    if (error != 0) {
        std::fprintf(stderr, "%s: %s; the preserved text is kept in %s\n", failed.c_str(),
                     std::strerror(error), entry.preserved.c_str());
        return 2;
    }
    if (unlink(entry.preserved.c_str()) != 0) report(entry.preserved, errno);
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
    const char* self = argc > 0 ? argv[0] : "tmzrec";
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
            if (tooLong || !parseEntry(line, folder, entry) || !exists(entry.preserved)) continue;
            if (argc < 2)
                std::printf("%s\n", entry.edited.c_str());
            else
                found = entry.edited == wanted;
        }
        std::fclose(index);
    }
    if (argc < 2) return std::fflush(stdout) == 0 ? 0 : 2;
    if (!found) {
        std::fprintf(stderr, "%s: no recovered file has that exact name\n", wanted.c_str());
        return 0;
    }
    return copyBack(entry, argc == 3 ? argv[2] : argv[1]);
}
