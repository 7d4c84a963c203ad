// Loading and writing files: every conversion and message, the safe whole-file write, the
// limits of the store, and bad input that must lose nothing.
#include "textstore_support.h"

#include "host/files.h"

#include <filesystem>
#include <sys/mount.h>
#include <sys/wait.h>

using namespace support;
using textstore::blocks;
using textstore::files;
using textstore::lines;

namespace {

TEST_F(Files, LoadingConvertsAndReports) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        std::string messages; // %s stands for the file's name
        uint16_t flags;
        uint8_t textmode; // as loading leaves it
    } cases[] = {
        {"empty file", "", "\n", "\"%s\"  0 lines, 0 chars\n", EmptyText, 0},
        {"CR LF", "a\r\nbb\r\nccc\r\n", "a\nbb\nccc\n", "\"%s\"  3 lines, 12 chars\n", 0, 1},
        {"LF", "a\nbb\n", "a\nbb\n", "\"%s\"  2 lines, 5 chars\n", 0, 0},
        {"lone CR stays", "a\rb\r\n", "a\rb\n", "\"%s\"  1 line, 5 chars\n", 0, 1},
        {"mixed keeps every byte", "a\r\nb\n", "a\r\nb\n", "\"%s\"  2 lines, 5 chars\n", 0, 0},
        {"mixed, LF first", "a\nb\r\n", "a\nb\r\n", "\"%s\"  2 lines, 5 chars\n", 0, 0},
        {"missing last line end", "one\ntwo", "one\ntwo\n", "\"%s\"  2 lines, 7 chars\n",
         NoLastLineEnd, 0},
        {"missing last line end, CR LF", "one\r\ntwo", "one\ntwo\n", "\"%s\"  2 lines, 8 chars\n",
         NoLastLineEnd, 1},
        {"NULs", std::string("a\0b\n", 4),
         "a\x80"
         "b\n",
         "\"%s\" [CHANGED ON LOADING] 1 line, 4 chars\nThis file contained NULs.  They've been "
         "changed to \\x80 chars\n",
         HadNuls, 0},
        {"Ctrl-Z last ends a CR LF file", "kept\r\n\x1a", "kept\n", "\"%s\"  1 line, 6 chars\n", 0,
         1},
        {"Ctrl-Z in the middle is text", "kept\r\n\x1amore\r\n", "kept\n\x1amore\n",
         "\"%s\"  2 lines, 13 chars\n", 0, 1},
        // The text a:Ctrl-Z:b written with CR LF line ends (found by fuzzing the loader).
        {"a line of one Ctrl-Z", "a\r\n\x1a\r\nb\r\n", "a\n\x1a\nb\n",
         "\"%s\"  3 lines, 9 chars\n", 0, 1},
        {"Ctrl-Z first, then CR LF", "\x1a\r\n", "\x1a\n", "\"%s\"  1 line, 3 chars\n", 0, 1},
        {"two Ctrl-Z last: one is text", "a\r\n\x1a\x1a", "a\n\x1a\n", "\"%s\"  2 lines, 4 chars\n",
         NoLastLineEnd, 1},
        {"Ctrl-Z last of an LF file is text", "a\n\x1a", "a\n\x1a\n", "\"%s\"  2 lines, 3 chars\n",
         NoLastLineEnd, 0},
        {"bytes above 127 stay", "\xe9\xff\n", "\xe9\xff\n", "\"%s\"  1 line, 3 chars\n", 0, 0},
        // The CR of the longest line falls at the end of a piece read, its LF after it.
        {"longest line with CR LF", std::string(2046, 'x') + "\r\nb\r\n",
         std::string(2046, 'x') + "\nb\n", "\"%s\"  2 lines, 2051 chars\n", 0, 1},
        // The same CR LF ends the first piece of a file that showed a bare LF earlier in it.
        {"CR LF across a piece of an LF file", "x\n" + std::string(2044, 'a') + "\r\n",
         "x\n" + std::string(2044, 'a') + "\r\n", "\"%s\"  2 lines, 2048 chars\n", 0, 0},
    };
    files.startupKnown = true; // start-up left textmode off
    files.startupTextmode = 0;
    for (const Case& c : cases) {
        options::state.textmode = 1; // what the text before had: loading decides anew
        std::string name = path("load.txt");
        std::string shown = load(c.bytes, "load.txt");
        std::string expected = c.messages;
        expected.replace(expected.find("%s"), 2, name);
        EXPECT_EQ(shown, expected) << c.what;
        EXPECT_EQ(textOf(), c.text) << c.what;
        EXPECT_EQ(blocks.textFlags & (AddedNewlines | HadNuls | HadBackspaces | NoFile | ReadOnly |
                                      NoLastLineEnd | EmptyText),
                  c.flags)
            << c.what;
        EXPECT_EQ(options::state.textmode, c.textmode) << c.what;
        EXPECT_EQ(cursor, makePosition(1, 0));
        checkStoreInvariants();
        messagesOf([] { abandonText(true); });
    }
}

TEST_F(Files, LineEndsThatTurnOutMixedFarIntoTheFileKeepEveryByte) {
    // Thousands of CR LF lines, then one LF: everything read as CR LF so far is read again with
    // its CRs.
    std::string crLf;
    for (int i = 0; i < 3000; i++) crLf += "line " + std::to_string(i) + "\r\n";
    std::string bytes = crLf + "bare\nend\r\n";
    std::string shown = load(bytes);
    EXPECT_EQ(textOf(), bytes);
    EXPECT_EQ(options::state.textmode, 0);
    EXPECT_EQ(shown, "\"" + path("file.txt") + "\"  3002 lines, " + std::to_string(bytes.size()) +
                         " chars\n");
    checkStoreInvariants();
    EXPECT_EQ(write(nullptr), "Wrote \"" + path("file.txt") + "\"  3002 lines, " +
                                  std::to_string(bytes.size()) + " characters\n");
    EXPECT_EQ(readFile(path("file.txt")), bytes);
}

