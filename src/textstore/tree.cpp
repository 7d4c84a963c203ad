// The copy-on-write tree of blocks: versions, the block cache, taking and freeing blocks, the
// changes of a version and their commit to the temporary file.
#include "textstore/tree.h"

#include "host/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textstore {

// Keeps texts as trees of counted nodes over blocks of a file, so that versions share what they
// have in common and a change copies only the path it touches. A change first reserves its room,
// then moves changes_ on so that the remembered search position expires, takes each shared node
// and block for itself from the top down, and lets fixTop restore the height. Text blocks pass
// through a small cache, which reads ahead and gathers its writes into runs. A commit writes text
// blocks, then index nodes, then the root in block 0, and holds on to that version until the next
// commit. The Builder makes a whole tree from the leaves up while text is appended.
struct Node {
    // One reference for each version that has the node as its top and for each parent entry that
    // leads to it; ownNode lets a node be changed in place only at 1.
    uint32_t refs = 1;
    uint32_t disk = 0; // its index block once written; 0 before
    int level = 1;     // 1: the entries are text blocks
    int count = 0;
    // Bytes and line feeds of everything below each entry. Searches rely on them alone, so a
    // change below has to be carried into the counts of every node above it.
    Counts counts[NodeEntries];
    Node* child[NodeEntries] = {};   // level > 1
    uint32_t block[NodeEntries] = {}; // level 1

    Counts total() const {
        Counts t{0, 0};
        for (int i = 0; i < count; i++) {
            t.bytes += counts[i].bytes;
            t.feeds += counts[i].feeds;
        }
        return t;
    }
};

namespace {

constexpr int CacheSlots = 16;
// Blocks the file is grown by at a time when it needs room (the last growth may be smaller).
constexpr uint64_t GrowBlocks = 256;
// A run of text blocks the builder and the whole-text reader move in one system call.
constexpr int RunBlocks = 256;
// Blocks a text built (loaded) leaves free in the temporary folder for the changes after it.
constexpr uint64_t LoadMargin = 32;
// Blocks read ahead of one that is looked at, and blocks written together once flushed.
constexpr uint32_t AheadBlocks = 32;
constexpr uint32_t BehindBlocks = 64;

} // namespace

int64_t countFeeds(const char* p, Offset n) {
    int64_t count = 0;
    Offset i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        __m128i sums = _mm_setzero_si128();
        // Each byte lane of sums counts its own matches and holds at most 255, so the lanes are
        // added up and cleared after that many rounds.
        for (int rounds = 0; rounds < 255 && i + 16 <= n; rounds++, i += 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A matching byte compares as 0xFF, which is -1, so subtracting it adds one to its
            // lane.
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(chunk, feed));
        }
        __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        // The sum of absolute differences against zero leaves two totals, one for each half of
        // eight lanes. The upper one is 16-bit word 4; at most 8 * 255 = 2040, it fits there.
        count += _mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4);
    }
#endif
    // The bytes that fill no chunk of 16, or all of them without SSE2: of 37 bytes, two chunks
    // take 32 and this loop takes 5.
    for (; i < n; i++) count += p[i] == '\n';
    return count;
}

int entryOfOffset(const Counts* entries, int count, Offset offset, Counts& skipped) {
    skipped = {0, 0};
    for (int i = 0; i < count; i++) {
        // The comparison is strict, so an offset on a boundary belongs to the later entry: with
        // entries of 10 and 20 bytes, offset 10 gives entry 1 with 10 bytes skipped, and offset 30
        // gives count, which means not found.
        if (offset < skipped.bytes + entries[i].bytes) return i;
        skipped.bytes += entries[i].bytes;
        skipped.feeds += entries[i].feeds;
    }
    return count;
}

int entryOfFeed(const Counts* entries, int count, int64_t feed, Counts& skipped) {
    skipped = {0, 0};
    for (int i = 0; i < count; i++) {
        // Feeds count from 1, so an entry's last feed still belongs to it: with 3, 0 and 2 feeds,
        // feed 3 is in entry 0 and feed 4 in entry 2, with 3 feeds skipped.
        if (feed <= skipped.feeds + entries[i].feeds) return i;
        skipped.bytes += entries[i].bytes;
        skipped.feeds += entries[i].feeds;
    }
    return count;
}

// ---- versions ----

Version::Version(const Version& other)
    : store_(other.store_), top_(other.top_), bytes_(other.bytes_), feeds_(other.feeds_) {
    // Copying a version copies no text: both lead to the same nodes, and the raised count makes a
    // later change to either one copy what it touches.
    if (top_) top_->refs++;
}

Version& Version::operator=(const Version& other) {
    if (this == &other) return *this;
    if (other.top_) other.top_->refs++;
    clear();
    store_ = other.store_;
    top_ = other.top_;
    bytes_ = other.bytes_;
    feeds_ = other.feeds_;
    return *this;
}

Version::Version(Version&& other) noexcept
    : store_(other.store_), top_(other.top_), bytes_(other.bytes_), feeds_(other.feeds_) {
    // The reference moves over without being counted again, so the source must forget its top or
    // its destructor would release a node it no longer holds.
    other.top_ = nullptr;
    other.bytes_ = other.feeds_ = 0;
}

Version& Version::operator=(Version&& other) noexcept {
    if (this == &other) return *this;
    clear();
    store_ = other.store_;
    top_ = other.top_;
    bytes_ = other.bytes_;
    feeds_ = other.feeds_;
    other.top_ = nullptr;
    other.bytes_ = other.feeds_ = 0;
    return *this;
}

Version::~Version() {
    clear();
}

namespace {

// Set as the program exits: the statics that hold versions and the stores they lead into are
// destroyed in no set order, so a version then lets its nodes be.
bool exiting = false;

void noteExit() {
    exiting = true;
}

} // namespace

void Version::clear() {
    // store_ is left as it is, and a version without a top is an empty text, so a cleared version
    // can be filled again.
    if (top_ && store_ && !exiting) store_->releaseNode(top_);
    top_ = nullptr;
    bytes_ = feeds_ = 0;
}

// ---- blocks ----

Store::~Store() {
    detach();
}

void Store::attach(int handle) {
    // Registered once, at the first attach. Exit handlers and destructors of statics run in
    // reverse order, so statics constructed before this point are destroyed after exiting is set.
    static bool registered = std::atexit(noteExit) == 0;
    (void)registered;
    // Comes before the new handle is stored, because detach sets handle_ to -1.
    detach();
    handle_ = handle;
    fileBlocks_ = 2;
    roomUntil_ = 2;
    freeList_.clear();
    // Blocks 0 and 1 count as held from the start, so takeBlock first hands out block 2;
    // releaseBlock ignores both numbers. Block 0 is where commit writes the root.
    refs_.assign(2, 1);
    slots_.assign(CacheSlots, Slot{});
    for (Slot& s : slots_) s.data.assign(TextBlockBytes, '\0');
    damaged_ = false;
    serial_ = 0;
    changes_++;
}

