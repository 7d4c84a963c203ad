// complete_ex_line: which word of a ":" line completes, to what, and with which choices, for
// command names, option names and file names in a scratch folder.
#include "ex/completion.h"
#include "options/options.h"
#include "position_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Completion : public ::testing::Test {
  protected:
    void SetUp() override {
        options::resetOptions();
        char pattern[] = "/tmp/tamzo_complete_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        for (const char* name : {"notes.txt", "notebook", "my notes.txt", "50%.txt", ".hidden",
                                 "src/main.c", "src/mailer.c", "only/one.c"})
            make(name);
    }
    void TearDown() override {
        ASSERT_EQ(chdir("/"), 0);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    void make(const std::string& name) {
        size_t slash = name.find('/');
        if (slash != std::string::npos) mkdir(name.substr(0, slash).c_str(), 0700);
        std::FILE* f = std::fopen(name.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // The line as it reads after the completion, or "-" when nothing completes.
    std::string after(const std::string& line) {
        result = {};
        if (!complete_ex_line(line.c_str(), static_cast<int>(line.size()), result)) return "-";
        return line.substr(0, static_cast<size_t>(result.wordStart)) + result.replacement;
    }
    std::string folder;
    cmdline::Completion result;
};

TEST_F(Completion, CommandNamesInTheCommandPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"vis", "visual"},
        {"sub", "substitute"},
        {"3,5sub", "3,5substitute"},
        {":%yan", ":%yank"},
        {"/x/,/y/de", "/x/,/y/delete"},
        {"'a,'bco", "'a,'bco"}, // copy and color: the beginning they share
        {"una", "unabbreviate"},
        {"he", "help"},
        {"zz", "-"},
        {"", "-"},
        {"3,5", "-"},
        {"!", "-"},
    };
    for (auto [line, expected] : cases) EXPECT_EQ(after(line), expected) << line;
    after("s");
    const std::vector<std::string> names = {"set",  "shell",      "source",
                                            "stop", "substitute", "suspend"};
    EXPECT_EQ(result.choices, names);
}

TEST_F(Completion, OptionNamesAfterSetInTheFormsSetTakes) {
    const std::pair<const char*, const char*> cases[] = {
        {"set tabs", "set tabstop="},        // a number takes its "="
        {"set autoi", "set autoindent"},     // a boolean stands alone
        {"set noautoi", "set noautoindent"}, // and after "no"
        {"set ai wraps", "set ai wrapscan"}, // the last word of several
        {"se keywordp", "se keywordprg="},
        {"set ts=", "-"}, // a value does not complete
        {"set xyz", "-"},
        {"set term", "-"}, // term cannot be set
    };
    for (auto [line, expected] : cases) EXPECT_EQ(after(line), expected) << line;
    after("set auto");
    const std::vector<std::string> names = {"autoindent", "autoprint", "autotab", "autowrite"};
    EXPECT_EQ(result.choices, names);
    // Only booleans have a "no" form: wrapmargin, a number, has none.
    EXPECT_EQ(after("set nowrap"), "set nowrapscan");
    EXPECT_EQ(after("set nowr"), "set nowr");
    const std::vector<std::string> negated = {"nowrapscan", "nowriteany"};
    EXPECT_EQ(result.choices, negated);
}

TEST_F(Completion, FileNamesAfterCommandsThatTakeThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"e notes.", "e notes.txt"},
        {"e note", "e note"},             // notes.txt and notebook: what they share
        {"e my", "e my\\ notes.txt"},     // a blank takes its backslash
        {"e my\\ n", "e my\\ notes.txt"}, // and the typed one counts
        {"r 50", "r 50\\%.txt"},          // "%" would be the current name
        {"e src/mai", "e src/mai"},
        {"e src/mail", "e src/mailer.c"},
        {"e on", "e only/"},    // the one folder: the word goes into it
        {"e .hi", "e .hidden"}, // hidden names only for a typed "."
        {"e hid", "-"},
        {"w >>not", "w >>note"},
        {"w>>notes", "w>>notes.txt"},
        {"next notes.txt noteb", "next notes.txt notebook"},
        {"!cat my", "!cat my\\ notes.txt"}, // in a shell command, for the shell
        {"r !cat 50", "r !cat 50\\%.txt"},
        {"e %", "-"}, // expanded, not completed
        {"e nothing", "-"},
        {"d no", "-"}, // delete takes no file names
        {"tag no", "-"},
        {"enotes", "-"}, // a name needs its blank
    };
    for (auto [line, expected] : cases) EXPECT_EQ(after(line), expected) << line;
    after("e ");
    const std::vector<std::string> all = {"50%.txt",   "my notes.txt", "notebook",
                                          "notes.txt", "only/",        "src/"};
    EXPECT_EQ(result.choices, all);
    after("e src/ma");
    const std::vector<std::string> inFolder = {"mailer.c", "main.c"};
    EXPECT_EQ(result.choices, inFolder);
}

// A shell takes "'", "$" and the like for its own: they get a backslash there, and "#", which
// ends a shell line, keeps one through the expansion of "#".
TEST_F(Completion, ShellCommandsGetNamesTheShellReadsBack) {
    make("it's $x #1");
    EXPECT_EQ(after("!cat it"), "!cat it\\'s\\ \\$x\\ \\\\#1");
    EXPECT_EQ(after("e it"), "e it's\\ $x\\ \\#1");
}

} // namespace