TEST_F(Files, ATextHoldingACtrlZReadsBackAsWrittenWithCrLf) {
    // A Ctrl-Z far into a CR LF file is text like any other byte: no second reading.
    std::string crLf;
    for (int i = 0; i < 3000; i++) crLf += "line " + std::to_string(i) + "\r\n";
    load(crLf + "z\x1a\r\nend\r\n");
    EXPECT_EQ(options::state.textmode, 1);
    EXPECT_STREQ(fetchLine(3001), "z\x1a");
    messagesOf([] { abandonText(true); });
    const struct {
        const char* what;
        std::string text; // loaded from an LF file, then written with CR LF line ends
        std::string disk;
    } cases[] = {
        {"a line of one Ctrl-Z", "a\n\x1a\nb\n", "a\r\n\x1a\r\nb\r\n"},
        {"Ctrl-Z ends a line", "a\x1a\n", "a\x1a\r\n"},
        // Left out, the last line end would leave the Ctrl-Z last, where it ends the text.
        {"last line a Ctrl-Z without line end", "a\n\x1a", "a\r\n\x1a\r\n"},
        {"last line without line end", "a\nb", "a\r\nb"},
    };
    for (const auto& c : cases) {
        load(c.text);
        std::string loaded = textOf();
        options::state.textmode = 1;
        messagesOf([] { EXPECT_TRUE(writeText(nullptr, true)); });
        EXPECT_EQ(readFile(path("file.txt")), c.disk) << c.what;
        messagesOf([] { abandonText(true); });
        load(c.disk);
        EXPECT_EQ(options::state.textmode, 1) << c.what;
        EXPECT_EQ(textOf(), loaded) << c.what;
        messagesOf([] { abandonText(true); });
    }
}

TEST_F(Files, FilesLargerThanOnePieceReadComeBackWhole) {
    // The file is read in large pieces and the blocks carved from them: lines of many lengths up
    // to the longest that fits with its CR kept, so that line ends, CRs and block ends fall on
    // piece ends.
    std::string lf, crLf;
    unsigned seed = 7;
    for (int line = 0; lf.size() < 300 * 1024; line++) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same line
        // lengths in each run, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // When the last case keeps the CRs as text, 2045 characters and the CR make 2046, the
        // longest line there can be. One more would force a line break on loading, and the bytes
        // written would no longer match.
        int length = line % 50 == 0 ? 2045 : static_cast<int>((seed >> 16) % 300);
        std::string text(static_cast<size_t>(length), static_cast<char>('a' + line % 26));
        lf += text + "\n";
        crLf += text + "\r\n";
    }
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        uint8_t textmode;
    } cases[] = {
        {"LF", lf, lf, 0},
        {"CR LF", crLf, lf, 1},
        // A bare LF far past the first piece: the file is read again from its start.
        {"CR LF, then one LF", crLf + "bare\n", crLf + "bare\n", 0},
    };
    for (const auto& c : cases) {
        load(c.bytes);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 300 KB.
        EXPECT_TRUE(textOf() == c.text) << c.what;
        EXPECT_EQ(options::state.textmode, c.textmode) << c.what;
        EXPECT_EQ(blocks.textFlags & ChangedOnLoading, 0) << c.what;
        checkStoreInvariants();
        messagesOf([] { EXPECT_TRUE(writeText(nullptr, true)); });
        EXPECT_TRUE(readFile(path("file.txt")) == c.bytes) << c.what;
        messagesOf([] { abandonText(true); });
    }
}

TEST_F(Files, ACrLfTextFillsItsBlocksAsAnLfTextDoes) {
    // 42000 lines of 47 characters take 1000 blocks of 42 lines: the store holds them whatever
    // the line ends, as long as the CRs dropped leave no room unused in a block.
    std::string lf;
    // A line takes 48 bytes with its LF, and 42 of them take 2016 of a block's 2047. If the
    // dropped CR still cost room, a line would take 49, only 41 would fit, and the text would need
    // 1025 blocks, more than the 1023 there are.
    for (int i = 1; i <= 42000; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "line %07d of the benchmark text, lorem ipsum\n", i);
        lf += line;
    }
    std::string crLf;
    for (char c : lf) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& bytes : {lf, crLf}) {
        std::string shown = load(bytes);
        EXPECT_EQ(blocks.lineCount, 42000) << shown;
        EXPECT_FALSE(files.partialLoad) << shown;
        EXPECT_TRUE(textOf() == lf);
        checkStoreInvariants();
        messagesOf([] { abandonText(true); });
    }
}

TEST_F(Files, ALongLineIsCutAtEightyCharacters) {
    std::string line;
    for (int i = 0; i < 5000; i++) line += static_cast<char>('a' + i % 26);
    std::string shown = load(line + "\n");
    EXPECT_NE(shown.find("Newline characters have been inserted to break up long lines"),
              std::string::npos);
    ASSERT_EQ(blocks.lineCount, 38);
    std::string joined;
    for (LineNumber l = 1; l <= 37; l++) {
        ASSERT_EQ(std::strlen(fetchLine(l)), 80u) << l;
        joined += fetchLine(l);
    }
    EXPECT_EQ(std::strlen(fetchLine(38)), 5000u - 37 * 80);
    joined += fetchLine(38);
    EXPECT_EQ(joined, line);
    checkStoreInvariants();
}