void Store::detach() {
    // Released first, while the counts and slots its blocks are entered in still stand.
    onDisk_.clear();
    behindCount_ = 0;
    aheadCount_ = 0;
    finger_ = Finger{};
    handle_ = -1;
    // Changed blocks still in the cache are dropped, not written, and so is the waiting run; a
    // caller that wants them in the file has to flush before this. The handle is not closed here.
    for (Slot& s : slots_) s.block = 0, s.dirty = false;
    changes_++;
}

void Store::replaceHandle(int handle) {
    writeBehind(); // to the file the blocks were meant for
    aheadCount_ = 0;
    // The same file reopened, or a whole copy of it: the room reserved is its length, and the
    // copy has it too.
    handle_ = handle;
}

void Store::ensureRefs(uint32_t b) {
    // At least doubling keeps a growing file from resizing the table for each block. New entries
    // start at 0, held by nobody.
    if (b >= refs_.size()) refs_.resize(std::max<size_t>(b + 1, refs_.size() * 2), 0);
}

void Store::retainBlock(uint32_t b) {
    ensureRefs(b);
    refs_[b]++;
}

void Store::releaseBlock(uint32_t b) {
    if (b < 2 || b >= refs_.size() || refs_[b] == 0) return;
    if (--refs_[b] > 0) return;
    // The cached bytes go together with the last reference. A dirty slot left behind could later
    // write old text over whatever the block number is used for next.
    for (Slot& s : slots_)
        if (s.block == b) s.block = 0, s.dirty = false;
    freeList_.push_back(b);
}

uint64_t Store::blocksFor(Offset n) const {
    // An upper bound rather than the exact count: n of 0 gives 1, and a whole number of blocks
    // gives one more than it fills.
    return static_cast<uint64_t>(n / TextBlockBytes) + 1;
}

bool Store::reserve(uint64_t count) {
    if (count == 0 || reserved_) return true;
    if (reserveFault && reserveFault()) return false;
    for (;;) {
        // The nodes not written yet have their blocks set aside.
        uint64_t available = freeList_.size() + (roomUntil_ - fileBlocks_);
        // With 3 free blocks, 10 blocks of unused room and 5 pledged to unwritten nodes, a request
        // for 8 just fits; a request for 9 lacks one block and makes the file grow.
        if (available >= count + pledged_) return true;
        if (handle_ < 0) return false;
        uint64_t need = count + pledged_ - available;
        uint64_t grow = std::max(need, GrowBlocks);
        long at = static_cast<long>(roomUntil_) * TextBlockBytes;
        if (host::reserveRoom(handle_, at, static_cast<long>(grow) * TextBlockBytes)) {
            roomUntil_ += grow;
            continue;
        }
        // The folder may refuse the larger step and still have the few blocks really needed, so
        // the exact need is tried before asking for room to be made.
        if (grow > need &&
            host::reserveRoom(handle_, at, static_cast<long>(need) * TextBlockBytes)) {
            roomUntil_ += need;
            continue;
        }
        // When makeRoom reports success the loop starts over and counts afresh, since blocks may
        // have come back to the free list or the folder may have space now.
        if (makeRoom && makeRoom()) continue;
        return false;
    }
}

uint32_t Store::takeBlock() {
    // Callers reserve first: the file grows only into room the folder has given it.
    uint32_t b;
    if (!freeList_.empty()) {
        b = freeList_.back();
        freeList_.pop_back();
    } else {
        b = static_cast<uint32_t>(fileBlocks_++);
        // Keeps roomUntil_ from falling behind fileBlocks_: their difference is unsigned and would
        // wrap to a huge amount of available room.
        if (fileBlocks_ > roomUntil_) roomUntil_ = fileBlocks_;
    }
    ensureRefs(b);
    refs_[b] = 1;
    return b;
}

bool Store::readBlockInto(uint32_t block, char* out, long size) {
    // Blocks still waiting to be written are written first: the file then holds them.
    uint64_t last = block + static_cast<uint64_t>((size + TextBlockBytes - 1) / TextBlockBytes);
    // Half-open ranges: last is one past the final block asked for, with a partial block rounded
    // up. Any overlap with the waiting run sends that run to the file first.
    if (behindCount_ > 0 && block < behindFirst_ + behindCount_ && behindFirst_ < last)
        writeBehind();
    long got = host::readAt(handle_, static_cast<long>(block) * TextBlockBytes, out, size);
    if (got == size) return true;
    if (got < 0) got = 0;
    // After a short or failed read the rest becomes zeros, so the caller gets defined bytes along
    // with the false result.
    std::memset(out + got, 0, static_cast<size_t>(size - got));
    setDamaged(true);
    return false;
}

// Drops the blocks read ahead when a write touches any of them, since their copy would be out of
// date. With blocks 10..41 held, writing 41 drops them and writing 42 does not.
void Store::forgetAhead(uint32_t block, uint32_t count) {
    if (aheadCount_ > 0 && block < aheadFirst_ + aheadCount_ && aheadFirst_ < block + count)
        aheadCount_ = 0;
}

void Store::beforeWriting(uint32_t block, uint32_t count) {
    forgetAhead(block, count);
    // A block waiting to be written may be an older use of the same number (freed, then taken
    // again): it goes first, so that the newer bytes are the ones the file keeps.
    if (behindCount_ > 0 && block < behindFirst_ + behindCount_ && behindFirst_ < block + count)
        writeBehind();
}

bool Store::writeBlock(uint32_t block, const char* data) {
    if (handle_ < 0) return false;
    beforeWriting(block, 1);
    long size = TextBlockBytes;
    if (host::writeAt(handle_, static_cast<long>(block) * TextBlockBytes, data, size) == size)
        return true;
    setDamaged(false);
    return false;
}

bool Store::writeBehind() {
    if (behindCount_ == 0) return true;
    uint32_t first = behindFirst_, count = behindCount_;
    // Cleared before the write, so a run that fails is not tried again by the next call; the
    // failure is passed to setDamaged.
    behindCount_ = 0;
    if (handle_ < 0) return false;
    long size = static_cast<long>(count) * TextBlockBytes;
    if (host::writeAt(handle_, static_cast<long>(first) * TextBlockBytes, behind_.data(), size) ==
        size)
        return true;
    setDamaged(false);
    return false;
}

bool Store::writeLater(uint32_t block, const char* data) {
    forgetAhead(block, 1);
    if (behind_.empty()) behind_.resize(static_cast<size_t>(BehindBlocks) * TextBlockBytes);
    bool ok = true;
    // Only the block that directly follows the run may join it, and only while there is space.
    // With 10, 11 and 12 waiting, 13 is added, whereas 20, or 12 once more, first sends the run
    // out. The result therefore speaks of the earlier run, not of the block just handed in.
    if (behindCount_ > 0 &&
        (block != behindFirst_ + behindCount_ || behindCount_ == BehindBlocks))
        ok = writeBehind();
    if (behindCount_ == 0) behindFirst_ = block;
    std::memcpy(behind_.data() + static_cast<size_t>(behindCount_) * TextBlockBytes, data,
                TextBlockBytes);
    behindCount_++;
    return ok;
}

bool Store::writeSlot(Slot& s) {
    if (!s.dirty || s.block == 0) return true;
    s.dirty = false;
    return writeLater(s.block, s.data.data());
}

