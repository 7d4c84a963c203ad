// The real editor on a pseudo-terminal, its screen read back through libvterm.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// Named keys as this host's terminal (xterm-like) sends them.
namespace key {
inline constexpr const char* Up = "\x1b[A";
inline constexpr const char* Down = "\x1b[B";
inline constexpr const char* Right = "\x1b[C";
inline constexpr const char* Left = "\x1b[D";
inline constexpr const char* Home = "\x1b[H";
inline constexpr const char* End = "\x1b[F";
inline constexpr const char* PageUp = "\x1b[5~";
inline constexpr const char* PageDown = "\x1b[6~";
inline constexpr const char* Insert = "\x1b[2~";
inline constexpr const char* Delete = "\x1b[3~";
inline constexpr const char* F1 = "\x1bOP";
inline constexpr const char* Escape = "\x1b";
inline constexpr const char* Return = "\r";
} // namespace key

struct SessionOptions {
    int rows = 25;
    int columns = 80;
    std::optional<std::string> term = std::string("xterm"); // nullopt: TERM unset
    std::map<std::string, std::string> environment;         // added to a small clean one
    std::string folder;                                     // "" = a fresh temporary folder
    std::vector<std::string> arguments;                     // after the program name
    bool reduced = false;                                   // run TAMZO_REDUCED_BIN
    std::string program;                                    // overrides the binary
    std::string inputFile; // when set, standard input is this file instead of the terminal
};

struct ExitStatus {
    bool exited = false; // false: still running after the wait, or killed by a signal
    int code = -1;       // exit status when exited
    int signal = 0;      // the signal that ended it, if any
};

struct CellInfo {
    std::string text; // UTF-8 of the cell ("" for an empty cell)
    int foreground;   // palette index 0-15, -1 for the default colour
    int background;
    bool bold;
    bool underline;
    bool italic;
    bool blink;
    bool reverse;
};

class Session {
  public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends the keys as a person types them: one key per write, a short pause between keys,
    // a longer one after a lone Escape so that it is not taken as the start of a sequence.
    void type(std::string_view keys);
    // Sends bytes in one write, as a paste or a terminal's own sequence would arrive.
    void sendRaw(std::string_view bytes);

    // Reads output until nothing has arrived for quietMs, or maxMs have passed; false then.
    bool settle(int quietMs = 150, int maxMs = 5000);
    // Reads output until the screen contains the text, or maxMs have passed.
    bool waitForText(std::string_view text, int maxMs = 5000);

    std::string row(int r) const;   // the row's text, trailing blanks removed
    std::string screenText() const; // all rows, joined by newlines
    CellInfo cell(int r, int c) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool alternateScreen() const { return altScreen_; }
    int cursorShape() const {
        return cursorShape_;
    } // libvterm's VTERM_PROP_CURSORSHAPE; 0 never set
    int bells() const { return bells_; }
    const std::string& output() const { return output_; } // every byte the editor wrote
    size_t outputSize() const { return output_.size(); }

    void resize(int rows, int columns);
    void kill(int signal);
    // Closes the terminal's master side, as a terminal window that goes away does: the editor's
    // terminal hangs up. Nothing is read from it afterwards.
    void hangUp();
    // Waits for the editor to end, reading its output meanwhile.
    ExitStatus waitExit(int maxMs = 5000);
    // The terminal's modes as the editor left them (valid after waitExit).
    struct termios terminalModes() const;
    // The modes the terminal had before the editor started.
    const struct termios& initialModes() const { return initial_; }
    // True when the modes after exit are the initial ones in every way that matters.
    bool modesRestored() const;

    const std::string& folder() const { return folder_; }
    pid_t pid() const { return pid_; }

  private:
    bool readOnce(int waitMs);
    // Writes the bytes to the terminal within maxMs, reading the editor's output meanwhile when
    // asked; false when they could not all go.
    bool writeBounded(std::string_view bytes, int maxMs, bool readMeanwhile);
    void closeDown();

    SessionOptions options_;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    ExitStatus status_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string folder_;
    bool ownFolder_ = false;
    std::string output_;
    struct termios initial_ {};
    bool altScreen_ = false;
    int cursorShape_ = 0;
    int bells_ = 0;
    const char* step_ = "read"; // what the harness does, for the watchdog

    friend struct SessionCallbacks;
};

// Path of the editor under test (TAMZO_BIN or TAMZO_REDUCED_BIN).
std::string editorPath(bool reduced);
// Writes a file in the folder.
void writeFile(const std::string& path, std::string_view contents);
std::string readFile(const std::string& path);

} // namespace e2e