TEST_F(Files, NoNameAndMissingFile) {
    std::string shown = messagesOf([] { loadText(nullptr); });
    EXPECT_EQ(shown, "\"[NO FILE]\"  0 lines, 0 chars\n");
    EXPECT_TRUE(blocks.textFlags & NoFile);
    EXPECT_EQ(textOf(), "\n");
    messagesOf([] { abandonText(true); });
    std::string missing = path("new.txt");
    shown = messagesOf([&] { loadText(missing.c_str()); });
    EXPECT_EQ(shown, "\"" + missing + "\" [NEW FILE]  0 lines, 0 chars\n");
    // A name without a file is still a name. Unlike the null name above, it leaves NoFile clear
    // and is kept in currentName, so a later write has a target.
    EXPECT_FALSE(blocks.textFlags & NoFile);
    EXPECT_STREQ(files.currentName.data(), missing.c_str());
    EXPECT_FALSE(exists(missing)); // nothing is made until the text is written
}

TEST_F(Files, BeautifyDropsControlCharacters) {
    options::state.beautify = 1;
    // The literal is split because a hex escape takes in all the hex digits that follow it, and b
    // and c are such digits. Tab and form feed must survive beautify.
    std::string shown = load("a\x07"
                             "b\x1b"
                             "c\td\fe\n");
    EXPECT_EQ(textOf(), "abc\td\fe\n");
    EXPECT_EQ(shown.find("Backspace"), std::string::npos); // bell and escape vanish silently
    messagesOf([] { abandonText(true); });
    // Only the backspace itself is dropped; the "b" in front of it stays. Unlike the bell and the
    // escape, it is reported and leaves a flag.
    shown = load("ab\bc\n");
    EXPECT_EQ(textOf(), "abc\n");
    EXPECT_NE(shown.find("Backspace characters deleted due to ':set beautify'\n"),
              std::string::npos);
    EXPECT_TRUE(blocks.textFlags & HadBackspaces);
    messagesOf([] { abandonText(true); });
    options::state.beautify = 0;
    load("ab\bc\x07\n");
    EXPECT_EQ(textOf(), "ab\bc\x07\n");
}

// The file is written in whole batches of 256 KB; texts that end just before, on and just after
// a batch's end come back byte for byte, their last line with or without its line end.
TEST_F(Files, TextsEndingAtABatchBoundaryComeBackWhole) {
    const long batch = 256 * 1024;
    for (bool crLf : {false, true}) {
        for (bool lastEnd : {true, false}) {
            for (long size = batch - 3; size <= batch + 3; size++) {
                std::string end = crLf ? "\r\n" : "\n";
                std::string bytes;
                // Lines of 99 or 100 bytes are added while more than 102 bytes are missing, so 3
                // to 102 are left for the last line. Even with a CR LF taken off, rest is at least
                // 1, and each size around the batch end is met exactly.
                while (static_cast<long>(bytes.size()) + 100 + 2 < size)
                    bytes += std::string(98, 'a' + static_cast<char>(bytes.size() % 26)) + end;
                long rest = size - static_cast<long>(bytes.size()) -
                            (lastEnd ? static_cast<long>(end.size()) : 0);
                bytes += std::string(static_cast<size_t>(rest), 'z') + (lastEnd ? end : "");
                ASSERT_EQ(static_cast<long>(bytes.size()), size);
                SCOPED_TRACE(std::to_string(size) + (crLf ? " CR LF" : " LF") +
                             (lastEnd ? "" : ", no last line end"));
                load(bytes);
                messagesOf([] { EXPECT_TRUE(writeText(nullptr, true)); });
                EXPECT_TRUE(readFile(path("file.txt")) == bytes);
                messagesOf([] { abandonText(true); });
            }
        }
    }
}

TEST_F(Files, WritingPutsCarriageReturnsBackAndCounts) {
    std::string name = path("file.txt");
    load("a\r\nbb\r\nc\r\n");
    bool ok = false;
    std::string shown = write(nullptr, false, &ok);
    EXPECT_TRUE(ok);
    // The count takes in the CRs put back on writing: 3 + 4 + 3 = 10, although the text in the
    // store has only 7 characters.
    EXPECT_EQ(shown, "Wrote \"" + name + "\"  3 lines, 10 characters\n");
    EXPECT_EQ(readFile(name), "a\r\nbb\r\nc\r\n");
    EXPECT_EQ(leftovers(folder), 0);
}

