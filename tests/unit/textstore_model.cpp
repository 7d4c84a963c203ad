// The model test: random sequences of insertText, deleteText, changeText, undoChange,
// redoChange, writes and the global delete of marked lines on a text of many blocks agree with
// a plain vector of lines and a list of its versions after every step: the text, the marks, the
// cursor an undo or redo brings back and the modified mark; the global delete also with the
// numbered buffers, the cursor and what the redraw is told, as deleting the lines one by one
// does.
#include "textstore_support.h"

#include <deque>
#include <random>
#include <tuple>

using namespace support;
using textstore::blocks;
using textstore::lines;

namespace {

// The text as a vector of lines, changed by the rules the primitives promise.
struct Model {
    std::vector<std::string> text;
    std::array<Position, MarkCount> marks{};
    std::deque<std::string> numbered; // buffer 1 first, each a line with its line feed

    LineNumber count() const { return static_cast<LineNumber>(text.size()); }
    int length(LineNumber l) const { return static_cast<int>(text[l - 1].size()); }

    Position clamp(Position p) const {
        LineNumber l = lineOf(p);
        if (l < 1) return makePosition(1, 0);
        if (l > count()) return makePosition(count() + 1, 0);
        return columnOf(p) > length(l) ? makePosition(l, length(l)) : p;
    }
    std::string flat() const {
        std::string s;
        for (const auto& l : text) s += l + "\n";
        return s;
    }
    size_t offset(Position p) const {
        size_t o = 0;
        for (LineNumber l = 1; l < lineOf(p); l++) o += text[l - 1].size() + 1;
        return o + (lineOf(p) <= count() ? static_cast<size_t>(columnOf(p)) : 0);
    }
    void setFlat(const std::string& s) {
        text.clear();
        size_t start = 0;
        while (start < s.size()) {
            size_t feed = s.find('\n', start);
            text.push_back(s.substr(start, feed - start));
            start = feed + 1;
        }
    }
    void normalizeDelete(Position& from, Position& to) const {
        from = clamp(from);
        to = clamp(to);
        if (lineOf(to) > count() && columnOf(from) != 0)
            to = makePosition(count(), length(count()));
    }
    void remove(Position from, Position to) {
        for (Position& m : marks) {
            if (m < from) continue;
            if (m < to)
                m = NoPosition;
            else if (lineOf(m) == lineOf(to))
                m = lineOf(from) == lineOf(to)
                        ? plusColumns(m, -(columnOf(to) - columnOf(from)))
                        : makePosition(lineOf(from), columnOf(from) + columnOf(m) - columnOf(to));
            else
                m = plusLines(m, -(lineOf(to) - lineOf(from)));
        }
        std::string s = flat();
        s.erase(offset(from), offset(to) - offset(from));
        setFlat(s);
        if (text.empty()) text.push_back("");
    }
    // The insertion on a clamped position; closing adds the line feed of a last line.
    void insert(Position at, const std::string& t) {
        bool close = lineOf(at) > count() && !t.empty() && t.back() != '\n';
        std::string body = close ? t + "\n" : t;
        int feeds = 0;
        for (char c : body) feeds += c == '\n';
        int tail = static_cast<int>(
            body.size() - (body.rfind('\n') == std::string::npos ? 0 : body.rfind('\n') + 1));
        for (Position& m : marks) {
            if (m < at || m == NoPosition) continue;
            if (lineOf(m) > lineOf(at))
                m = plusLines(m, feeds);
            else if (feeds == 0)
                m = plusColumns(m, tail);
            else
                m = makePosition(lineOf(at) + feeds, tail + columnOf(m) - columnOf(at));
        }
        std::string s = flat();
        s.insert(offset(at), body);
        setFlat(s);
    }
};

class Model_ : public StoreTest {};

// One version of the text: what a finished change group left, the cursor that group began at,
// and the lines it touched (first..oldLast before it, first..newLast after it; every line
// outside them only moved).
struct Version {
    std::vector<std::string> text;
    Position cursor;
    LineNumber first, oldLast, newLast;
    int id;
};

// The list of versions undo and redo walk, kept as the undolevels option says.
struct Versions {
    std::vector<Version> list;
    size_t at = 0;
    int written = 0; // the id of the version last written
    int ids = 0;

