// The copy-on-write tree of blocks against a plain string: random inserts and erases of every
// size, kept versions that stay what they were, lines looked up by number, commits that a fresh
// reader of the file gets back, and the index arithmetic with counts past 32 bits.
#include "textstore/layout.h"
#include "textstore/tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace textstore;

namespace {

struct TempStore {
    char name[32] = "/tmp/tztree-XXXXXX";
    int fd;
    Store store;
    TempStore() {
        fd = ::mkstemp(name);
        store.attach(fd);
    }
    ~TempStore() {
        store.detach();
        ::close(fd);
        ::unlink(name);
    }
};

std::string textOf(Store& s, const Version& v) {
    std::string out(static_cast<size_t>(v.bytes()), '\0');
    if (v.bytes() > 0) s.read(v, 0, v.bytes(), out.data());
    return out;
}

std::string viaPieces(Store& s, const Version& v) {
    std::string out;
    s.forEachPiece(
        v, 0, v.bytes(),
        [](const char* p, Offset n, void* c) {
            static_cast<std::string*>(c)->append(p, static_cast<size_t>(n));
            return true;
        },
        &out);
    return out;
}

int64_t feedsOf(const std::string& s) {
    int64_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The offset of line k's start by a plain scan (k = 1 is 0).
Offset lineStartOf(const std::string& s, int64_t line) {
    Offset at = 0;
    for (int64_t k = 1; k < line; k++) {
        size_t feed = s.find('\n', static_cast<size_t>(at));
        if (feed == std::string::npos) return static_cast<Offset>(s.size());
        at = static_cast<Offset>(feed) + 1;
    }
    return at;
}

std::string randomText(std::mt19937& rng, size_t n) {
    std::string t(n, 'a');
    for (char& c : t) c = rng() % 7 == 0 ? '\n' : static_cast<char>('a' + rng() % 26);
    return t;
}

// Reads the text the root block names, as the recovery programs do.
bool readBack(int fd, std::string& out, int64_t& feeds) {
    unsigned char block[layout::DiskBlockSize];
    if (::pread(fd, block, sizeof block, 0) != static_cast<long>(sizeof block)) return false;
    layout::Root root;
    if (!layout::decodeRoot(block, root)) return false;
    out.clear();
    feeds = static_cast<int64_t>(root.feeds);
    if (root.top == 0) return root.bytes == 0;
    struct Walker {
        int fd;
        std::string& out;
        bool walk(uint64_t at, int level) {
            unsigned char b[layout::DiskBlockSize];
            if (::pread(fd, b, sizeof b, static_cast<off_t>(at * layout::DiskBlockSize)) !=
                static_cast<long>(sizeof b))
                return false;
            layout::IndexEntry e[layout::IndexEntries];
            int n = layout::decodeIndex(b, level, e);
            if (n == 0) return false;
            for (int i = 0; i < n; i++) {
                if (level > 1) {
                    if (!walk(e[i].block, level - 1)) return false;
                    continue;
                }
                char t[layout::DiskBlockSize];
                if (::pread(fd, t, sizeof t, static_cast<off_t>(e[i].block * layout::DiskBlockSize)) !=
                    static_cast<long>(sizeof t))
                    return false;
                out.append(t, e[i].bytes);
            }
            return true;
        }
    } w{fd, out};
    return w.walk(root.top, static_cast<int>(root.depth)) && out.size() == root.bytes;
}

TEST(TextstoreTree, RandomChangesMatchAString) {
    TempStore t;
    std::mt19937 rng(12345);
    Version v;
    std::string model;
    std::vector<std::pair<Version, std::string>> kept;
    for (int step = 0; step < 3000; step++) {
        int kind = static_cast<int>(rng() % 10);
        if (kind < 5 || model.empty()) {
            // Sizes from one byte to several blocks, now and then many blocks at once.
            size_t n = rng() % 20 == 0 ? 1 + rng() % 60000 : 1 + rng() % 300;
            std::string piece = randomText(rng, n);
            Offset at = static_cast<Offset>(rng() % (model.size() + 1));
            ASSERT_TRUE(t.store.insert(v, at, piece.data(), static_cast<Offset>(n)));
            model.insert(static_cast<size_t>(at), piece);
        } else {
            Offset at = static_cast<Offset>(rng() % model.size());
            Offset n = static_cast<Offset>(1 + rng() % std::min<size_t>(model.size() - at,
                                                                         rng() % 8 == 0 ? 50000 : 400));
            ASSERT_TRUE(t.store.erase(v, at, n));
            model.erase(static_cast<size_t>(at), static_cast<size_t>(n));
        }
        ASSERT_EQ(v.bytes(), static_cast<Offset>(model.size()));
        ASSERT_EQ(v.feeds(), feedsOf(model));
        if (step % 100 == 0) {
            ASSERT_EQ(textOf(t.store, v), model) << "step " << step;
            kept.emplace_back(v, model);
        }
        if (step % 250 == 0) {
            ASSERT_TRUE(t.store.commit(v, 0));
        }
    }
    EXPECT_EQ(viaPieces(t.store, v), model);
    // Every version kept is still the text it was.
    for (auto& [version, text] : kept) {
        EXPECT_EQ(textOf(t.store, version), text);
    }
    // Lines are found by number, one after another and out of order.
    for (int64_t line = 1; line <= v.feeds() + 1; line += 1 + static_cast<int64_t>(rng() % 3)) {
        ASSERT_EQ(t.store.lineStart(v, line), lineStartOf(model, line)) << "line " << line;
    }
    for (int i = 0; i < 200; i++) {
        int64_t line = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(v.feeds() + 1));
        ASSERT_EQ(t.store.lineStart(v, line), lineStartOf(model, line));
    }
}

TEST(TextstoreTree, ReplacementsInOneBlockAndAcrossBlocks) {
    TempStore t;
    std::mt19937 rng(5);
    std::string model = randomText(rng, 200000);
    Builder b(t.store);
    ASSERT_TRUE(b.append(model.data(), static_cast<Offset>(model.size())));
    Version v = b.finish();
    Version before = v;
    const std::string original = model;
    for (int step = 0; step < 2000; step++) {
        // Mostly short pieces inside a block; now and then one across blocks or a long text.
        Offset at = static_cast<Offset>(rng() % model.size());
        Offset n = static_cast<Offset>(
            1 + rng() % std::min<size_t>(model.size() - static_cast<size_t>(at), step % 50 ? 12 : 9000));
        std::string piece = randomText(rng, step % 70 ? 1 + rng() % 15 : 5000);
        ASSERT_TRUE(t.store.replace(v, at, n, piece.data(), static_cast<Offset>(piece.size())));
        model.replace(static_cast<size_t>(at), static_cast<size_t>(n), piece);
        ASSERT_EQ(v.bytes(), static_cast<Offset>(model.size()));
        ASSERT_EQ(v.feeds(), feedsOf(model)) << "step " << step;
    }
    EXPECT_EQ(textOf(t.store, v), model);
    EXPECT_EQ(textOf(t.store, before), original);
}

TEST(TextstoreTree, ManyRangesErasedInOnePass) {
    TempStore t;
    std::mt19937 rng(99);
    for (int round = 0; round < 40; round++) {
        std::string model = randomText(rng, 1 + rng() % 400000);
        Builder b(t.store);
        ASSERT_TRUE(b.append(model.data(), static_cast<Offset>(model.size())));
        Version v = b.finish();
        Version before = v;
        // Ranges of every size: inside a block, across blocks, over whole nodes.
        std::vector<Store::Range> ranges;
        Offset at = 0;
        while (true) {
            at += static_cast<Offset>(rng() % (round % 2 ? 300 : 90000));
            Offset n = 1 + static_cast<Offset>(rng() % (round % 3 ? 200 : 70000));
            if (at + n > static_cast<Offset>(model.size())) break;
            ranges.push_back({at, n});
            at += n;
        }
        std::string expected;
        Offset from = 0;
        for (const auto& r : ranges) {
            expected.append(model, static_cast<size_t>(from), static_cast<size_t>(r.offset - from));
            from = r.offset + r.bytes;
        }
        expected.append(model, static_cast<size_t>(from), std::string::npos);
        ASSERT_TRUE(t.store.eraseRanges(v, ranges));
        ASSERT_EQ(v.bytes(), static_cast<Offset>(expected.size()));
        ASSERT_EQ(v.feeds(), feedsOf(expected));
        ASSERT_EQ(textOf(t.store, v), expected) << "round " << round;
        ASSERT_EQ(textOf(t.store, before), model);
    }
}

TEST(TextstoreTree, CommitWritesWhatAReaderGetsBack) {
    TempStore t;
    Builder b(t.store);
    std::mt19937 rng(7);
    std::string model = randomText(rng, 3'000'000); // past one index level of 4 KB blocks
    // A line longer than many blocks.
    model += std::string(200'000, 'x') + "\n";
    ASSERT_TRUE(b.append(model.data(), static_cast<Offset>(model.size())));
    Version v = b.finish();
    ASSERT_TRUE(t.store.commit(v, layout::LinesEndInLf));
    std::string back;
    int64_t feeds = 0;
    ASSERT_TRUE(readBack(t.fd, back, feeds));
    EXPECT_EQ(back, model);
    EXPECT_EQ(feeds, feedsOf(model));
    // A change writes new blocks; until its commit the file still gives the old text.
    Version before = v;
    ASSERT_TRUE(t.store.insert(v, 1000, "NEW\n", 4));
    ASSERT_TRUE(t.store.flushCache());
    ASSERT_TRUE(readBack(t.fd, back, feeds));
    EXPECT_EQ(back, model);
    ASSERT_TRUE(t.store.commit(v, 0));
    ASSERT_TRUE(readBack(t.fd, back, feeds));
    model.insert(1000, "NEW\n");
    EXPECT_EQ(back, model);
    EXPECT_EQ(textOf(t.store, before), model.substr(0, 1000) + model.substr(1004));
}

TEST(TextstoreTree, ACommittedChangeWritesOnlyItsPath) {
    TempStore t;
    Builder b(t.store);
    std::string line(99, 'y');
    line += '\n';
    for (int i = 0; i < 100000; i++) {
        ASSERT_TRUE(b.append(line.data(), 100));
    }
    Version v = b.finish();
    ASSERT_TRUE(t.store.commit(v, 0));
    uint64_t blocksBefore = t.store.fileBlocks() - t.store.freeBlocks();
    for (int i = 0; i < 50; i++) {
        ASSERT_TRUE(t.store.insert(v, 5'000'000, "z", 1));
        ASSERT_TRUE(t.store.commit(v, 0));
    }
    // One text block and one node per level, written anew each time; the old ones come back
    // free once the root block no longer names them.
    EXPECT_LE(t.store.fileBlocks() - t.store.freeBlocks(), blocksBefore + 8);
    EXPECT_LE(t.store.fileBlocks(), blocksBefore + 16);
}

TEST(TextstoreTree, DroppedVersionsGiveTheirBlocksBack) {
    TempStore t;
    Version v;
    std::string big(1'000'000, 'q');
    ASSERT_TRUE(t.store.insert(v, 0, big.data(), static_cast<Offset>(big.size())));
    ASSERT_TRUE(t.store.commit(v, 0));
    uint64_t file = t.store.fileBlocks();
    for (int round = 0; round < 20; round++) {
        Version copy = v;
        ASSERT_TRUE(t.store.erase(copy, 0, copy.bytes()));
        ASSERT_TRUE(t.store.insert(copy, 0, big.data(), static_cast<Offset>(big.size())));
    }
    EXPECT_LE(t.store.fileBlocks(), file + 260);
}

TEST(TextstoreTree, IndexArithmeticDoesNotWrapPast32Bits) {
    // Three entries of 2^40 bytes and 2^31 + 5 line feeds each.
    const Offset big = Offset{1} << 40;
    const int64_t lines = (int64_t{1} << 31) + 5;
    Counts entries[3] = {{big, lines}, {big, lines}, {big, lines}};
    Counts skipped;
    EXPECT_EQ(entryOfOffset(entries, 3, 2 * big + 7, skipped), 2);
    EXPECT_EQ(skipped.bytes, 2 * big);
    EXPECT_EQ(skipped.feeds, 2 * lines);
    EXPECT_EQ(entryOfFeed(entries, 3, lines + 1, skipped), 1);
    EXPECT_EQ(skipped.feeds, lines);
    EXPECT_EQ(entryOfFeed(entries, 3, 3 * lines, skipped), 2);
    EXPECT_EQ(entryOfFeed(entries, 3, 3 * lines + 1, skipped), 3);
    EXPECT_EQ(entryOfOffset(entries, 3, 3 * big, skipped), 3);
    // The on-disk counts hold them too.
    layout::IndexEntry e{5, static_cast<uint64_t>(3 * big), static_cast<uint64_t>(3 * lines)};
    unsigned char block[layout::DiskBlockSize];
    layout::encodeIndex(2, &e, 1, block);
    layout::IndexEntry back[layout::IndexEntries];
    ASSERT_EQ(layout::decodeIndex(block, 2, back), 1);
    EXPECT_EQ(back[0].bytes, static_cast<uint64_t>(3 * big));
    EXPECT_EQ(back[0].feeds, static_cast<uint64_t>(3 * lines));
}

TEST(TextstoreTree, AFullFolderRefusesAndLeavesTheVersion) {
    TempStore t;
    Version v;
    ASSERT_TRUE(t.store.insert(v, 0, "one\ntwo\n", 8));
    // No room to be had: the store is told so by a make-room that gives up nothing, with the
    // reservation forced past any real folder.
    EXPECT_FALSE(t.store.reserve(uint64_t{1} << 40));
    EXPECT_EQ(textOf(t.store, v), "one\ntwo\n");
}

} // namespace