// Finds the block's slot or takes over the one used longest ago. Without load the slot still holds
// the bytes of its former block, so the caller has to fill it. The reference holds only until the
// slot is taken over for another block.
Store::Slot& Store::slotFor(uint32_t block, bool load) {
    Slot* victim = &slots_[0];
    for (Slot& s : slots_) {
        if (s.block == block) {
            s.used = ++clock_;
            return s;
        }
        if (s.used < victim->used) victim = &s;
    }
    // Must come before the slot gets its new number, or the old block's changes would be lost or
    // written to the wrong place.
    writeSlot(*victim);
    victim->block = block;
    victim->dirty = false;
    victim->used = ++clock_;
    if (load) loadBlock(block, victim->data.data());
    return *victim;
}

void Store::loadBlock(uint32_t block, char* out) {
    // The blocks after it in the file come along: a text is mostly read in order, and its
    // blocks mostly follow one another.
    if (aheadCount_ == 0 || block < aheadFirst_ || block >= aheadFirst_ + aheadCount_) {
        if (ahead_.empty()) ahead_.resize(static_cast<size_t>(AheadBlocks) * TextBlockBytes);
        // Limited to the blocks in use, so the run does not read past them; the test also keeps
        // the unsigned difference from wrapping. With 40 blocks in the file, block 30 brings 10
        // along.
        uint64_t count = std::min<uint64_t>(AheadBlocks, fileBlocks_ > block ? fileBlocks_ - block : 1);
        // Emptied before the read, so a failed read leaves no run that later lookups could take
        // for good. Only the block asked for is then handed on.
        aheadCount_ = 0;
        if (!readBlockInto(block, ahead_.data(), static_cast<long>(count) * TextBlockBytes)) {
            std::memcpy(out, ahead_.data(), TextBlockBytes);
            return;
        }
        aheadFirst_ = block;
        aheadCount_ = static_cast<uint32_t>(count);
    }
    std::memcpy(out, ahead_.data() + static_cast<size_t>(block - aheadFirst_) * TextBlockBytes,
                TextBlockBytes);
}

const char* Store::blockData(uint32_t block) {
    return slotFor(block, true).data.data();
}

// The slot is marked before the caller changes it. The caller must hold the block alone, as after
// ownBlock, since every version that lists the block sees the new bytes.
char* Store::writableData(uint32_t block) {
    Slot& s = slotFor(block, true);
    s.dirty = true;
    return s.data.data();
}

bool Store::flushCache() {
    bool ok = true;
    // In block order: the writes then go down the file, in runs.
    std::vector<Slot*> dirty;
    for (Slot& s : slots_)
        if (s.dirty && s.block != 0) dirty.push_back(&s);
    std::sort(dirty.begin(), dirty.end(), [](Slot* a, Slot* b) { return a->block < b->block; });
    // writeSlot stands before ok in the condition, so a failure does not keep the remaining slots
    // from being written.
    for (Slot* s : dirty) ok = writeSlot(*s) && ok;
    return writeBehind() && ok;
}

// ---- nodes ----

Node* Store::newNode(int level) {
    // pledged_ counts the nodes without an index block. reserve leaves that many blocks untouched,
    // so that writeNodes can take one for each without reserving again.
    pledged_++;
    Node* n = new Node;
    n->level = level;
    return n;
}

void Store::retainNode(Node* n) {
    n->refs++;
}

// Drops one reference, and with the last one the node's own hold on everything below it. Subtrees
// that other versions also lead to merely lose one reference and stay.
void Store::releaseNode(Node* n) {
    if (--n->refs > 0) return;
    changes_++; // a node at this address later is another one
    for (int i = 0; i < n->count; i++) {
        if (n->level == 1)
            releaseBlock(n->block[i]);
        else
            releaseNode(n->child[i]);
    }
    // Either the index block goes back, or the room pledged for an index block that was never
    // written.
    if (n->disk)
        releaseBlock(n->disk);
    else
        pledged_--;
    delete n;
}

// Makes the node in slot one that may be changed in place. It has to be called from the top down:
// copying a parent adds a reference to each child, and only that shows the next step down that the
// child is shared as well.
Node* Store::ownNode(Node*& slot) {
    Node* n = slot;
    if (n->refs == 1) {
        // Only this slot leads to it: no root on disk does, so its index block is given up.
        if (n->disk) {
            releaseBlock(n->disk);
            n->disk = 0;
            pledged_++;
        }
        return n;
    }
    pledged_++;
    Node* copy = new Node(*n);
    copy->refs = 1;
    copy->disk = 0;
    // The original and the copy both list these entries from now on, so each gets one more
    // reference.
    for (int i = 0; i < copy->count; i++) {
        if (copy->level == 1)
            retainBlock(copy->block[i]);
        else
            retainNode(copy->child[i]);
    }
    // The slot's reference moves to the copy; the original had more than one, so it stays alive.
    n->refs--;
    slot = copy;
    return copy;
}

// Returns a block with the same first length bytes that only the caller's entry refers to. The
// number may differ, so the caller has to store it in its node, and the room for a copy must have
// been reserved.
uint32_t Store::ownBlock(uint32_t b, int length) {
    if (b < refs_.size() && refs_[b] == 1) return b;
    uint32_t copy = takeBlock();
    Slot& from = slotFor(b, true);
    std::vector<char> bytes(from.data.begin(), from.data.begin() + length);
    // Not loaded, because the bytes are overwritten at once; what follows length in the slot has
    // no meaning.
    Slot& to = slotFor(copy, false);
    std::memcpy(to.data.data(), bytes.data(), static_cast<size_t>(length));
    to.dirty = true;
    releaseBlock(b);
    return copy;
}

// ---- reading ----

bool Store::seek(const Version& v, Offset offset, int64_t feed) {
    // feed > 0: the block holding that line feed; else the block holding the byte at offset.
    Finger& f = finger_;
    bool byFeed = feed > 0;
    auto inSpot = [&](const BlockSpot& s) {
        if (byFeed) return feed > s.feedsBefore && feed <= s.feedsBefore + s.feeds;
        return offset >= s.blockStart && offset < s.blockStart + s.length;
    };
    // The finger holds the path to the last block found. It counts only for the same top while
    // changes_ stands still, because nodes are changed in place and a freed address can be used
    // again.
    if (f.top == v.top_ && f.changes == changes_ && !f.nodes.empty()) {
        if (inSpot(f.spot)) return true;
        // The next block: lines are mostly looked up one after another.
        const Node* leaf = f.nodes.back();
        int i = f.at.back();
        // Only within the same leaf; a step into the next leaf goes down from the top again.
        if (i + 1 < leaf->count) {
            BlockSpot next;
            next.block = leaf->block[i + 1];
            next.blockStart = f.spot.blockStart + f.spot.length;
            next.feedsBefore = f.spot.feedsBefore + f.spot.feeds;
            next.length = static_cast<int>(leaf->counts[i + 1].bytes);
            next.feeds = static_cast<int>(leaf->counts[i + 1].feeds);
            if (inSpot(next)) {
                f.at.back() = i + 1;
                f.spot = next;
                // feedFound belonged to the block just left.
                f.feedFound = 0;
                return true;
            }
        }
    }
    f.top = v.top_;
    f.changes = changes_;
    f.nodes.clear();
    f.at.clear();
    f.feedFound = 0;
    const Node* n = v.top_;
    if (!n) return false;
    Offset start = 0;
    int64_t feedsBefore = 0;
    for (;;) {
        Counts skipped;
        // The target is made relative at each level: if feed 12 is wanted and 8 feeds lie before
        // the chosen child, the search goes on in it for feed 4.
        int i = byFeed ? entryOfFeed(n->counts, n->count, feed - feedsBefore, skipped)
                       : entryOfOffset(n->counts, n->count, offset - start, skipped);
        if (i >= n->count) {
            f.nodes.clear();
            return false;
        }
        start += skipped.bytes;
        feedsBefore += skipped.feeds;
        f.nodes.push_back(n);
        f.at.push_back(i);
        if (n->level == 1) {
            f.spot.block = n->block[i];
            f.spot.blockStart = start;
            f.spot.feedsBefore = feedsBefore;
            f.spot.length = static_cast<int>(n->counts[i].bytes);
            f.spot.feeds = static_cast<int>(n->counts[i].feeds);
            return true;
        }
        n = n->child[i];
    }
}