    void start(const std::vector<std::string>& text) {
        list = {Version{text, NoPosition, 0, 0, 0, ++ids}};
        at = 0;
        written = list[0].id;
    }
    void push(const std::vector<std::string>& text, Position cursorBefore, LineNumber first,
              LineNumber oldLast, LineNumber newLast) {
        list.resize(at + 1);
        list.push_back(Version{text, cursorBefore, first, oldLast, newLast, ++ids});
        at = list.size() - 1;
        size_t kept = static_cast<size_t>(options::state.undolevels.value) + 1;
        while (list.size() > kept && at > 0) {
            list.erase(list.begin());
            at--;
        }
    }
};

// A mark carried over the change of version `through`, from the text on one side of it to the
// text on the other: outside the lines the change touched it keeps its place, only moved by the
// lines added or taken before it; inside them it is either unset or on one of those lines.
void checkCarriedMarks(Model& model, const Version& through, bool back, LineNumber lineCount) {
    LineNumber sourceLast = back ? through.newLast : through.oldLast;
    LineNumber targetLast = back ? through.oldLast : through.newLast;
    for (int i = 0; i < MarkCount; i++) {
        Position was = model.marks[i], now = lines.marks[i];
        Position expected = was;
        if (was == NoPosition) {
            EXPECT_EQ(now, NoPosition) << "mark " << i << " was unset";
        } else if (lineOf(was) < through.first) {
            EXPECT_EQ(now, was) << "mark " << i << " above the change";
        } else if (lineOf(was) > sourceLast) {
            expected = plusLines(was, targetLast - sourceLast);
            EXPECT_EQ(now, expected) << "mark " << i << " below the change";
        } else if (now != NoPosition) {
            EXPECT_GE(lineOf(now), through.first) << "mark " << i;
            EXPECT_LE(lineOf(now), targetLast) << "mark " << i;
        }
        if (now != NoPosition) {
            EXPECT_GE(lineOf(now), 1) << "mark " << i;
            EXPECT_LE(lineOf(now), lineCount) << "mark " << i;
        }
        model.marks[i] = now;
    }
}

std::string randomText(std::mt19937& rng, bool allowLong) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABC\t";
    std::uniform_int_distribution<int> kind(0, 9);
    int k = kind(rng);
    int length;
    if (k < 4)
        length = 1;
    else if (k < 7)
        length = std::uniform_int_distribution<int>(2, 30)(rng);
    else if (k < 9)
        length = std::uniform_int_distribution<int>(30, 6000)(rng);
    else
        length = allowLong ? std::uniform_int_distribution<int>(1500, 4500)(rng) : 200;
    int feedEvery = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                        ? 0
                        : std::uniform_int_distribution<int>(1, 90)(rng);
    if (k >= 9 && std::uniform_int_distribution<int>(0, 1)(rng))
        feedEvery = 2100; // over-long lines
    std::string s;
    for (int i = 0; i < length; i++) {
        if (feedEvery && std::uniform_int_distribution<int>(0, feedEvery)(rng) == 0)
            s += '\n';
        else
            s += letters[std::uniform_int_distribution<int>(0, sizeof letters - 2)(rng)];
    }
    return s;
}

Position randomPosition(std::mt19937& rng, const Model& m) {
    LineNumber l = std::uniform_int_distribution<LineNumber>(1, m.count() + 1)(rng);
    int len = l <= m.count() ? m.length(l) : 0;
    int c = std::uniform_int_distribution<int>(0, len + 1)(rng);
    if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) c = 0;
    return makePosition(l, c);
}