TEST_F(Files, ATextChangedOnLoadingIsNotWrittenOverItsFile) {
    std::string name = path("file.txt");
    std::string alias = path("alias.txt");
    std::string copy = path("copy.txt");
    const std::string original("a\r\nbb\r\nc\0c\r\n", 12);
    std::string shown = load(original);
    EXPECT_EQ(shown.substr(0, shown.find('\n')),
              "\"" + name + "\" [CHANGED ON LOADING] 3 lines, 12 chars");
    ASSERT_EQ(::link(name.c_str(), alias.c_str()), 0);
    const std::string refusal = "Loading changed NULs to 0x80 -- NOT WRITTEN (:w! writes anyway)\n";
    bool ok = true;
    // Neither under its own name nor under another name for the same file.
    EXPECT_EQ(write(nullptr, false, &ok), refusal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(write(alias.c_str(), false, &ok), "File already exists - Use :w! to overwrite\n");
    options::state.writeany = 1;
    EXPECT_EQ(write(alias.c_str(), false, &ok), refusal);
    options::state.writeany = 0;
    EXPECT_EQ(readFile(name), original);
    EXPECT_FALSE(blocks.textFlags & Modified) << "loading alone is no change";
    // Another file takes it.
    EXPECT_EQ(write(copy.c_str(), false, &ok), "Wrote \"" + copy + "\"  3 lines, 12 characters\n");
    EXPECT_EQ(readFile(copy), "a\r\nbb\r\nc\x80"
                              "c\r\n");
    // "!" writes it over the file, which from then on holds what the text holds.
    EXPECT_EQ(write(nullptr, true, &ok), "Wrote \"" + name + "\"  3 lines, 12 characters\n");
    EXPECT_EQ(readFile(name), readFile(copy));
    EXPECT_EQ(write(nullptr, false, &ok), "Wrote \"" + name + "\"  3 lines, 12 characters\n");
    messagesOf([] { abandonText(true); });

    // Long lines broken: the same refusal, with its own reason.
    load(std::string(3000, 'l') + "\n");
    EXPECT_EQ(write(nullptr, false, &ok),
              "Loading broke long lines -- NOT WRITTEN (:w! writes anyway)\n");
    EXPECT_EQ(readFile(name), std::string(3000, 'l') + "\n");
    // Renamed with `file`, its own name is another file's.
    messagesOf([&] { storeFileName(copy.c_str()); });
    std::snprintf(files.currentName.data(), files.currentName.size(), "%s", copy.c_str());
    blocks.textFlags |= NotEdited;
    files.disk = {}; // as `file` forgets the file that was read
    EXPECT_EQ(write(nullptr, false, &ok), "Wrote \"" + copy + "\"  13 lines, 3013 characters\n");
}

TEST_F(Files, WriteClearsModifiedAndKeepsTheMode) {
    std::string name = path("file.txt");
    load("x\n");
    ::chmod(name.c_str(), 0640);
    beginChange(false);
    insertText(makePosition(1, 0), "y");
    endChange();
    ASSERT_TRUE(blocks.textFlags & Modified);
    bool ok = false;
    write(nullptr, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(blocks.textFlags & Modified);
    EXPECT_EQ(lines.textChanged, 0);
    EXPECT_EQ(readFile(name), "yx\n");
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The mode was changed after loading, so the write has to take it from the file as it is now.
    // A write that puts a new file in place of the old one must carry the mode over. The mask
    // leaves out the bits for the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Files, WriteRefusals) {
    std::string other = path("other.txt");
    writeFile(other, "keep\r\n");
    load("text\n");
    struct Case {
        const char* what;
        std::string name;
        bool bang;
        bool readonlyOption;
        bool writeany;
        std::string message;
        bool written;
    } cases[] = {
        {"other file exists", other, false, false, false,
         "File already exists - Use :w! to overwrite\n", false},
        {"with bang", other, true, false, false, "Wrote \"" + other + "\"  1 lines, 5 characters\n",
         true},
        {"with writeany", other, false, false, true,
         "Wrote \"" + other + "\"  1 lines, 5 characters\n", true},
        {"readonly, own name", "", false, true, false,
         "\"" + path("file.txt") + "\" [READONLY] -- NOT WRITTEN\n", false},
        {"readonly, own name, bang", "", true, true, false,
         "Wrote \"" + path("file.txt") + "\"  1 lines, 5 characters\n", true},
        {"a folder", folder, true, false, false,
         "Can't write to \"" + folder + "\" -- NOT WRITTEN\n", false},
        {"no such folder", path("none/x.txt"), false, false, false,
         "Can't write to \"" + path("none/x.txt") + "\" -- NOT WRITTEN\n", false},
    };
    for (const Case& c : cases) {
        // Restored for each case, because an accepted write leaves the text in it, and a later
        // refusal could then not be told from a write.
        writeFile(other, "keep\r\n");
        options::state.readonly = c.readonlyOption;
        options::state.writeany = c.writeany;
        // Starts as true, so that a refusal has to turn it to false and cannot pass by leaving it
        // alone.
        bool ok = true;
        std::string shown = write(c.name.empty() ? nullptr : c.name.c_str(), c.bang, &ok);
        EXPECT_EQ(shown, c.message) << c.what;
        EXPECT_EQ(ok, c.written) << c.what;
        if (c.name == other) {
            EXPECT_EQ(readFile(other), c.written ? "text\n" : "keep\r\n") << c.what;
        }
    }
    options::state.readonly = 0;
    options::state.writeany = 0;
    messagesOf([] { abandonText(true); });
    // A text loaded without a name has no file of its own, so a write without a name has no
    // target.
    messagesOf([] { loadText(nullptr); });
    EXPECT_EQ(write(nullptr), "Don't know a name for this file -- NOT WRITTEN\n");
}

// A text the temporary file lost a block of is written nowhere: not over its file, not to another
// name, not in part.
TEST_F(Files, ADamagedTextIsWrittenNowhere) {
    std::string other = path("other.txt");
    load("one\ntwo\n");
    blocks.damaged = true;
    const std::string refused = "Part of the text was lost in the tmp file -- NOT WRITTEN\n";
    bool ok = true;
    EXPECT_EQ(write(nullptr, true, &ok), refused);
    EXPECT_FALSE(ok);
    EXPECT_EQ(write(other.c_str(), true, &ok), refused);
    EXPECT_FALSE(ok);
    EXPECT_EQ(messagesOf([] { EXPECT_TRUE(refuseDamagedText()); }), refused);
    EXPECT_EQ(readFile(path("file.txt")), "one\ntwo\n");
    EXPECT_FALSE(exists(other));
    blocks.damaged = false;
}

TEST_F(Files, AppendingWritesAtTheEnd) {
    std::string log = path("log.txt");
    writeFile(log, "old\r\n");
    load("new\n");
    bool ok = false;
    // With ">>" in front of the name the text is added to an existing file without needing the
    // bang.
    std::string target = ">> " + log;
    std::string shown = write(target.c_str(), false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, "Wrote \"" + log + "\"  1 lines, 4 characters\n");
    EXPECT_EQ(readFile(log), "old\r\nnew\n"); // in the text's line ends
    // A failed append takes its part back and says so.
    host::failUserWritesAfter(2);
    shown = write(target.c_str(), false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown, "Trouble writing to \"" + log + "\"\n");
    EXPECT_EQ(readFile(log), "old\r\nnew\n");
}

TEST_F(Files, AFailedWriteLeavesTheFileAsItWas) {
    std::string name = path("file.txt");
    std::string original;
    for (int i = 0; i < 3000; i++) original += "line " + std::to_string(i) + "\r\n";
    load(original);
    beginChange(false);
    insertText(makePosition(1, 0), "changed ");
    endChange();
    // The failure comes at the very start, just behind it, and well inside the text. Each time the
    // file must keep its old bytes, no partial copy may stay behind, and Modified must stay set,
    // or the changes would count as saved.
    for (long after : {0L, 1L, 2047L, 5000L}) {
        host::failUserWritesAfter(after);
        bool ok = true;
        std::string shown = write(nullptr, false, &ok);
        EXPECT_FALSE(ok) << after;
        EXPECT_EQ(shown, "Trouble writing to \"" + name + "\"\n") << after;
        EXPECT_EQ(readFile(name), original) << after;
        EXPECT_TRUE(blocks.textFlags & Modified) << after;
        EXPECT_EQ(leftovers(folder), 0) << after;
    }
    // A negative value switches the injected failure off. The write that follows shows that the
    // text in the store came through four failed attempts unharmed.
    host::failUserWritesAfter(-1);
    bool ok = false;
    write(nullptr, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(name), "changed " + original);
}

TEST_F(Files, ARealFullDiskLeavesTheFileAsItWas) {
    std::string disk = path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    // Mounting needs rights an ordinary user does not have, so the test is skipped there and does
    // not fail.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the injected write failure covers the safe write";
    }
    std::string name = disk + "/file.txt";
    // These 20002 bytes fit on the 64 KB disk, but the new text of 100000 bytes does not, not even
    // in place of the old one. Neither a copy nor a rewrite can work, so the lack of room must be
    // noticed before the old contents are lost.
    std::string original(20000, 'o');
    original += "\r\n";
    writeFile(name, original);
    std::string big;
    for (int i = 0; i < 1000; i++) big += std::string(99, 'b') + "\n"; // 100 KB: does not fit
    std::string bigName = path("big.txt");
    writeFile(bigName, big);
    messagesOf([&] { loadText(bigName.c_str()); });
    bool ok = true;
    std::string shown = write(name.c_str(), true, &ok);
    EXPECT_FALSE(ok);
    // The copy beside it finds the disk full, and the file itself has no room for the text.
    EXPECT_EQ(shown, "No room on the disk for \"" + name + "\" -- NOT WRITTEN\n");
    EXPECT_EQ(readFile(name), original);
    EXPECT_EQ(leftovers(disk), 0);
    // Appending to a full disk is taken back as well.
    std::string target = ">>" + name;
    // The name may follow ">>" without a space. Whatever part of the text still fitted must be cut
    // off again, as the file has to end where it did before.
    shown = write(target.c_str(), false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(name), original);
    ::umount(disk.c_str());
}

TEST_F(Files, LinksAreWrittenInPlace) {
    std::string real = path("real.txt");
    std::string link = path("link.txt");
    std::string hard = path("hard.txt");
    writeFile(real, "old\r\n");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    messagesOf([&] { loadText(link.c_str()); });
    beginChange(false);
    insertText(makePosition(1, 0), "via link ");
    endChange();
    bool ok = false;
    write(nullptr, false, &ok);
    EXPECT_TRUE(ok);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. Had a new file been renamed over
    // link.txt, the link would be gone and real.txt would still hold the old line.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
    EXPECT_EQ(readFile(real), "via link old\r\n");
    messagesOf([] { abandonText(true); });

    ASSERT_EQ(::link(real.c_str(), hard.c_str()), 0);
    messagesOf([&] { loadText(hard.c_str()); });
    beginChange(false);
    insertText(makePosition(1, 0), "hard ");
    endChange();
    write(nullptr, false, &ok);
    EXPECT_TRUE(ok);
    // The write went through hard.txt and the check reads real.txt. A new file put in place of
    // hard.txt would have parted the two names and left the earlier text here.
    EXPECT_EQ(readFile(real), "hard via link old\r\n"); // both names still share the file
}

TEST_F(Files, AFolderThatTakesNoNewFilesIsWrittenInPlace) {
    // A file the user may write in a folder the user may not add to: root runs it as nobody.
    std::string dir = path("fixed");
    std::string temps = path("temps");
    std::string name = dir + "/f.txt";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // Holds the store's temporary files, as the directory option below says. The chmod after it is
    // needed because the umask can reduce the mode given to mkdir, and the 0711 on the outer
    // folder lets the other user pass through to both.
    ASSERT_EQ(::mkdir(temps.c_str(), 0777), 0);
    ::chmod(temps.c_str(), 0777);
    ::chmod(folder.c_str(), 0711);
    writeFile(name, "old\r\n", 0666);
    const uid_t nobody = 65534;
    // Root would get past any folder mode, so the child becomes a user who owns the file but not
    // the folder. An ordinary user owns both, and there the write permission is taken from the
    // folder.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.c_str(), nobody, nobody), 0);
    } else {
        ::chmod(dir.c_str(), 0555);
    }
    setString(options::state.directory, temps.c_str());
    // Output still in the buffer would be copied into the child and could come out twice.
    std::fflush(stdout);
    // Rights given up with setuid do not come back, so this is done in a child, and the test
    // process keeps its own for the cleaning up.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group must be changed first, because after setuid the process may no longer do it.
        // The exit codes tell the causes apart: 3 for rights that could not be given up, 4 for a
        // write that failed.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) _exit(3);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        loadText(name.c_str());
        beginChange(false);
        insertText(makePosition(1, 0), "new ");
        endChange();
        bool ok = writeText(nullptr, false);
        // _exit runs neither TearDown nor destructors, so the child has to let go of the buffers
        // itself.
        releaseAllCutBuffers();
        _exit(ok ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.c_str(), 0755);
    // A child killed by a signal has no exit status, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(name), "new old\r\n");
    EXPECT_EQ(leftovers(dir), 0);
}