BlockSpot Store::spotOf(const Version& v, Offset offset) {
    if (!seek(v, offset, 0)) return BlockSpot{};
    return finger_.spot;
}

BlockSpot Store::spotOfLine(const Version& v, int64_t line) {
    // Line 1 starts in the first block; line k starts after feed k - 1.
    if (line <= 1) return spotOf(v, 0);
    // This is the block that holds the feed before the line. When that feed is the block's last
    // byte, the line itself starts in the block after it.
    if (!seek(v, 0, line - 1)) return BlockSpot{};
    return finger_.spot;
}

Offset Store::lineStart(const Version& v, int64_t line) {
    if (line <= 1) return 0;
    if (line > v.feeds_ + 1) return v.bytes_;
    // Taken before seek, which may move the finger to another block; the comparison further down
    // needs to know where it stood.
    uint32_t blockBefore = finger_.spot.block;
    uint64_t changesBefore = finger_.changes;
    const Node* topBefore = finger_.top;
    if (!seek(v, 0, line - 1)) return v.bytes_;
    const BlockSpot s = finger_.spot;
    const char* data = blockData(s.block);
    int64_t wanted = line - 1 - s.feedsBefore; // the feed in this block, 1-based
    // From the feed found last in the same block when it comes before the one wanted.
    int64_t seen = 0;
    const char* p = data;
    if (s.block == blockBefore && changesBefore == changes_ && topBefore == v.top_ &&
        finger_.feedFound > 0 && finger_.feedFound <= wanted) {
        // The scan resumes just after the feed found last: from the 40th to the 41st takes one
        // search instead of 41.
        seen = finger_.feedFound;
        p = data + finger_.afterFeed;
        if (seen == wanted) return s.blockStart + finger_.afterFeed;
    }
    const char* end = data + s.length;
    for (;;) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!feed) return v.bytes_; // counts that do not match the block: cannot happen
        p = feed + 1;
        if (++seen == wanted) {
            finger_.feedFound = seen;
            finger_.afterFeed = p - data;
            return s.blockStart + (p - data);
        }
    }
}

void Store::read(const Version& v, Offset offset, Offset n, char* out) {
    while (n > 0) {
        BlockSpot s = spotOf(v, offset);
        // No block holds the offset, as past the end of the text: the rest of the output is
        // zeroed, so the caller still gets n defined bytes.
        if (s.length == 0) {
            std::memset(out, 0, static_cast<size_t>(n));
            return;
        }
        const char* data = blockData(s.block);
        Offset in = offset - s.blockStart;
        Offset take = std::min<Offset>(n, s.length - in);
        std::memcpy(out, data + in, static_cast<size_t>(take));
        out += take;
        offset += take;
        n -= take;
    }
}

// Hands the bytes to take in order, in pieces as long as possible. A take that returns false ends
// the walk, which still counts as success; false here means a failed write or read, or an offset
// without a block. The pieces lie in a buffer that is used again, so they hold only during the
// call.
bool Store::forEachPiece(const Version& v, Offset offset, Offset n, Take take, void* context) {
    if (n <= 0) return true;
    // Blocks the cache changed are written first: runs are read straight from the file.
    if (!flushCache()) return false;
    std::vector<char> run(static_cast<size_t>(RunBlocks) * TextBlockBytes);
    while (n > 0) {
        BlockSpot s = spotOf(v, offset);
        if (s.length == 0) return false;
        // The blocks after this one in the same leaf that follow it in the file come along, in
        // one read; each is then given apart (it may hold fewer bytes than a block).
        const Node* leaf = finger_.nodes.back();
        int i = finger_.at.back();
        int count = 1;
        Offset bytes = s.length;
        // The run ends at the end of the leaf, at a gap in the block numbers, at the buffer's
        // size, or once it covers the bytes asked for.
        while (i + count < leaf->count && count < RunBlocks &&
               leaf->block[i + count] == s.block + static_cast<uint32_t>(count) &&
               bytes < (offset - s.blockStart) + n) {
            bytes += leaf->counts[i + count].bytes;
            count++;
        }
        if (!readBlockInto(s.block, run.data(), static_cast<long>(count) * TextBlockBytes))
            return false;
        Offset blockStart = s.blockStart;
        int64_t feedsBefore = s.feedsBefore;
        uint64_t changesBefore = changes_;
        // A piece goes on into the next block while the blocks are full: their bytes follow one
        // another in the run.
        const char* piece = nullptr;
        Offset pieceBytes = 0;
        for (int k = 0; k < count && n > 0; k++) {
            Offset length = leaf->counts[i + k].bytes;
            Offset in = offset - blockStart;
            if (in < length) {
                Offset give = std::min<Offset>(n, length - in);
                const char* at = run.data() + static_cast<size_t>(k) * TextBlockBytes + in;
                // A block that is not full leaves a gap in the buffer before the next one, so the
                // piece gathered so far is handed over and a new one begins.
                if (piece && piece + pieceBytes != at) {
                    if (!take(piece, pieceBytes, context)) return true;
                    piece = nullptr;
                }
                if (!piece) piece = at, pieceBytes = 0;
                pieceBytes += give;
                offset += give;
                n -= give;
            }
            if (k + 1 < count) {
                blockStart += length;
                feedsBefore += leaf->counts[i + k].feeds;
            }
        }
        if (piece && !take(piece, pieceBytes, context)) return true;
        // The finger on the last block given, unless a take changed the store (it is then
        // found again).
        if (count > 1 && changes_ == changesBefore && finger_.top == v.top_ &&
            !finger_.nodes.empty()) {
            // The next spotOf then starts from the last block of the run, and finds the one after
            // it in the same leaf without a descent.
            finger_.at.back() = i + count - 1;
            finger_.spot.block = leaf->block[i + count - 1];
            finger_.feedFound = 0;
            finger_.spot.blockStart = blockStart;
            finger_.spot.feedsBefore = feedsBefore;
            finger_.spot.length = static_cast<int>(leaf->counts[i + count - 1].bytes);
            finger_.spot.feeds = static_cast<int>(leaf->counts[i + count - 1].feeds);
        }
    }
    return true;
}

