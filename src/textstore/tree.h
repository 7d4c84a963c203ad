// The text as a copy-on-write tree of blocks in the temporary file (layout.h): text blocks at the
// leaves, index nodes above them with the bytes and line feeds beneath each entry. The index is
// held in memory too; a node is written to its own index block when a change group that made it
// ends (commit), and is never written over afterwards: a change copies the nodes on its path to
// the top, so that a Version (a top node) stays the text it was for as long as it is held.
// Undo levels, cut buffers and the text on disk are Versions; a block goes back to the free list
// when no Version leads to it any longer.
#pragma once

#include "textstore/layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace textstore {

using Offset = int64_t; // a byte offset in a text
constexpr int TextBlockBytes = layout::DiskBlockSize;
constexpr int NodeEntries = layout::IndexEntries;

class Store;
struct Node;

// A text: cheap to copy, sharing its blocks with the texts it came from.
class Version {
public:
    Version() = default;
    Version(const Version& other);
    Version& operator=(const Version& other);
    Version(Version&& other) noexcept;
    Version& operator=(Version&& other) noexcept;
    ~Version();

    Offset bytes() const { return bytes_; }
    int64_t feeds() const { return feeds_; }
    bool empty() const { return top_ == nullptr; }
    Store* store() const { return store_; }
    bool sameAs(const Version& other) const { return top_ == other.top_ && store_ == other.store_; }
    void clear();

private:
    friend class Store;
    friend class Builder;
    Store* store_ = nullptr;
    Node* top_ = nullptr;
    Offset bytes_ = 0;
    int64_t feeds_ = 0;
};

// Where a byte lies: the text block holding it and what comes before that block.
struct BlockSpot {
    uint32_t block = 0;
    Offset blockStart = 0;  // the text's bytes before the block
    int64_t feedsBefore = 0; // the line feeds before it
    int length = 0;          // the bytes the block holds
    int feeds = 0;           // and its line feeds
};