TEST_F(Files, ReadOnlyFilesLoadMarked) {
    std::string name = path("ro.txt");
    writeFile(name, "x\r\n", 0444);
    std::string shown = messagesOf([&] { loadText(name.c_str()); });
    EXPECT_EQ(shown, "\"" + name + "\" [READONLY] 1 line, 3 chars\n");
    // Expected whoever runs the test. Root could open a file of mode 0444 for writing, so the mark
    // has to come from the mode and not from a trial.
    EXPECT_TRUE(blocks.textFlags & ReadOnly);
    options::state.readonly = 1;
    EXPECT_EQ(write(nullptr), "\"" + name + "\" [READONLY] -- NOT WRITTEN\n");
    options::state.readonly = 0;
    // Root passes over permission bits, so the refusal can be expected only for other users. The
    // folder takes new files, so replacing the file by a fresh copy would have worked; its own
    // mode has to be respected all the same.
    if (::geteuid() != 0) {
        // Without the readonly option the rewrite is refused by the file itself.
        EXPECT_EQ(write(nullptr), "Can't write to \"" + name + "\" -- NOT WRITTEN\n");
        EXPECT_EQ(readFile(name), "x\r\n");
    }
}

TEST_F(Files, BadInputLosesNothing) {
    // A folder given as the file.
    std::string shown = messagesOf([&] { loadText(folder.c_str()); });
    EXPECT_EQ(shown, "\"" + folder + "\" is not a regular file\n\"[NO FILE]\"  0 lines, 0 chars\n");
    EXPECT_TRUE(blocks.textFlags & NoFile);
    // The folder's name is not kept, so a later write without a name cannot aim at it.
    EXPECT_EQ(files.currentName[0], '\0');
    messagesOf([] { abandonText(true); });

    // A name that cannot be opened for a reason other than its absence.
    std::string plain = path("plain");
    writeFile(plain, "p\n");
    // A path that leads through a plain file fails with ENOTDIR and not ENOENT, so it must not be
    // taken for a new file.
    std::string bad = plain + "/inside";
    shown = messagesOf([&] { loadText(bad.c_str()); });
    EXPECT_EQ(shown, "Can't open \"" + bad + "\"\n\"[NO FILE]\"  0 lines, 0 chars\n");
    messagesOf([] { abandonText(true); });

    // A binary file loads whole and the file itself is untouched.
    std::string binary;
    // 7 and 256 have no common factor, so each 256 bytes in a row hold every byte value once, NUL,
    // CR, LF and Ctrl-Z among them.
    for (int i = 0; i < 20000; i++) binary += static_cast<char>((i * 7) % 256);
    std::string name = path("binary");
    writeFile(name, binary);
    shown = messagesOf([&] { loadText(name.c_str()); });
    EXPECT_NE(shown.find("This file contained NULs."), std::string::npos);
    EXPECT_EQ(readFile(name), binary);
    checkStoreInvariants();
    std::string text = textOf();
    size_t kept = 0;
    for (char c : text) kept += c != '\n';
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(readFile(name), binary);
}