// ---- changing ----

namespace {

// The pieces of prefix + text + suffix, in blocks of even size.
struct PieceSource {
    const char* parts[3];
    Offset sizes[3];
    int part = 0;
    Offset at = 0;

    // Copies the next n bytes across the three parts. Empty parts are skipped, such as the prefix
    // of an insertion at a block's start; asking for more than the parts hold would run past the
    // last one.
    void take(char* out, Offset n) {
        while (n > 0) {
            while (at == sizes[part]) part++, at = 0;
            Offset step = std::min(n, sizes[part] - at);
            std::memcpy(out, parts[part] + at, static_cast<size_t>(step));
            out += step;
            at += step;
            n -= step;
        }
    }
};

// One node entry outside its node: child is used above level 1 and block at level 1, the other
// being null or 0.
struct Entry {
    Counts counts;
    Node* child;
    uint32_t block;
};

// Puts entries into node (the first NodeEntries) and new nodes of its level (the rest, in
// even shares), which go to extra for the parent to list.
void spreadEntries(Store& store, Node* node, const std::vector<Entry>& entries,
                   std::vector<Node*>& extra) {
    size_t total = entries.size();
    // Rounded up to the fewest nodes that hold all the entries.
    size_t nodes = (total + NodeEntries - 1) / NodeEntries;
    if (nodes == 0) nodes = 1;
    size_t at = 0;
    for (size_t k = 0; k < nodes; k++) {
        // The first nodes take the remainder: 10 entries over 3 nodes become 4, 3 and 3.
        size_t share = total / nodes + (k < total % nodes ? 1 : 0);
        Node* n = k == 0 ? node : store.newNode(node->level);
        n->count = static_cast<int>(share);
        // References move with the entries and are not counted again, so an entry must end up in
        // exactly one node.
        for (size_t i = 0; i < share; i++, at++) {
            n->counts[i] = entries[at].counts;
            n->child[i] = entries[at].child;
            n->block[i] = entries[at].block;
        }
        if (k > 0) extra.push_back(n);
    }
}


std::vector<Entry> entriesOf(const Node* n) {
    // A plain copy without new references. It is needed because spreadEntries overwrites the node
    // that the entries come from.
    std::vector<Entry> e(static_cast<size_t>(n->count));
    for (int i = 0; i < n->count; i++) e[static_cast<size_t>(i)] = {n->counts[i], n->child[i], n->block[i]};
    return e;
}

} // namespace

void Store::releaseEntry(Node* node, int i, Offset& bytesGone, int64_t& feedsGone) {
    bytesGone += node->counts[i].bytes;
    feedsGone += node->counts[i].feeds;
    if (node->level == 1)
        releaseBlock(node->block[i]);
    else
        releaseNode(node->child[i]);
}

bool Store::eraseIn(Node*& slot, Offset offset, Offset n, Offset& bytesGone, int64_t& feedsGone) {
    // Made the slot's own before any count or entry changes; otherwise other versions would lose
    // the text too.
    Node* node = ownNode(slot);
    Offset start = 0;
    bool ok = true;
    int i = 0;
    while (i < node->count && n > 0) {
        Offset length = node->counts[i].bytes;
        if (offset >= start + length) {
            start += length;
            i++;
            continue;
        }
        Offset a = offset - start;
        // a..b is the part of this entry that goes. Erasing 5 bytes at 8 from entries of 10 and 10
        // takes 8..10 of the first, then 0..3 of the second, leaving 8 and 7.
        Offset b = std::min(length, a + n);
        Offset gone = b - a;
        if (a == 0 && b == length) {
            // The whole entry goes.
            releaseEntry(node, i, bytesGone, feedsGone);
            // Closes the gap without advancing i, since the entry after the erased one now stands
            // at i.
            for (int k = i; k + 1 < node->count; k++) {
                node->counts[k] = node->counts[k + 1];
                node->child[k] = node->child[k + 1];
                node->block[k] = node->block[k + 1];
            }
            node->count--;
        } else if (node->level == 1) {
            uint32_t b0 = ownBlock(node->block[i], static_cast<int>(length));
            node->block[i] = b0;
            char* data = writableData(b0);
            // Counted before the move below overwrites the erased bytes.
            int64_t feeds = countFeeds(data + a, gone);
            std::memmove(data + a, data + b, static_cast<size_t>(length - b));
            node->counts[i].bytes -= gone;
            node->counts[i].feeds -= feeds;
            bytesGone += gone;
            feedsGone += feeds;
            start += node->counts[i].bytes;
            i++;
        } else {
            // The totals run on through the whole recursion, so this child's share is the
            // difference between before and after.
            Offset bytesBefore = bytesGone;
            int64_t feedsBefore = feedsGone;
            ok = eraseIn(node->child[i], a, gone, bytesGone, feedsGone) && ok;
            node->counts[i].bytes -= bytesGone - bytesBefore;
            node->counts[i].feeds -= feedsGone - feedsBefore;
            // An emptied child is not kept: no entry below the top is left leading to a node
            // without entries.
            if (node->child[i]->count == 0) {
                releaseNode(node->child[i]);
                for (int k = i; k + 1 < node->count; k++) {
                    node->counts[k] = node->counts[k + 1];
                    node->child[k] = node->child[k + 1];
                }
                node->count--;
            } else {
                start += node->counts[i].bytes;
                i++;
            }
        }
        n -= gone;
        offset = start; // what is left to erase begins where the entry ends now
    }
    return ok;
}

// Blocks a change takes: the text blocks it writes, and an index block for each node it copies or
// makes (its path from the top, and the nodes a split adds).
uint64_t Store::roomForErase(const Version& v) const {
    int depth = v.top_ ? v.top_->level : 1;
    return static_cast<uint64_t>(2 + depth + 1);
}

uint64_t Store::roomForChange(const Version& v, bool erasing, Offset n) const {
    // A text without a top counts as one level, because an insertion has to make a leaf for it.
    int depth = v.top_ ? v.top_->level : 1;
    uint64_t blocks = (erasing ? 2 : 0) + (n > 0 ? blocksFor(n) + 1 : 0);
    return blocks + static_cast<uint64_t>(depth + 1) + 2 * (blocks / (NodeEntries / 2));
}

uint64_t Store::roomForInsert(const Version& v, Offset n) const {
    int depth = v.top_ ? v.top_->level : 1;
    uint64_t blocks = blocksFor(n) + 1;
    return blocks + static_cast<uint64_t>(depth + 1) + 2 * (blocks / (NodeEntries / 2));
}

uint64_t Store::roomForEraseRanges(const Version& v, size_t ranges) const {
    // Each range may copy the two blocks at its ends; no block is copied twice.
    uint64_t room = static_cast<uint64_t>(ranges) * 2 + roomForErase(v) * 2;
    return std::min<uint64_t>(room, 2 * blocksFor(v.bytes_) + 16);
}