class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    // Takes over an open, empty temporary file (blocks 0 and 1 are the caller's).
    void attach(int handle);
    // Forgets the file (every Version of it must be gone): the caller closes the handle.
    void detach();
    int handle() const { return handle_; }
    // The handle changed under the same file (reopened, or a copy made under the name).
    void replaceHandle(int handle);

    // --- reading ---
    // The offset at which line starts (1 = the first; feeds + 1 = the end of the text).
    Offset lineStart(const Version& v, int64_t line);
    // The block holding the byte at offset (offset < bytes), found from the block found last
    // when it holds it or follows it.
    BlockSpot spotOf(const Version& v, Offset offset);
    // The block with the given feed count before it holding line's start (1 <= line <= feeds).
    BlockSpot spotOfLine(const Version& v, int64_t line);
    // The bytes of a block (length as the spot says); valid until the next call into the store.
    const char* blockData(uint32_t block);
    // Copies n bytes from offset into out.
    void read(const Version& v, Offset offset, Offset n, char* out);
    // Calls take(data, n) for the bytes from offset on, block run after block run, until n bytes
    // were given or take returns false. False when reading the file failed.
    using Take = bool (*)(const char* data, Offset n, void* context);
    bool forEachPiece(const Version& v, Offset offset, Offset n, Take take, void* context);

    // --- changing (a Version of this store; refused with false, v unchanged, when the
    // temporary folder has no room) ---
    bool erase(Version& v, Offset offset, Offset n);
    // Erases many ranges in one pass down the tree: ranges[i] = {offset, bytes}, in rising order,
    // apart from one another, offsets in v as it is before any of them goes.
    struct Range {
        Offset offset;
        Offset bytes;
    };
    bool eraseRanges(Version& v, const std::vector<Range>& ranges);
    // The room (blocks) an erase or an insert of n bytes may take from v: reserve the sum
    // before a change made of several, so that none of them can be refused part way.
    uint64_t roomForErase(const Version& v) const;
    uint64_t roomForInsert(const Version& v, Offset n) const;
    uint64_t roomForEraseRanges(const Version& v, size_t ranges) const;
    bool insert(Version& v, Offset offset, const char* text, Offset n);
    // Replaces the n bytes at offset by the m bytes of text: in one pass down the tree when they
    // lie in one block that keeps room for the new ones, else as an erase and an insert.
    bool replace(Version& v, Offset offset, Offset n, const char* text, Offset m);

    // --- disk ---
    // Writes what v has that is not on disk yet, then the root block naming it: a crash from
    // then on gives back v. False (the root block unchanged) when a write failed.
    bool commit(const Version& v, uint32_t marks);
    // Writes the index blocks of v not written yet, naming no root: for a version kept apart
    // from the text (a cut), whose nodes would otherwise hold their room set aside for ever.
    bool writeIndex(const Version& v);
    // The version the root block on disk names (empty when none was written).
    const Version& onDisk() const { return onDisk_; }
    // Writes every changed block held in the cache (they are fresh: no root on disk names them).
    bool flushCache();
    // True once a read or a write of the file failed: the store no longer holds whole texts.
    bool damaged() const { return damaged_; }
    void setDamaged(bool reading) {
        damaged_ = true;
        if (onDamage) onDamage(reading);
    }
    // Blocks in the file and free among them, for benches and tests.
    uint64_t fileBlocks() const { return fileBlocks_; }
    uint64_t freeBlocks() const { return freeList_.size(); }
    // A change of any version of this store: views and spots found before are stale.
    uint64_t changeCounter() const { return changes_; }
    // Called, when set, before a change is refused for want of room: it may give up versions
    // (old undo levels) and returns true when it gave up something, so the room is sought again.
    bool (*makeRoom)() = nullptr;
    // Called, when set, as a read (true) or a write (false) of the file fails.
    void (*onDamage)(bool reading) = nullptr;
    // Makes sure `count` more blocks can be taken without growing the file past the room the
    // temporary folder has; false when they cannot, even after makeRoom.
    bool reserve(uint64_t count);
    // While one is held, the changes of the store take their room from a reservation the holder
    // made for them all (reserve, then the changes): they do not ask for their own.
    class Reserved {
    public:
        explicit Reserved(Store& s) : store_(s), was_(s.reserved_) { s.reserved_ = true; }
        ~Reserved() { store_.reserved_ = was_; }
        Reserved(const Reserved&) = delete;
        Reserved& operator=(const Reserved&) = delete;

    private:
        Store& store_;
        bool was_;
    };
    // The room a change of v takes that erases bytes (erasing) and inserts n: the text blocks it
    // copies and writes, and an index block for each node on its path and each node it splits.
    uint64_t roomForChange(const Version& v, bool erasing, Offset n) const;

private:
    friend class Version;
    friend class Builder;
    struct Slot {
        uint32_t block = 0;
        bool dirty = false;
        uint64_t used = 0;
        std::vector<char> data;
    };
    struct Finger {
        const Node* top = nullptr;
        uint64_t changes = ~0ULL;
        BlockSpot spot;
        // The path to the spot: nodes and entry indexes from the top down.
        std::vector<const Node*> nodes;
        std::vector<int> at;
        // The last line feed found in the spot's block: its number there (1-based; 0: none yet)
        // and the offset in the block just after it. Lines looked up one after another in the
        // same block are found from it.
        int64_t feedFound = 0;
        int64_t afterFeed = 0;
    };

    void retainNode(Node* n);
    void releaseNode(Node* n);
    void retainBlock(uint32_t b);
    void releaseBlock(uint32_t b);
    uint32_t takeBlock();
public:
    Node* newNode(int level); // a node of this store, its index block set aside