TEST_F(Files, AFileTooLargeLoadsInPartAndIsNeverWrittenOverItself) {
    std::string name = path("huge.txt");
    std::string text;
    for (int i = 0; i < 1100 * 20; i++) text += std::string(100, 'h') + "\r\n";
    writeFile(name, text);
    std::string shown = messagesOf([&] { loadText(name.c_str()); });
    EXPECT_EQ(textBlockCount(), MaxTextBlocks);
    // A line takes 101 bytes once its CR is dropped, so twenty fill a block to 2020 and 1023
    // blocks hold 20460 of the 22000 lines.
    EXPECT_EQ(blocks.lineCount, 1023 * 20);
    EXPECT_NE(shown.find("\"" + name + "\" too large: only 20460 lines loaded\n"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(files.partialLoad);
    // The bang does not help here: the write would replace 22000 lines by the 20460 loaded and
    // lose the last 1540.
    for (bool bang : {false, true}) {
        bool ok = true;
        EXPECT_EQ(write(nullptr, bang, &ok),
                  "\"" + name + "\" was loaded only in part -- NOT WRITTEN\n");
        EXPECT_FALSE(ok);
    }
    // Not under another name for the same file either.
    std::string alias = path("alias.txt");
    ASSERT_EQ(::link(name.c_str(), alias.c_str()), 0);
    bool ok = true;
    // Even forced and under another name it is refused, so the file itself is compared and not its
    // name.
    write(alias.c_str(), true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(name), text);
    // Another file is fine.
    std::string part = path("part.txt");
    write(part.c_str(), false, &ok);
    EXPECT_TRUE(ok);
    // The CRs are put back, which makes 102 bytes a line, so the part written equals the beginning
    // of the big file byte for byte.
    EXPECT_EQ(readFile(part), text.substr(0, 1023 * 20 * 102));
    // A text that fits exactly is whole.
    messagesOf([] { abandonText(true); });
    writeFile(name, text.substr(0, 1023 * 20 * 102));
    shown = messagesOf([&] { loadText(name.c_str()); });
    // A store filled to its last block is not yet a partial load; for that, some of the file must
    // be left over.
    EXPECT_FALSE(files.partialLoad) << shown;
    EXPECT_EQ(shown.find("too large"), std::string::npos);
}

// The text holds at most MaxTextLines lines, the limit this store kept from its 32-bit
// positions: a longer text loads in part.
TEST_F(Files, ATextPastTheLastPositionLoadsInPart) {
    static_assert(makePosition(MaxTextLines + 1, EndOfLineColumn) > NoPosition);
    struct Case {
        const char* name;
        std::string text;
        LineNumber lines;
        bool whole;
    };
    const std::string most(static_cast<size_t>(MaxTextLines), '\n');
    const Case cases[] = {
        {"the most lines", most, MaxTextLines, true},
        {"the most and a last line without line end", most + "x", MaxTextLines, false},
        {"one line more", most + "\n", MaxTextLines, false},
        {"every line a Position names and more", std::string(1048576, '\n'), MaxTextLines, false},
        {"lines of text, the cut inside a block",
         std::string(MaxTextLines - 5, '\n') + "abc\n" + std::string(10, '\n'), MaxTextLines,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messagesOf([] { abandonText(true); });
        std::string name = path("many.txt");
        writeFile(name, c.text);
        std::string shown = messagesOf([&] { loadText(name.c_str()); });
        EXPECT_EQ(blocks.lineCount, c.lines);
        EXPECT_EQ(files.partialLoad, !c.whole);
        bool toldTooLarge = shown.find("too large: only " + std::to_string(c.lines) +
                                       " lines loaded") != std::string::npos;
        EXPECT_EQ(toldTooLarge, !c.whole) << shown;
        checkStoreInvariants();
        bool ok = false;
        uint32_t refusals = lines.refusals;
        shown = write(nullptr, true, &ok);
        EXPECT_EQ(ok, c.whole) << shown;
        EXPECT_EQ(readFile(name), c.text);
        // A refused write counts as a refusal (a script ends on it).
        EXPECT_EQ(lines.refusals, refusals + (c.whole ? 0 : 1));
    }
    // The lines kept are the first lines of the file.
    EXPECT_STREQ(fetchLine(MaxTextLines - 4), "abc");
    EXPECT_STREQ(fetchLine(MaxTextLines), "");
}

// With utf8 on a long line is broken between characters, never inside one; with it off every
// piece is 80 bytes, as it always was.
TEST_F(Files, ALongLineIsBrokenBetweenCharacters) {
    const std::string cjk = "\xe6\x97\xa5";   // a character of three bytes
    const std::string combined = "e\xcc\x81"; // e and a combining acute accent
    struct Case {
        const char* name;
        std::string line;
        bool utf8;
    };
    std::string threes = "x";
    for (int i = 0; i < 700; i++) threes += cjk;
    std::string marks = "ab";
    for (int i = 0; i < 700; i++) marks += combined;
    std::string fours;
    for (int i = 0; i < 600; i++) fours += "\xf0\x9f\x98\x80";
    const Case cases[] = {
        {"three-byte characters", threes, true},
        {"combining marks", marks, true},
        {"four-byte characters", fours, true},
        {"three-byte characters, utf8 off", threes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messagesOf([] { abandonText(true); });
        options::state.utf8 = c.utf8;
        load(c.line + "\n");
        ASSERT_GT(blocks.lineCount, 1);
        std::string joined;
        for (LineNumber l = 1; l <= blocks.lineCount; l++) {
            std::string piece = fetchLine(l);
            joined += piece;
            if (l == blocks.lineCount) break;
            if (!c.utf8) {
                EXPECT_EQ(piece.size(), 80u) << l;
                continue;
            }
            EXPECT_LE(piece.size(), 80u) << l;
            EXPECT_GE(piece.size(), 76u) << l;
            // The next piece starts a character: not a continuation byte, nor a mark.
            std::string next = fetchLine(l + 1);
            unsigned char first = static_cast<unsigned char>(next[0]);
            EXPECT_NE(first & 0xC0, 0x80) << l;
            EXPECT_NE(next.substr(0, 2), "\xcc\x81") << l;
        }
        EXPECT_EQ(joined, c.line);
        checkStoreInvariants();
    }
    options::state.utf8 = 0;
}

TEST_F(Files, AbandonAndEndText) {
    std::string name = path("file.txt");
    load("one\n");
    beginChange(false);
    insertText(makePosition(1, 0), "x");
    endChange();
    // Without force, a changed text is given up only if it can be saved first. With autowrite off
    // the call returns false and keeps the text; with it on, the same call writes the file and
    // then empties the store.
    EXPECT_FALSE(abandonText(false));
    EXPECT_EQ(textOf(), "xone\n");
    options::state.autowrite = 1;
    bool given = false;
    messagesOf([&] { given = abandonText(false); });
    EXPECT_TRUE(given);
    EXPECT_EQ(readFile(name), "xone\n");
    // No lines and a handle of -1 are the state of a store without a text. The name just left
    // becomes the alternate one.
    EXPECT_EQ(blocks.lineCount, 0);
    EXPECT_EQ(blocks.tempHandle, -1);
    EXPECT_STREQ(files.alternateName.data(), name.c_str());
    options::state.autowrite = 0;

    load("two\n");
    beginChange(false);
    insertText(makePosition(1, 0), "y");
    endChange();
    std::string temp = tempName();
    // Forcing skips the write, so the file keeps "two" and the temporary file goes with the text.
    EXPECT_TRUE(abandonText(true));     // the changes are dropped
    EXPECT_EQ(readFile(name), "two\n"); // as it was loaded
    EXPECT_FALSE(exists(temp));
    EXPECT_EQ(blocks.textFlags, 0);

    load("three\n");
    beginChange(false);
    insertText(makePosition(1, 0), "z");
    endChange();
    messagesOf([] { EXPECT_TRUE(endText(false)); });
    EXPECT_EQ(readFile(name), "zthree\n");
    // endText that cannot write keeps the text unless forced.
    load("four\n", "four.txt");
    beginChange(false);
    insertText(makePosition(1, 0), "w");
    endChange();
    // The write that endText tries first now fails. Ending anyway would lose the changes, so the
    // call returns false and the text stays usable; only the forced call ends it.
    host::failUserWritesAfter(0);
    messagesOf([] { EXPECT_FALSE(endText(false)); });
    EXPECT_EQ(textOf(), "wfour\n");
    messagesOf([] { EXPECT_TRUE(endText(true)); });
    EXPECT_EQ(blocks.lineCount, 0);
}

// Another program changes the text's file between the load and the write: the write is refused
// unless forced, whatever part of the file's status tells it. The file is set to a known time
// first, so that a change within the same second is one the test makes, not one it hopes for.
TEST_F(Files, AWriteOverAFileChangedOnDiskIsRefused) {
    std::string name = path("file.txt");
    const std::string at = " -d @1700000000.100000000 ";
    const struct Case {
        const char* what;
        bool existsAtLoad;
        std::string change; // a shell command run in the test's folder
        bool refused;
    } cases[] = {
        {"the same size in the same second", true,
         "printf 'two\\n' > file.txt; touch -d @1700000000.200000000 file.txt", true},
        {"another file of the same size and time put in its place", true,
         "printf 'two\\n' > new; touch" + at + "new; mv new file.txt", true},
        {"another size at the same time", true,
         "printf 'three\\n' > file.txt; touch" + at + "file.txt", true},
        {"made by another program where there was none", false, "printf 'two\\n' > file.txt", true},
        {"removed by another program", true, "rm file.txt", false},
        {"only its mode changed", true, "chmod 600 file.txt", false},
    };
    // Messages here are cut at 80 characters, as the bottom line cuts them.
    const std::string refusal =
        ("\"" + name + "\" changed on disk since it was read -- use w! to write anyway")
            .substr(0, 80) +
        "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(name.c_str());
        if (c.existsAtLoad) {
            writeFile(name, "one\n");
            ASSERT_EQ(std::system(("cd '" + folder + "' && touch" + at + "file.txt").c_str()), 0);
        }
        messagesOf([&] { loadText(name.c_str()); });
        beginChange(false);
        insertText(makePosition(1, 0), "mine ");
        endChange();
        ASSERT_EQ(std::system(("cd '" + folder + "' && " + c.change).c_str()), 0);
        std::string theirs = readFile(name);
        bool ok = true;
        EXPECT_EQ(write(nullptr, false, &ok) == refusal, c.refused);
        EXPECT_EQ(ok, !c.refused);
        if (c.refused) {
            EXPECT_EQ(readFile(name), theirs) << "their change is kept";
            EXPECT_TRUE(blocks.textFlags & Modified);
            // The whole-text write of the quitting commands is refused as well...
            messagesOf([] { EXPECT_FALSE(endText(false)); });
            EXPECT_EQ(readFile(name), theirs);
            // ... and "!" writes.
            EXPECT_EQ(write(nullptr, true, &ok), "Wrote \"" + name + "\"  1 lines, " +
                                                     std::to_string(textOf().size()) +
                                                     " characters\n");
        }
        EXPECT_EQ(readFile(name), textOf());
        // What the editor wrote itself is what it knows of the file from then on.
        EXPECT_EQ(write(nullptr, false, &ok), "Wrote \"" + name + "\"  1 lines, " +
                                                  std::to_string(textOf().size()) +
                                                  " characters\n");
        messagesOf([] { abandonText(true); });
    }
    // "!" of wq and x ends the text and writes over the changed file too.
    writeFile(name, "one\n");
    messagesOf([&] { loadText(name.c_str()); });
    beginChange(false);
    insertText(makePosition(1, 0), "mine ");
    endChange();
    ASSERT_EQ(std::system(("cd '" + folder + "' && printf 'theirs\\n' > file.txt").c_str()), 0);
    messagesOf([] { EXPECT_TRUE(endText(true)); });
    EXPECT_EQ(readFile(name), "mine one\n");
}

// The messages of a rewrite in place that fails at its steps; after each the file is as it was,
// and the next write is not taken for a write over another program's change.
int failingStep = -1;
bool failPutBack = false;
int failStep(host::InPlaceStep step) {
    if (failPutBack && step == host::InPlaceStep::PutBack) return EIO;
    return static_cast<int>(step) == failingStep ? ENOSPC : 0;
}

TEST_F(Files, ARewriteInPlaceThatFailsSaysSoAndKeepsTheFile) {
    std::string name = path("file.txt");
    std::string original = "one\r\ntwo\r\n";
    load(original);
    ASSERT_EQ(::link(name.c_str(), path("link.txt").c_str()), 0); // so it is rewritten in place
    beginChange(false);
    insertText(makePosition(1, 0), "new ");
    endChange();
    std::string temps = path("temps");
    ASSERT_EQ(::mkdir(temps.c_str(), 0700), 0);
    setString(options::state.directory, temps.c_str());
    host::inPlaceFault = failStep;
    using Step = host::InPlaceStep;
    const struct Case {
        Step step;
        std::string shown;
    } cases[] = {
        {Step::CopyOld,
         "Can't keep a copy of \"" + name + "\" in \"" + temps + "\" -- NOT WRITTEN"},
        {Step::Reserve, "No room on the disk for \"" + name + "\" -- NOT WRITTEN"},
        {Step::Write, "Trouble writing to \"" + name + "\""},
        {Step::Sync, "Trouble writing to \"" + name + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        failingStep = static_cast<int>(c.step);
        bool ok = true;
        std::string shown = write(nullptr, false, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(shown, c.shown.substr(0, 80) + "\n"); // cut as the bottom line cuts it
        EXPECT_EQ(readFile(name), original);
        EXPECT_TRUE(blocks.textFlags & Modified);
    }
    // Nor can the old contents be put back: the message says where they are.
    failingStep = static_cast<int>(Step::Write);
    failPutBack = true;
    std::string shown = write(nullptr, false);
    failPutBack = false;
    failingStep = -1;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temps))
        left.push_back(entry.path().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(readFile(left[0]), original);
    EXPECT_EQ(shown, "Trouble writing to \"" + name + "\"\n" +
                         ("Its old contents are kept in \"" + left[0] + "\"").substr(0, 80) + "\n");
    host::inPlaceFault = nullptr;
    bool ok = false;
    write(nullptr, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(path("link.txt")), "new one\r\ntwo\r\n");
}

} // namespace