// Erases several ranges in one pass. They must be in ascending order without overlap, with offsets
// in the text as it was before the pass; base is where this node begins in that text. Entries that
// stay are moved down over those that went.
void Store::eraseRangesIn(Node*& slot, Offset base, const Range* first, const Range* last,
                          Offset& bytesGone, int64_t& feedsGone) {
    Node* node = ownNode(slot);
    int kept = 0;
    Offset start = base;
    const Range* r = first;
    for (int i = 0; i < node->count; i++) {
        Offset length = node->counts[i].bytes;
        Offset end = start + length;
        // The ranges that reach into this entry: from r (the first not ending before it) on.
        while (r < last && r->offset + r->bytes <= start) r++;
        const Range* q = r;
        while (q < last && q->offset < end) q++;
        bool keep = true;
        if (q > r) {
            // An entry covered by a single range goes without being read. One covered by several
            // adjoining ranges takes the slower way and is dropped there once nothing is left.
            if (q - r == 1 && r->offset <= start && r->offset + r->bytes >= end) {
                keep = false;
                releaseEntry(node, i, bytesGone, feedsGone);
            } else if (node->level == 1) {
                uint32_t b = ownBlock(node->block[i], static_cast<int>(length));
                node->block[i] = b;
                char* data = writableData(b);
                // at is the next old byte to look at and out the end of what is kept. In a block
                // of 10, ranges of 2 bytes at 2 and 1 byte at 6 move bytes 4..5 to 2, then 7..9 to
                // 4, leaving 7.
                Offset out = 0, at = 0;
                int64_t feeds = 0;
                for (const Range* k = r; k < q; k++) {
                    Offset a = std::max<Offset>(k->offset - start, 0);
                    Offset e = std::min<Offset>(k->offset + k->bytes - start, length);
                    if (a > at) std::memmove(data + out, data + at, static_cast<size_t>(a - at));
                    out += a - at;
                    // The bytes are still there to count, as the kept bytes moved before this end
                    // at or below a.
                    feeds += countFeeds(data + a, e - a);
                    at = e;
                }
                if (length > at) std::memmove(data + out, data + at, static_cast<size_t>(length - at));
                out += length - at;
                bytesGone += length - out;
                feedsGone += feeds;
                node->counts[i].bytes = out;
                node->counts[i].feeds -= feeds;
                keep = out > 0;
                if (!keep) releaseBlock(node->block[i]);
            } else {
                Offset bytesBefore = bytesGone;
                int64_t feedsBefore = feedsGone;
                eraseRangesIn(node->child[i], start, r, q, bytesGone, feedsGone);
                node->counts[i].bytes -= bytesGone - bytesBefore;
                node->counts[i].feeds -= feedsGone - feedsBefore;
                keep = node->child[i]->count > 0;
                if (!keep) releaseNode(node->child[i]);
            }
            // The last range may go on into the next entry.
            if (q > r && (q - 1)->offset + (q - 1)->bytes > end) r = q - 1;
            else r = q;
        }
        if (keep) {
            node->counts[kept] = node->counts[i];
            node->child[kept] = node->child[i];
            node->block[kept] = node->block[i];
            kept++;
        }
        // Advances by the entry's length before the erasure, because the ranges are given in those
        // offsets.
        start = end;
    }
    node->count = kept;
}

bool Store::eraseRanges(Version& v, const std::vector<Range>& ranges) {
    if (ranges.empty() || !v.top_) return true;
    // All the room is reserved before anything is touched, so a refusal leaves the version as it
    // was.
    if (!reserve(roomForEraseRanges(v, ranges.size()))) return false;
    Offset bytesGone = 0;
    int64_t feedsGone = 0;
    changes_++;
    eraseRangesIn(v.top_, 0, ranges.data(), ranges.data() + ranges.size(), bytesGone, feedsGone);
    v.bytes_ -= bytesGone;
    v.feeds_ -= feedsGone;
    std::vector<Node*> none;
    fixTop(v, none);
    return true;
}

bool Store::erase(Version& v, Offset offset, Offset n) {
    if (n <= 0 || !v.top_) return true;
    // A range that reaches outside the text is refused as a whole, not cut to fit.
    if (offset < 0 || offset + n > v.bytes_) return false;
    if (!reserve(roomForErase(v))) return false;
    Offset bytesGone = 0;
    int64_t feedsGone = 0;
    // Moved on before the nodes change, so that no search goes by the old counts.
    changes_++;
    eraseIn(v.top_, offset, n, bytesGone, feedsGone);
    v.bytes_ -= bytesGone;
    v.feeds_ -= feedsGone;
    std::vector<Node*> none;
    fixTop(v, none);
    return true;
}

bool Store::insertIn(Node*& slot, Offset offset, const char* text, Offset n, std::vector<Node*>& extra,
                     int64_t& feedsAdded) {
    Node* node = ownNode(slot);
    if (node->level == 1) {
        // The block to grow: the one holding offset, or the one it ends (an insertion at the
        // end of a block goes into it when it has the room, else into the next).
        int i = 0;
        Offset start = 0;
        while (i < node->count && offset > start + node->counts[i].bytes) {
            start += node->counts[i].bytes;
            i++;
        }
        // At the seam of two blocks the first one takes the text if it fits, which keeps it
        // filled; otherwise the text goes to the start of the second. The leaf's last block has no
        // such second choice and is split.
        if (i < node->count && offset == start + node->counts[i].bytes && i + 1 < node->count &&
            node->counts[i].bytes + n > TextBlockBytes) {
            start += node->counts[i].bytes;
            i++;
        }
        int64_t feeds = countFeeds(text, n);
        feedsAdded += feeds;
        // insert has checked the offset against the text's length, so the end of the entries is
        // reached only in a leaf without any.
        if (i == node->count) {
            // An empty node (an empty text): the text makes blocks of its own.
            node->count = 0;
            i = 0;
            start = 0;
        } else if (node->counts[i].bytes + n <= TextBlockBytes) {
            Offset length = node->counts[i].bytes;
            Offset in = offset - start;
            uint32_t b = ownBlock(node->block[i], static_cast<int>(length));
            node->block[i] = b;
            char* data = writableData(b);
            // Opens a gap of n bytes at in; memmove is needed since the old and new places of the
            // tail may overlap.
            std::memmove(data + in + n, data + in, static_cast<size_t>(length - in));
            std::memcpy(data + in, text, static_cast<size_t>(n));
            node->counts[i].bytes += n;
            node->counts[i].feeds += feeds;
            return true;
        }
        // The block and the text become blocks of even size.
        char prefix[TextBlockBytes], suffix[TextBlockBytes];
        Offset in = 0, length = 0;
        bool replacing = i < node->count;
        if (replacing) {
            length = node->counts[i].bytes;
            in = offset - start;
            // Both halves are copied out of the cache, because making the new blocks below may
            // take over the slot they are in.
            const char* data = blockData(node->block[i]);
            std::memcpy(prefix, data, static_cast<size_t>(in));
            std::memcpy(suffix, data + in, static_cast<size_t>(length - in));
        }
        Offset total = length + n;
        Offset pieces = (total + TextBlockBytes - 1) / TextBlockBytes;
        PieceSource source{{prefix, text, suffix}, {in, n, length - in}};
        std::vector<Entry> made;
        made.reserve(static_cast<size_t>(pieces));
        std::vector<char> block(TextBlockBytes);
        for (Offset k = 0; k < pieces; k++) {
            // Even sizes leave room in each block for later typing. If a block held 100 bytes, a
            // block of 90 and a text of 130 would give 3 blocks of 74, 73 and 73.
            Offset size = total / pieces + (k < total % pieces ? 1 : 0);
            source.take(block.data(), size);
            uint32_t b = takeBlock();
            Slot& s = slotFor(b, false);
            std::memcpy(s.data.data(), block.data(), static_cast<size_t>(size));
            s.dirty = true;
            made.push_back({{size, countFeeds(block.data(), size)}, nullptr, b});
        }
        std::vector<Entry> entries = entriesOf(node);
        if (replacing) {
            // Gives up only this leaf's reference; another version that lists the block keeps it
            // unchanged.
            releaseBlock(node->block[i]);
            entries.erase(entries.begin() + i);
        }
        entries.insert(entries.begin() + i, made.begin(), made.end());
        spreadEntries(*this, node, entries, extra);
        return true;
    }
    int i = 0;
    Offset start = 0;
    while (i + 1 < node->count && offset > start + node->counts[i].bytes) {
        start += node->counts[i].bytes;
        i++;
    }
    // An insertion where one child ends and the next begins goes to the next one.
    if (i + 1 < node->count && offset == start + node->counts[i].bytes) {
        start += node->counts[i].bytes;
        i++;
    }
    std::vector<Node*> childExtra;
    bool ok = insertIn(node->child[i], offset - start, text, n, childExtra, feedsAdded);
    // Added up anew rather than increased by n: a child that was split has passed some of its
    // entries to childExtra.
    node->counts[i] = node->child[i]->total();
    if (childExtra.empty()) return ok;
    std::vector<Entry> entries = entriesOf(node);
    std::vector<Entry> added;
    for (Node* c : childExtra) added.push_back({c->total(), c, 0});
    // Directly behind the child they were split from, which keeps the entries in text order.
    entries.insert(entries.begin() + i + 1, added.begin(), added.end());
    spreadEntries(*this, node, entries, extra);
    return ok;
}