private:
    Node* ownNode(Node*& slot); // the node in slot, copied first unless only this slot holds it
    uint32_t ownBlock(uint32_t b, int length);
    char* writableData(uint32_t block);
    Slot& slotFor(uint32_t block, bool load);
    bool writeSlot(Slot& s);
    bool writeBlock(uint32_t block, const char* data);
    bool readBlockInto(uint32_t block, char* out, long size);
    void loadBlock(uint32_t block, char* out);
    bool writeLater(uint32_t block, const char* data);
    bool writeBehind();
    void forgetAhead(uint32_t block, uint32_t count);
    void beforeWriting(uint32_t block, uint32_t count);
    bool eraseIn(Node*& node, Offset offset, Offset n, Offset& bytesGone, int64_t& feedsGone);
    // An entry of the node goes whole: its counts are added to what is gone.
    void releaseEntry(Node* node, int i, Offset& bytesGone, int64_t& feedsGone);
    void eraseRangesIn(Node*& node, Offset base, const Range* first, const Range* last,
                       Offset& bytesGone, int64_t& feedsGone);
    bool insertIn(Node*& node, Offset offset, const char* text, Offset n, std::vector<Node*>& extra,
                  int64_t& feedsAdded);
    void fixTop(Version& v, std::vector<Node*>& extra);
    bool replaceInBlock(Node*& slot, Offset offset, Offset n, const char* text, Offset m,
                        int64_t& feedDelta);
    bool writeNodes(Node* n);
    bool seek(const Version& v, Offset offset, int64_t feed);
    uint64_t blocksFor(Offset n) const;
    void ensureRefs(uint32_t b);

    int handle_ = -1;
    uint64_t fileBlocks_ = 2; // blocks 0 and 1 are the root and name blocks
    uint64_t roomUntil_ = 0;  // blocks the file is known to have room for
    std::vector<uint32_t> freeList_;
    std::vector<uint32_t> refs_;   // per block: entries and nodes leading to it
    std::vector<uint8_t> fresh_;   // per block: taken since the last commit
    std::vector<uint32_t> freshList_;
    std::vector<Slot> slots_;
    uint64_t pledged_ = 0; // blocks set aside for nodes not written yet
    // Blocks read with the one looked at, and flushed blocks waiting to be written together.
    std::vector<char> ahead_;
    uint32_t aheadFirst_ = 0, aheadCount_ = 0;
    std::vector<char> behind_;
    uint32_t behindFirst_ = 0, behindCount_ = 0;
    uint64_t clock_ = 0;
    uint64_t changes_ = 1;
    uint64_t serial_ = 0;
    bool damaged_ = false;
    bool reserved_ = false;
    Version onDisk_;
    Finger finger_;
};

// For tests only: when set and it returns true, a reservation fails as on a full folder.
inline bool (*reserveFault)() = nullptr;

// Builds a version by appending bytes at its end: the fast way to load a text or a cut.
class Builder {
public:
    explicit Builder(Store& store);
    ~Builder();
    // False when the temporary folder has no room (what was built so far is kept).
    bool append(const char* text, Offset n);
    // The version built; the builder is empty afterwards.
    Version finish();
    Offset bytes() const { return bytes_; }
    int64_t feeds() const { return feeds_; }

private:
    bool flushRun();
    Store& store_;
    std::vector<char> run_; // text blocks waiting to be written, one after another
    int runBlocks_ = 0;
    uint32_t runFirst_ = 0;
    std::vector<Node*> leaves_; // level-1 nodes built so far
    Offset bytes_ = 0;
    int64_t feeds_ = 0;
    int fill_ = 0; // bytes in the block being filled (the last of run_)
};

// The line feeds among n bytes.
int64_t countFeeds(const char* p, Offset n);

// --- index arithmetic, exposed for tests ---
struct Counts {
    Offset bytes;
    int64_t feeds;
};
// Which of count entries holds the byte at offset (skipped: the counts before it); count when
// none does.
int entryOfOffset(const Counts* entries, int count, Offset offset, Counts& skipped);
// Which entry holds the (feed)th line feed (1-based).
int entryOfFeed(const Counts* entries, int count, int64_t feed, Counts& skipped);

} // namespace textstore
