// Texts of any size and lines of any length in the real store: loaded, changed, cut, pasted and
// written back byte for byte; and a temporary folder that fills, which refuses the change that
// needed the room and leaves the text as it was.
#include "textstore_support.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace support;
using textstore::blocks;
using textstore::files;
using textstore::lines;

namespace {

std::string repeatLines(const std::string& line, size_t count) {
    std::string text;
    text.reserve(line.size() * count);
    for (size_t i = 0; i < count; i++) text += line;
    return text;
}

TEST_F(Files, TextsPastEveryOldLimitComeBackByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        LineNumber lines;
    } cases[] = {
        {"2.1 MB of short lines", repeatLines("a line of a log file, as they come\n", 60000), 60000},
        {"8.1 MB", repeatLines(std::string(80, 'x') + "\n", 100000), 100000},
        {"5 million lines", repeatLines("a\n", 5'000'000), 5'000'000},
        {"a 10 MB line", std::string(10'000'000, 'j') + "\n", 1},
        {"a 3 MB line without a line end", std::string(3'000'000, '{'), 1},
        {"CR LF, 4 MB", repeatLines(std::string(98, 'c') + "\r\n", 40000), 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = load(c.bytes, "big.txt");
        EXPECT_EQ(shown.find("too large"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("CHANGED ON LOADING"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("does not fit"), std::string::npos) << shown;
        EXPECT_FALSE(files.partialLoad);
        EXPECT_EQ(blocks.lineCount, c.lines);
        bool ok = false;
        write(path("copy.txt").c_str(), true, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(readFile(path("copy.txt")) == c.bytes);
        messagesOf([] { abandonText(true); });
    }
}

TEST_F(Changes, ALineOfTenMegabytesIsEditedLikeAnyOther) {
    const std::string longLine = std::string(10'000'000, 'm');
    load("first\n" + longLine + "\n" + longLine + "\nlast\n");
    ASSERT_EQ(blocks.lineCount, 4);
    EXPECT_EQ(lineLength(2), 10'000'000);
    Column length = 0;
    const char* text = peekLine(2, length);
    ASSERT_EQ(length, 10'000'000);
    EXPECT_EQ(std::string(text + length - 3, 3), "mmm");
    EXPECT_EQ(std::string(fetchLine(2)), longLine);
    // A change at its end, and one at its start.
    beginChange(false);
    changeText(makePosition(2, 9'999'998), makePosition(2, 10'000'000), "END");
    insertText(makePosition(2, 0), "BEGIN");
    endChange();
    EXPECT_EQ(lineLength(2), 10'000'006);
    std::string changed = "BEGIN" + longLine.substr(0, 9'999'998) + "END";
    EXPECT_EQ(std::string(fetchLine(2)), changed);
    // The two long lines joined: the line feed between them goes.
    beginChange(false);
    deleteText(makePosition(2, lineLength(2)), makePosition(3, 0));
    endChange();
    ASSERT_EQ(blocks.lineCount, 3);
    EXPECT_EQ(lineLength(2), 20'000'006);
    EXPECT_EQ(std::string(fetchLine(3)), "last");
    // Yanked whole and put after the last line.
    cutText(makePosition(2, 0), makePosition(3, 0));
    pasteText(makePosition(3, 0), true, false);
    ASSERT_EQ(blocks.lineCount, 4);
    EXPECT_EQ(lineLength(4), 20'000'006);
    checkStoreInvariants();
    bool ok = false;
    messagesOf([&] { ok = writeText(path("out.txt").c_str(), true); });
    ASSERT_TRUE(ok);
    std::string joined = changed + longLine;
    EXPECT_TRUE(readFile(path("out.txt")) == "first\n" + joined + "\nlast\n" + joined + "\n");
    // Undo takes the paste back, and the text is the one before it.
    messagesOf([] { undoChange(); });
    EXPECT_EQ(blocks.lineCount, 3);
}

TEST_F(Changes, AManyLineDeletionJudgesEveryLineAsItStands) {
    std::string text;
    for (int i = 0; i < 200000; i++) text += (i % 3 ? "keep " : "drop ") + std::to_string(i) + "\n";
    load(text);
    beginChange(false);
    long gone = deleteLinesWhere(
        1, blocks.lineCount,
        [](LineNumber, const char* line, Column, void*) { return line[0] == 'd' ? 1 : 0; },
        nullptr);
    endChange();
    EXPECT_EQ(gone, 66667);
    std::string expected;
    for (int i = 0; i < 200000; i++)
        if (i % 3) expected += "keep " + std::to_string(i) + "\n";
    EXPECT_TRUE(textOf() == expected);
    checkStoreInvariants();
    // The numbered buffer holds the last line deleted.
    EXPECT_EQ(cutBufferContents(textstore::cuts.numbered[0]), "drop 199998\n");
}

// A small real file system as the temporary folder: it fills.
class FullFolder : public Files {
  public:
    void SetUp() override {
        Files::SetUp();
        disk = path("tmpdisk");
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
        mounted = true;
        setString(options::state.directory, disk.c_str());
    }
    void TearDown() override {
        messagesOf([] { textstore::resetForTests(); });
        if (mounted) ::umount(disk.c_str());
        Files::TearDown();
    }
    std::string disk;
    bool mounted = false;
};

TEST_F(FullFolder, AChangeWithoutRoomIsRefusedAndTheTextStays) {
    std::string text = repeatLines(std::string(99, 't') + "\n", 4000); // 400 KB
    load(text);
    ASSERT_FALSE(files.partialLoad);
    // 700 KB more cannot fit beside the text.
    std::string more = repeatLines(std::string(99, 'n') + "\n", 7000);
    std::string shown = messagesOf([&] {
        beginChange(false);
        insertText(makePosition(2000, 0), more.c_str());
        endChange();
    });
    EXPECT_TRUE(lines.refused);
    EXPECT_NE(shown.find("The temporary folder is full: change refused"), std::string::npos)
        << shown;
    EXPECT_TRUE(textOf() == text);
    checkStoreInvariants();
    // The text is still written whole, to its own file and elsewhere.
    bool ok = false;
    write(path("elsewhere.txt").c_str(), true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(readFile(path("elsewhere.txt")) == text);
    // Small changes still fit.
    messagesOf([] {
        beginChange(false);
        insertText(makePosition(1, 0), "small\n");
        endChange();
    });
    EXPECT_FALSE(lines.refused);
    EXPECT_EQ(std::string(fetchLine(1)), "small");
}

TEST_F(FullFolder, AFileLargerThanTheFolderLoadsInPartAndIsNotWrittenOverItself) {
    std::string text = repeatLines(std::string(99, 'L') + "\n", 20000); // 2 MB
    std::string shown = load(text, "huge.txt");
    EXPECT_TRUE(files.partialLoad);
    EXPECT_NE(shown.find("does not fit the temporary folder: only"), std::string::npos) << shown;
    ASSERT_GT(blocks.lineCount, 0);
    EXPECT_LT(blocks.lineCount, 20000);
    // Only whole lines were loaded.
    EXPECT_TRUE(textOf() == text.substr(0, static_cast<size_t>(blocks.lineCount) * 100));
    bool ok = true;
    EXPECT_EQ(write(nullptr, true, &ok),
              "\"" + path("huge.txt") + "\" was loaded only in part -- NOT WRITTEN\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(readFile(path("huge.txt")) == text);
}

} // namespace