void Store::fixTop(Version& v, std::vector<Node*>& extra) {
    // The old top was split: a new one a level higher lists it and its new siblings. Should these
    // not fit in one node, that top is itself split and the loop adds another level.
    while (!extra.empty()) {
        std::vector<Entry> entries;
        entries.push_back({v.top_->total(), v.top_, 0});
        for (Node* c : extra) entries.push_back({c->total(), c, 0});
        Node* top = newNode(v.top_->level + 1);
        std::vector<Node*> more;
        spreadEntries(*this, top, entries, more);
        v.top_ = top;
        extra = std::move(more);
    }
    // A top that lists one node gives way to it; an empty one goes.
    while (v.top_ && v.top_->count == 0) {
        releaseNode(v.top_);
        v.top_ = nullptr;
    }
    while (v.top_ && v.top_->level > 1 && v.top_->count == 1) {
        Node* only = v.top_->child[0];
        // Must precede the release: freeing the old top drops its reference to the child, which
        // could otherwise be the last one.
        retainNode(only);
        releaseNode(v.top_);
        v.top_ = only;
    }
}

bool Store::insert(Version& v, Offset offset, const char* text, Offset n) {
    if (n <= 0) return true;
    if (offset < 0 || offset > v.bytes_) return false;
    if (!reserve(roomForInsert(v, n))) return false;
    changes_++;
    // An empty version may not know its store yet, and without it clear would never release the
    // nodes made here.
    v.store_ = this;
    if (!v.top_) v.top_ = newNode(1);
    std::vector<Node*> extra;
    int64_t feeds = 0;
    insertIn(v.top_, offset, text, n, extra, feeds);
    v.bytes_ += n;
    v.feeds_ += feeds;
    fixTop(v, extra);
    return true;
}

bool Store::replaceInBlock(Node*& slot, Offset offset, Offset n, const char* text, Offset m,
                           int64_t& feedDelta) {
    // Relies on the check in replace: the n bytes lie in one block, and the result fits it and is
    // not empty. The recursion therefore needs no splits and no removals.
    Node* node = ownNode(slot);
    Counts skipped;
    int i = entryOfOffset(node->counts, node->count, offset, skipped);
    Offset in = offset - skipped.bytes;
    if (node->level > 1) {
        replaceInBlock(node->child[i], in, n, text, m, feedDelta);
    } else {
        Offset length = node->counts[i].bytes;
        uint32_t b = ownBlock(node->block[i], static_cast<int>(length));
        node->block[i] = b;
        char* data = writableData(b);
        int64_t gone = countFeeds(data + in, n);
        int64_t added = countFeeds(text, m);
        // Moves the tail to where the new text will end. Replacing 3 bytes at 5 by 6 in a block of
        // 20 moves 12 bytes from 8 to 11, and the block becomes 23 long.
        std::memmove(data + in + m, data + in + n, static_cast<size_t>(length - in - n));
        std::memcpy(data + in, text, static_cast<size_t>(m));
        feedDelta = added - gone;
    }
    node->counts[i].bytes += m - n;
    // feedDelta is set at the leaf and then applied at each level on the way back up.
    node->counts[i].feeds += feedDelta;
    return true;
}

bool Store::replace(Version& v, Offset offset, Offset n, const char* text, Offset m) {
    // The fast way needs the old bytes in one block, with room for the new ones.
    bool oneBlock = v.top_ && n > 0 && offset >= 0 && offset + n <= v.bytes_;
    if (oneBlock) {
        // A walk that only reads, so that nothing has been copied if the fast way turns out not to
        // apply.
        const Node* node = v.top_;
        Offset at = offset;
        for (;;) {
            Counts skipped;
            int i = entryOfOffset(node->counts, node->count, at, skipped);
            if (i >= node->count) {
                oneBlock = false;
                break;
            }
            at -= skipped.bytes;
            Offset length = node->counts[i].bytes;
            if (at + n > length) {
                oneBlock = false;
                break;
            }
            if (node->level == 1) {
                // A result of no bytes goes the other way, since an entry left empty has to be
                // taken out of the tree, which erase does.
                oneBlock = length - n + m <= TextBlockBytes && length - n + m > 0;
                break;
            }
            node = node->child[i];
        }
    }
    if (!oneBlock) return erase(v, offset, n) && insert(v, offset, text, m);
    if (!reserve(roomForChange(v, true, m))) return false;
    changes_++;
    int64_t feedDelta = 0;
    replaceInBlock(v.top_, offset, n, text, m, feedDelta);
    v.bytes_ += m - n;
    v.feeds_ += feedDelta;
    return true;
}

// ---- disk ----