// Mostly a short range from a (same line or a few lines on), sometimes a long one.
Position nearbyPosition(std::mt19937& rng, const Model& m, Position a) {
    int kind = std::uniform_int_distribution<int>(0, 199)(rng);
    LineNumber l = lineOf(a);
    if (kind < 90) {
        // A column past 2047 runs on into the next line, as a line * 2048 + offset did.
        Column c = columnOf(a) + std::uniform_int_distribution<int>(0, 40)(rng);
        return makePosition(l + c / BlockSize, c % BlockSize);
    } else if (kind < 180) {
        l += std::uniform_int_distribution<LineNumber>(1, 3)(rng);
    } else if (kind < 199) {
        l += std::uniform_int_distribution<LineNumber>(4, 120)(rng);
    } else {
        return plusLines(randomPosition(rng, m), m.count()); // past the end
    }
    if (l > m.count() + 1) l = m.count() + 1;
    int len = l <= m.count() ? m.length(l) : 0;
    return makePosition(l, std::uniform_int_distribution<int>(0, len)(rng));
}

// The text of the store read straight from its blocks.
std::string storeText() {
    std::string s(static_cast<size_t>(blocks.text.bytes()), '\0');
    if (!s.empty()) textstore::store().read(blocks.text, 0, blocks.text.bytes(), s.data());
    return s;
}

// What the redraw was told, in order.
std::vector<std::tuple<LineNumber, LineNumber, LineNumber>> told;

// The text of numbered buffer i (0 for "1"), read back as pasting would.
std::string numberedText(int i) {
    return cutBufferContents(textstore::cuts.numbered[static_cast<size_t>(i)]);
}

// A global delete of lines picked at random (none, a few, most or all of them) in a range,
// the pass sometimes stopped at a line, against the model deleting the lines one at a time as
// "d" on each does.
void globalDelete(std::mt19937& rng, Model& model, bool& changed) {
    const double shares[] = {0.0, 0.01, 0.3, 0.9, 1.0};
    double share = shares[std::uniform_int_distribution<int>(0, 4)(rng)];
    LineNumber first = 1, last = model.count();
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
        first = std::uniform_int_distribution<LineNumber>(1, model.count())(rng);
        last = std::uniform_int_distribution<LineNumber>(first, model.count())(rng);
    }
    LineNumber stop = 0; // the line whose verdict stops the pass (0: none)
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        stop = std::uniform_int_distribution<LineNumber>(first, last)(rng);
    std::vector<LineNumber> picked;
    for (LineNumber l = first; l <= last && l != stop; l++)
        if (std::uniform_real_distribution<double>(0, 1)(rng) < share) picked.push_back(l);
    std::vector<std::string> textBefore = model.text;
    std::vector<std::tuple<LineNumber, LineNumber, LineNumber>> expectedTold;
    Position expectedCursor = cursor;
    LineNumber gone = 0;
    for (LineNumber l : picked) {
        LineNumber now = l - gone++;
        model.numbered.push_front(model.text[now - 1] + "\n");
        if (model.numbered.size() > NumberedBuffers) model.numbered.pop_back();
        model.remove(makePosition(now, 0), makePosition(now + 1, 0));
        expectedTold.emplace_back(now, now + 1, now);
        expectedCursor = makePosition(std::min(now, model.count()), 0);
    }
    told.clear();
    std::vector<textstore::ChangedLines> kept;
    takeChangedLines(kept); // what the store kept before this pass
    // Every line of the range is judged once, in order, on its text as it was, up to the stop.
    struct Judge {
        const std::vector<LineNumber>& picked;
        const std::vector<std::string>& text;
        LineNumber stop;
        LineNumber expected; // the line to be judged next
        size_t next;         // the next picked line
        std::string wrong;
    };
    Judge judge{picked, textBefore, stop, first, 0, ""};
    beginChange(false);
    long deleted = deleteLinesWhere(
        first, last,
        [](LineNumber line, const char* text, Column length, void* context) {
            Judge& j = *static_cast<Judge*>(context);
            if (line != j.expected) j.wrong = "judged " + std::to_string(line);
            j.expected = line + 1;
            if (std::string(text, static_cast<size_t>(length)) != j.text[line - 1])
                j.wrong = "another text for line " + std::to_string(line);
            if (line == j.stop) return -1;
            bool goes = j.next < j.picked.size() && j.picked[j.next] == line;
            if (goes) j.next++;
            return goes ? 1 : 0;
        },
        &judge);
    endChange();
    takeChangedLines(kept);
    for (const auto& c : kept) told.emplace_back(c.first, c.oldLast, c.newLast);
    EXPECT_EQ(judge.wrong, "");
    EXPECT_EQ(judge.expected, stop ? stop + 1 : last + 1) << "lines judged";
    changed = !picked.empty();
    ASSERT_EQ(deleted, static_cast<long>(picked.size()));
    // The store keeps the changes one by one up to a bound, and folds the oldest into one range
    // past it: either way the redraw ends with the range the changes one by one give.
    if (expectedTold.size() <= textstore::KeptChanges) {
        EXPECT_EQ(told, expectedTold);
    }
    auto fold = [](const std::vector<std::tuple<LineNumber, LineNumber, LineNumber>>& changes) {
        textstore::ChangedLines r{BeyondLastLine, 0, 0, 0};
        for (auto [a, b, c] : changes) textstore::mergeChangedLines(r, {a, b, c, 0});
        return std::tuple<LineNumber, LineNumber, LineNumber>{r.first, r.oldLast, r.newLast};
    };
    EXPECT_EQ(fold(told), fold(expectedTold));
    if (!picked.empty()) {
        EXPECT_EQ(cursor, expectedCursor);
        EXPECT_STREQ(lines.reportLabel, "deleted");
    }
    for (int i = 0; i < NumberedBuffers; i++) {
        std::string expected =
            static_cast<size_t>(i) < model.numbered.size() ? model.numbered[i] : "";
        ASSERT_EQ(numberedText(i), expected) << "buffer " << i + 1;
    }
}

