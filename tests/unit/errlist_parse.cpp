// parse_error_line on the message formats of compilers: which lines are errors, the file name
// and line number found, and where the message text starts. The named files must exist, so the
// tests run in a scratch folder holding foo.c, bar.h and err.c.
#include "ex/shell_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ErrorLines : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamzo_errlist_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        for (const char* name : {"foo.c", "bar.h", "err.c", "Error", "error"}) {
            std::FILE* f = std::fopen(name, "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
        ASSERT_EQ(mkdir("src", 0700), 0);
        ASSERT_EQ(mkdir("build", 0700), 0);
        std::FILE* f = std::fopen("src/foo.c", "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        shellcmds::resetForTests();
    }
    void TearDown() override {
        for (const char* name : {"foo.c", "bar.h", "err.c", "Error", "error", "src/foo.c"})
            unlink(name);
        rmdir("src");
        rmdir("build");
        ASSERT_EQ(chdir("/"), 0);
        rmdir(folder.c_str());
    }
    std::string folder;
};

TEST_F(ErrorLines, CompilerFormats) {
    const struct {
        const char* line;
        const char* name; // null: not an error line
        long number;
        const char* message; // the text from the start of the message
    } cases[] = {
        {"foo.c(12) : error C2065: 'x' : undeclared identifier", "foo.c", 12,
         "'x' : undeclared identifier"},
        {"foo.c 7: missing semicolon", "foo.c", 7, "missing semicolon"},
        {"foo.c:9:3: warning: unused variable", "foo.c", 9, "warning: unused variable"},
        {"foo.c(10) : fatal error C1004: unexpected end", "foo.c", 10, "unexpected end"},
        {"bar.h(3) : warning C4101: 'y' : unreferenced", "bar.h", 3, "'y' : unreferenced"},
        {"\"err.c\", line 41: syntax error", "err.c", 41, "syntax error"},
        {"  err.c 5 Error 99: bad thing", "err.c", 5, "bad thing"},
        // Names in folders, as compilers of this host write them.
        {"src/foo.c:12: error: expected ';'", "src/foo.c", 12, "error: expected ';'"},
        {"src/foo.c:12:5: warning: unused", "src/foo.c", 12, "warning: unused"},
        {"./src/foo.c:7: note", "./src/foo.c", 7, "note"},
        {"In src/../foo.c:2: x", nullptr, 0, nullptr}, // the first word names no file
        // Nothing after the number: the message is the whole line.
        {"foo.c 8", "foo.c", 8, "foo.c 8"},
        {"foo.c(4) : error C1:", "foo.c", 4, "foo.c(4) : error C1:"},
        // Not error lines.
        {"Error 3", nullptr, 0, nullptr},
        {"error 3: in foo.c", nullptr, 0, nullptr},
        {"missing.c(4) : error C1: no such file", nullptr, 0, nullptr},
        {"foo.c: no line number here", nullptr, 0, nullptr},
        {"foo.c(0) : error: line zero", nullptr, 0, nullptr},
        {"foo.c line12: letter before the number", nullptr, 0, nullptr},
        {"foo.c/inner 3: a folder", nullptr, 0, nullptr},
        {"build 3: a folder", nullptr, 0, nullptr},
        {"src/ 3: a folder", nullptr, 0, nullptr},
        {"src/bar.h:3: not there", nullptr, 0, nullptr},
        {"", nullptr, 0, nullptr},
        {"::: ---", nullptr, 0, nullptr},
    };
    // A name from the root of the file system.
    std::string absolute = folder + "/src/foo.c:4:1: error: absolute";
    const char* message = parse_error_line(absolute.c_str());
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "error: absolute");
    EXPECT_EQ(shellcmds::state.errorName.data(), folder + "/src/foo.c");
    EXPECT_EQ(shellcmds::state.errorLine, 4);
    for (const auto& c : cases) {
        const char* message = parse_error_line(c.line);
        if (!c.name) {
            EXPECT_EQ(message, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(message, nullptr) << c.line;
        EXPECT_STREQ(message, c.message) << c.line;
        EXPECT_STREQ(shellcmds::state.errorName.data(), c.name) << c.line;
        EXPECT_EQ(shellcmds::state.errorLine, c.number) << c.line;
    }
}

// A run of name characters longer than the 256-byte name buffer is never an error line, and
// the scan stays inside its buffers.
TEST_F(ErrorLines, OverlongNameIsRefused) {
    std::string line(400, 'a');
    line += ".c 5: long";
    EXPECT_EQ(parse_error_line(line.c_str()), nullptr);
    std::string name(255, 'b');
    EXPECT_EQ(parse_error_line((name + " 5: x").c_str()), nullptr); // no such file
}

// "file:line:column:" as this host's compilers write it gives the column; any other form none.
TEST_F(ErrorLines, ColumnAfterTheLineNumber) {
    const struct {
        const char* line;
        long column;
    } cases[] = {
        {"foo.c:9:3: warning: unused variable", 3},
        {"src/foo.c:12:17: error: expected ';'", 17},
        {"foo.c:9: error: no column", 0},
        {"foo.c:9:3x: not a column", 0},
        {"foo.c:9:3", 0},
        {"foo.c(12,5) : error C2065: other form", 0},
        {"foo.c 7: 5: a later number", 0},
    };
    for (const auto& c : cases) {
        ASSERT_NE(parse_error_line(c.line), nullptr) << c.line;
        EXPECT_EQ(shellcmds::state.errorColumn, c.column) << c.line;
    }
    ASSERT_EQ(parse_error_line("Error 3:4: not an error line"), nullptr);
    EXPECT_EQ(shellcmds::state.errorColumn, 0);
}

// The column is counted as gcc counts it by default: display columns from 1, tabs of 8.
TEST(ErrorColumn, DisplayColumnsWithTabsOfEight) {
    const struct {
        const char* line;
        long column;
        int offset;
    } cases[] = {
        {"abc", 1, 0},
        {"abc", 3, 2},
        {"abc", 9, 2},          // beyond the line: its last character
        {"", 4, 0},             // an empty line
        {"\tx", 9, 1},          // a tab from column 1 reaches column 9
        {"a\tb", 9, 2},         // and from column 2 too
        {"12345678\tx", 17, 9}, // a tab at column 9 reaches 17
        {"\xc3\xa9x", 2, 2},    // a two-byte character takes one column
        {"\xe4\xb8\xad"
         "x",
         3, 3}, // a wide one takes two
        {"\xff"
         "x",
         2, 1}, // a byte that starts no character takes one
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_column_offset(c.line, c.column), c.offset) << c.line << " " << c.column;
}

TEST(MakeCommand, IsProgramAndArgument) {
    char out[64];
    ASSERT_TRUE(build_make_command("make", "", out, sizeof out));
    EXPECT_STREQ(out, "make ");
    ASSERT_TRUE(build_make_command("cc -c", "'x.c'", out, sizeof out));
    EXPECT_STREQ(out, "cc -c 'x.c'");
    char small[8];
    EXPECT_FALSE(build_make_command("make", "all", small, sizeof small));
    EXPECT_STREQ(small, "");
}

} // namespace