bool Store::writeNodes(Node* n) {
    // A node that has an index block is unchanged since it was written, and so is everything below
    // it, as ownNode clears disk along the path of a change. Hence only new or changed nodes are
    // written.
    if (n->disk) return true;
    bool ok = true;
    layout::IndexEntry entries[NodeEntries];
    for (int i = 0; i < n->count; i++) {
        uint64_t block = n->level == 1 ? n->block[i] : 0;
        if (n->level > 1) {
            // Children first, because this node's entry has to hold the block number the child
            // gets here.
            ok = writeNodes(n->child[i]) && ok;
            block = n->child[i]->disk;
        }
        entries[i] = {block, static_cast<uint64_t>(n->counts[i].bytes),
                      static_cast<uint64_t>(n->counts[i].feeds)};
    }
    // No reserve is needed, as newNode and ownNode pledged this block; taking it settles the
    // pledge.
    uint32_t b = takeBlock();
    pledged_--;
    unsigned char out[TextBlockBytes];
    layout::encodeIndex(n->level, entries, n->count, out);
    ok = writeBlock(b, reinterpret_cast<const char*>(out)) && ok;
    n->disk = b;
    return ok;
}

namespace {

uint64_t unwrittenNodes(const Node* n) {
    // Stops at a written node, whose whole subtree is written as well.
    if (n->disk) return 0;
    uint64_t count = 1;
    if (n->level > 1)
        for (int i = 0; i < n->count; i++) count += unwrittenNodes(n->child[i]);
    return count;
}

} // namespace

bool Store::writeIndex(const Version& v) {
    return !v.top_ || writeNodes(v.top_);
}

bool Store::commit(const Version& v, uint32_t marks) {
    if (handle_ < 0) return false;
    // The index blocks' room was set aside as their nodes were made; a commit that still finds
    // too little writes nothing.
    uint64_t nodes = v.top_ ? unwrittenNodes(v.top_) : 0;
    if (freeList_.size() + (roomUntil_ - fileBlocks_) < nodes && !reserve(0 + nodes)) return false;
    // The text blocks go out before the index that names them, and both before the root. If one of
    // these writes fails, block 0 is not touched and still names the text committed before.
    bool ok = flushCache();
    if (v.top_) ok = writeNodes(v.top_) && ok;
    if (!ok) return false; // the failed write said so
    layout::Root r{};
    r.marks = marks;
    r.top = v.top_ ? v.top_->disk : 0;
    r.depth = v.top_ ? static_cast<uint32_t>(v.top_->level) : 0;
    r.bytes = static_cast<uint64_t>(v.bytes_);
    r.feeds = static_cast<uint64_t>(v.feeds_);
    r.serial = ++serial_;
    unsigned char out[TextBlockBytes];
    layout::encodeRoot(r, out);
    if (host::writeAt(handle_, 0, out, TextBlockBytes) != TextBlockBytes) {
        setDamaged(false);
        return false;
    }
    // Only now does the former version let go of its blocks. Until the new root was written they
    // had to stay unused, because block 0 still led to them.
    onDisk_ = v;
    return true;
}

// ---- the builder ----

Builder::Builder(Store& store) : store_(store) {}

Builder::~Builder() {
    // Leaves that finish has not taken over give their blocks back; after finish there are none.
    for (Node* n : leaves_) store_.releaseNode(n);
}

bool Builder::flushRun() {
    if (runBlocks_ == 0) return true;
    // Runs bypass the cache's write path, so what was read ahead for these blocks is dropped, and
    // older bytes waiting for the same numbers go out before the new ones.
    store_.beforeWriting(runFirst_, static_cast<uint32_t>(runBlocks_));
    bool ok = host::writeAt(store_.handle_, static_cast<long>(runFirst_) * TextBlockBytes,
                            run_.data(), static_cast<long>(runBlocks_) * TextBlockBytes) ==
              static_cast<long>(runBlocks_) * TextBlockBytes;
    if (!ok) store_.setDamaged(false);
    // Reset after a failure too: the run is not written a second time, and the next append begins
    // a new block.
    runBlocks_ = 0;
    fill_ = 0;
    return ok;
}

bool Builder::append(const char* text, Offset n) {
    if (run_.empty()) run_.assign(static_cast<size_t>(RunBlocks) * TextBlockBytes, '\0');
    while (n > 0) {
        if (runBlocks_ == 0 || fill_ == TextBlockBytes) {
            // A new block, written with the run when it follows the run's last one in the file.
            // A load that would leave the folder without room for a few changes stops short (a
            // small text needs little).
            uint64_t margin = std::min<uint64_t>(LoadMargin, static_cast<uint64_t>(bytes_ / TextBlockBytes / 8));
            // The margin is an eighth of the blocks filled so far, up to LoadMargin: 80 blocks ask
            // for 10 spare ones, and from 256 on it stays at 32.
            if (!store_.reserve(1 + margin)) return false;
            uint32_t b = store_.takeBlock();
            // A block from the free list need not follow the last one, and a run is written as one
            // stretch of the file, so it ends here.
            if (runBlocks_ == RunBlocks || (runBlocks_ > 0 && b != runFirst_ + static_cast<uint32_t>(runBlocks_))) {
                if (!flushRun()) return false;
            }
            if (runBlocks_ == 0) runFirst_ = b;
            runBlocks_++;
            fill_ = 0;
            if (leaves_.empty() || leaves_.back()->count == NodeEntries)
                leaves_.push_back(store_.newNode(1));
            Node* leaf = leaves_.back();
            leaf->block[leaf->count] = b;
            // The entry starts empty and grows with each step below, so the leaf's counts match
            // the bytes copied at any time.
            leaf->counts[leaf->count] = {0, 0};
            leaf->count++;
        }
        Offset room = TextBlockBytes - fill_;
        Offset step = std::min(room, n);
        char* at = run_.data() + static_cast<size_t>(runBlocks_ - 1) * TextBlockBytes + fill_;
        std::memcpy(at, text, static_cast<size_t>(step));
        int64_t feeds = countFeeds(text, step);
        Node* leaf = leaves_.back();
        leaf->counts[leaf->count - 1].bytes += step;
        leaf->counts[leaf->count - 1].feeds += feeds;
        fill_ += static_cast<int>(step);
        bytes_ += step;
        feeds_ += feeds;
        text += step;
        n -= step;
    }
    return true;
}

Version Builder::finish() {
    // Writes out the partly filled last run. A failure does not show in the version returned;
    // flushRun reports it through setDamaged.
    flushRun();
    Version v;
    v.store_ = &store_;
    store_.changes_++;
    std::vector<Node*> level = std::move(leaves_);
    leaves_.clear();
    // Each pass puts a level of parents above the last, until one node is left. If a node held 4
    // entries, 9 leaves would get 3 parents with 4, 4 and 1, and those a single top. The nodes'
    // references pass to their parents uncounted.
    while (level.size() > 1) {
        std::vector<Node*> up;
        for (size_t i = 0; i < level.size(); i++) {
            if (up.empty() || up.back()->count == NodeEntries) up.push_back(store_.newNode(level[i]->level + 1));
            Node* p = up.back();
            p->child[p->count] = level[i];
            p->counts[p->count] = level[i]->total();
            p->count++;
        }
        level = std::move(up);
    }
    // Without any text there are no leaves, and the version stays without a top, which is how an
    // empty text is kept.
    if (!level.empty()) {
        v.top_ = level[0];
        Counts t = v.top_->total();
        v.bytes_ = t.bytes;
        v.feeds_ = t.feeds;
    }
    // Together with the emptied leaves_ and the run that flushRun reset, this leaves the builder
    // ready for another text.
    bytes_ = 0;
    feeds_ = 0;
    return v;
}

} // namespace textstore
