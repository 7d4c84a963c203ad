// Fixture pieces the end-to-end tests share: a temporary folder, the table of configurations
// and output paths, the line ends text files have on disk, and the editor started in visual
// mode on one text file for every setup.
#pragma once

#include "pty_session.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace e2e {

// A fresh folder under /tmp, removed with everything in it when the fixture ends. Sessions
// start before their files exist, so a test makes the folder first and starts the editor in it.
struct TempFolder {
    // The folder is named /tmp/<prefix>-XXXXXX.
    explicit TempFolder(const std::string& prefix = "tamzo-e2e");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path; // "" when the folder could not be made
};

// A small real tmpfs mounted on a fresh folder, for the editor's temporary folder (TMPDIR):
// a test fills it to see a change refused for want of room. Mounting needs root; where it
// cannot be done, why says so and the test skips.
struct SmallTempFolder {
    explicit SmallTempFolder(const char* size = "1m");
    ~SmallTempFolder();
    SmallTempFolder(const SmallTempFolder&) = delete;
    SmallTempFolder& operator=(const SmallTempFolder&) = delete;
    // Writes a file that takes all the room that is left.
    void fill();

    TempFolder mountPoint{"tamzo-tmpfs"};
    std::string path; // "" when not mounted
    std::string why;  // why not
};

// One configuration and one output path.
struct Setup {
    const char* name; // the gtest parameter name
    const char* term;
    bool reduced;
};

// Both configurations on both output paths: the console (xterm) and the capabilities (ansi).
inline constexpr Setup allSetups[] = {
    {"console_full", "xterm", false},
    {"capabilities_full", "ansi", false},
    {"console_reduced", "xterm", true},
    {"capabilities_reduced", "ansi", true},
};

// The test name of a (setup, case) parameter: the setup's name, "_", the case's name.
struct SetupAndCaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    }
};

// Options for the editor on one file in the folder, in the setup's configuration and on its
// output path.
SessionOptions optionsFor(const Setup& setup, const std::string& folder, const std::string& file);

// Starts the editor and waits until it shows the name of the file it loaded and the screen is
// quiet (null, with the test failed, when the name never shows).
std::unique_ptr<Session> startEditor(const SessionOptions& options, const std::string& file);
// Types the keys and waits until the screen is quiet.
void typeAndSettle(Session& session, const std::string& keys);

// The text with CR LF line ends: a text loaded from such a file is written back with them.
std::string withCrLf(const std::string& lines);

// A test on every setup: the editor in visual mode on text.txt in a temporary folder.
class VisualFixture : public ::testing::TestWithParam<Setup> {
  protected:
    explicit VisualFixture(const std::string& folderPrefix) : folder(folderPrefix) {}
    // Starts the editor in visual mode on text.txt holding the lines.
    void start(const std::string& lines, std::map<std::string, std::string> environment = {});
    // Types the keys and waits until the screen is quiet.
    void type(const std::string& keys);
    // Writes and quits with the keys; returns the file as the editor left it.
    std::string quitWith(const std::string& keys);
    // Writes and quits with ZZ.
    std::string quit() { return quitWith("ZZ"); }

    TempFolder folder;
    std::unique_ptr<Session> session;
};

} // namespace e2e