// Sizes of the text in blocks: where it starts, and the band it is kept in.
struct TextSize {
    int start, fewest, most;
};

void runSequence(Model_& test, unsigned seed, int steps, TextSize size, int undoLevels) {
    std::mt19937 rng(seed);
    options::state.undolevels.value = static_cast<uint16_t>(undoLevels);
    std::string start;
    while (start.size() < static_cast<size_t>(size.start) * 1900) {
        int len = std::uniform_int_distribution<int>(0, 120)(rng);
        start += std::string(static_cast<size_t>(len), static_cast<char>('a' + start.size() % 26)) +
                 "\n";
    }
    test.load(start);
    Model model;
    model.setFlat(start);
    beginChange(false); // the first undo point is the loaded text, as at start-up
    endChange();
    Versions versions;
    versions.start(model.text);
    bool undoable = false;
    for (int step = 0; step < steps; step++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        int op = std::uniform_int_distribution<int>(0, 22)(rng);
        // Keep the text in its band of blocks: grow or shrink when it drifts out.
        int inUse = static_cast<int>(blocks.text.bytes() / 1900);
        if (inUse < size.fewest && op >= 8 && op < 14) op = 2;
        if (inUse > size.most && op >= 2 && op < 8) op = 9;
        if (op == 0 || op == 19) { // set a mark
            int mark = std::uniform_int_distribution<int>(0, MarkCount - 1)(rng);
            Position p = model.clamp(randomPosition(rng, model));
            if (lineOf(p) > model.count()) p = makePosition(model.count(), 0);
            lines.marks[mark] = model.marks[mark] = p;
            continue;
        }
        Position cursorBefore = cursor;
        if (op == 18 && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            bool changed = false;
            std::vector<std::string> before = model.text;
            std::string shown = messagesOf([&] { globalDelete(rng, model, changed); });
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_EQ(shown, "");
            undoable = undoable || changed;
            if (changed) {
                // The lines from the first one that differs to the last one that does.
                LineNumber first = 1;
                while (first <= model.count() && model.text[first - 1] == before[first - 1])
                    first++;
                LineNumber removed = static_cast<LineNumber>(before.size()) - model.count();
                LineNumber oldLast = static_cast<LineNumber>(before.size());
                while (oldLast - removed > first &&
                       model.text[oldLast - removed - 1] == before[oldLast - 1])
                    oldLast--;
                versions.push(model.text, cursorBefore, first, oldLast, oldLast - removed);
            }
        } else if (op == 1 || op >= 20) {
            // Undo, redo, or the text written to its file.
            int kind = std::uniform_int_distribution<int>(0, 4)(rng);
            if (kind == 4) {
                markTextWritten();
                versions.written = versions.list[versions.at].id;
            } else {
                bool redo = kind == 3;
                size_t at = versions.at;
                bool expected;
                size_t target = at;
                const char* refusal = "";
                if (redo) {
                    expected = at + 1 < versions.list.size();
                    target = at + 1;
                    refusal = "Already at newest change\n";
                } else if (!undoable) {
                    expected = false;
                    refusal = "You haven't modified this file yet.\n";
                } else if (at > 0) {
                    expected = true;
                    target = at - 1;
                } else {
                    // With one level the undo of an undo brings the change back.
                    expected = options::state.undolevels.value == 1 && versions.list.size() > 1;
                    target = at + 1;
                    refusal = "Already at oldest change\n";
                }
                bool done = false;
                Position cursorWas = cursor;
                std::string shown = messagesOf([&] { done = redo ? redoChange() : undoChange(); });
                ASSERT_EQ(done, expected) << shown;
                if (!done) {
                    EXPECT_EQ(shown, refusal);
                    EXPECT_EQ(cursor, cursorWas);
                } else {
                    ASSERT_EQ(shown, "");
                    bool back = target < at;
                    const Version& through = versions.list[back ? at : target];
                    versions.at = target;
                    model.text = versions.list[target].text;
                    Position expectedCursor = through.cursor;
                    if (lineOf(expectedCursor) > model.count())
                        expectedCursor = makePosition(model.count(), 0);
                    if (lineOf(expectedCursor) < 1) expectedCursor = makePosition(1, 0);
                    EXPECT_EQ(cursor, expectedCursor);
                    ASSERT_EQ(blocks.lineCount, model.count());
                    checkCarriedMarks(model, through, back, model.count());
                }
            }
        } else {
            beginChange(false);
            LineNumber first = 0, oldLast = 0, newLast = 0;
            Position a = randomPosition(rng, model), b = nearbyPosition(rng, model, a);
            std::string text = randomText(rng, true);
            bool changed = false;
            std::string shown = messagesOf([&] {
                if (op < 8) {
                    Position at = model.clamp(a);
                    insertText(a, text.c_str());
                    {
                        LineNumber before = model.count();
                        model.insert(at, text);
                        changed = true;
                        first = lineOf(at);
                        oldLast = lineOf(at);
                        newLast = lineOf(at) + model.count() - before;
                    }
                } else if (op < 14) {
                    Position from = a, to = b;
                    model.normalizeDelete(from, to);
                    if (lineOf(a) > model.count() || from >= to) {
                        deleteText(a, b);
                        return;
                    }
                    deleteText(a, b);
                    {
                        LineNumber before = model.count();
                        model.remove(from, to);
                        changed = true;
                        first = lineOf(from);
                        oldLast = lineOf(to);
                        newLast = lineOf(to) + model.count() - before;
                    }
                } else {
                    if (op < 17) text = text.substr(0, 1) == "\n" ? "x" : text.substr(0, 1);
                    if (op < 17) b = byteAfter(a);
                    Position from = a, to = b;
                    from = model.clamp(from);
                    to = model.clamp(to);
                    if (lineOf(to) > model.count() && columnOf(from) != 0)
                        to = makePosition(model.count(), model.length(model.count()));
                    if (to < from) to = from;
                    bool single = to == byteAfter(from) && text.size() == 1 && text[0] != '\n' &&
                                  lineOf(from) <= model.count() &&
                                  columnOf(from) < model.length(lineOf(from));
                    if (single) {
                        changeText(a, b, text.c_str());
                        char& c = model.text[lineOf(from) - 1][columnOf(from)];
                        changed = c != text[0];
                        c = text[0];
                        first = oldLast = newLast = lineOf(from);
                        return;
                    }
                    changeText(a, b, text.c_str());
                    {
                        LineNumber before = model.count();
                        if (from < to) model.remove(from, to);
                        if (!text.empty()) model.insert(from, text);
                        changed = from < to || !text.empty();
                        first = lineOf(from);
                        oldLast = lineOf(to);
                        newLast = lineOf(to) + model.count() - before;
                    }
                }
            });
            endChange();
            // Lines of any length fit: nothing is refused.
            ASSERT_FALSE(lines.refused) << shown;
            ASSERT_EQ(shown, "");
            undoable = undoable || changed;
            if (changed) versions.push(model.text, cursorBefore, first, oldLast, newLast);
        }
        ASSERT_EQ(blocks.lineCount, model.count());
        // Lines read back right after the change, before anything else touches the cache,
        // then the whole text as the blocks hold it.
        for (int probe = 0; probe < 3; probe++) {
            LineNumber l = std::uniform_int_distribution<LineNumber>(1, model.count())(rng);
            ASSERT_EQ(std::string(fetchLine(l)), model.text[l - 1]) << "line " << l;
        }
        ASSERT_EQ(storeText(), model.flat());
        ASSERT_EQ((blocks.textFlags & Modified) != 0,
                  versions.list[versions.at].id != versions.written);
        for (int i = 0; i < MarkCount; i++)
            ASSERT_EQ(lines.marks[i], model.marks[i]) << "mark " << i;
        if (step % 50 == 0) {
            checkStoreInvariants();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    ASSERT_EQ(textOf(), model.flat());
    if (std::getenv("TAMZO_MODEL_STATS"))
        std::fprintf(stderr, "seed %u: %ld lines, %ld bytes at the end\n", seed,
                     static_cast<long>(model.count()), static_cast<long>(blocks.text.bytes()));
}

TEST_F(Model_, RandomChangesAgreeWithAVectorOfLines) {
    const unsigned seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
    // About 40 blocks, so that five slots must evict all the time.
    for (unsigned seed : seeds) {
        // Many levels, a few (the oldest given up all the time), and one (undo undoes itself).
        runSequence(*this, seed, 400, {40, 20, 60}, seed % 3 == 0 ? 4 : seed % 3 == 1 ? 1000 : 1);
        if (HasFatalFailure()) return;
        messagesOf([] { textstore::resetForTests(); });
    }
}

TEST_F(Model_, RandomChangesOnATextPastTheOldLimits) {
    // Over 2 MB, with lines that span blocks: the old store held neither.
    // One seed with many undo levels, one with one: the model's copies of a text this large,
    // not the store, are what limit the steps.
    const unsigned seeds[] = {4, 9};
    for (unsigned seed : seeds) {
        runSequence(*this, seed, 25, {1200, 1100, 1400}, seed % 2 ? 1000 : 1);
        if (HasFatalFailure()) return;
        messagesOf([] { textstore::resetForTests(); });
    }
}

TEST_F(Model_, RandomChangesOnATextThatStaysInTheCache) {
    // Two to four blocks: nothing is evicted, so nothing but the changes themselves tells the
    // store where a block's lines start.
    const unsigned seeds[] = {3, 7, 11, 19, 42, 77};
    for (unsigned seed : seeds) {
        runSequence(*this, seed, 400, {3, 2, 4}, seed % 2 ? 1000 : 1);
        if (HasFatalFailure()) return;
        messagesOf([] { textstore::resetForTests(); });
    }
}

} // namespace
