// The pattern compiler: pattern text to a CompiledPattern program.
#include "host/characters.h"
#include "host/report.h"
#include "options/options.h"
#include "regex/regex.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace regex {

// Compiles pattern text into a byte program held, with its side tables, in one CompiledPattern
// allocation. compilePattern runs the same compiler twice: a counting pass without an output
// buffer, which measures the program and reports errors, then a pass that writes it. In the
// program a literal is its own nonzero byte, while a zero byte announces an operator. Afterwards
// the finished program is walked to derive the required literals, the plain-string length and the
// memo slots. The shared state keeps the last pattern text, so that an empty pattern can compile
// it again.
RegexState state = {nullptr, nullptr};

// Both strings are released with free, so whatever is stored in them has to come from malloc.
// Nulling the pointers makes a second reset harmless, and an empty pattern then fails with "No
// previous RE".
void resetRegex() {
    std::free(state.previousPattern);
    std::free(state.previousReplacement);
    state.previousPattern = nullptr;
    state.previousReplacement = nullptr;
}

} // namespace regex

namespace {

// What the token before the current one was; closures check it.
enum class Previous {
    Nothing, // the start of the pattern or of a group
    Item,    // a literal, the any-character token or a class
    Special, // an anchor, a word boundary, the end of a group
    Closure,
};

// Working state of one pass. Both passes must take the same decisions, so program and pattern only
// control whether something is stored, not how the text is read.
struct Compiler {
    const unsigned char* text;
    int length;
    bool magic;
    bool utf8;
    // Output: program is null in the counting pass.
    unsigned char* program;
    int size;
    CompiledPattern* pattern;
    // Compilation state.
    Previous previous;
    int lastItem; // offset of the last item in the program
    // Also the index the next class gets, which is added to OpClass in the program.
    int classCount;
    int groupCount;
    // Stack of the group numbers still open. "\)" closes the innermost one: in "\(a\(b\)\)" the
    // first "\)" ends group 2 and the second ends group 1.
    int openGroups[PatternGroups];
    int openCount;
    int closureCount;
    uint32_t minimumLength;
    int lastItemLength; // characters the last item adds to the minimum length
    bool firstDecided;
    int firstItem; // program offset of the item that set firstChar, -1 = none
    // Byte that every match must begin with, or 0 when there is no such byte.
    int firstChar;

    // size advances even without a buffer, which is how the counting pass measures the program.
    void emit(unsigned char byte) {
        if (program) program[size] = byte;
        size++;
    }
    // The leading zero cannot be confused with a literal, because the pattern text ends at its
    // first zero byte.
    void emitOp(unsigned char op) {
        emit(0);
        emit(op);
    }
    // Puts bytes in front of the last item (a closure stands before the item it repeats).
    void insertBeforeItem(const unsigned char* bytes, int count) {
        if (program) {
            std::memmove(program + lastItem + count, program + lastItem, size - lastItem);
            std::memcpy(program + lastItem, bytes, count);
        }
        size += count;
        if (firstItem == lastItem) firstItem += count;
    }
    // Must run before the item's bytes are emitted, since it records size as the item's offset.
    // Only the first item of the pattern may decide firstChar; a literal of 0 settles that there
    // is none, and later items cannot change it.
    void beginItem(int consumesFirst, int literal) {
        lastItem = size;
        previous = Previous::Item;
        minimumLength += 1;
        lastItemLength = 1;
        if (!firstDecided && consumesFirst) {
            firstDecided = true;
            if (literal != 0) {
                firstItem = size;
                firstChar = literal;
            }
        }
    }
};

// Returns false so that callers can report and give up in one statement.
bool fail(const char* message) {
    showError("RE error: %s", message);
    return false;
}

// Bytes go into a 256-bit map; with utf8 on, characters from 0x80 up go into a list of code point
// ranges instead. On success i is past the "]" and one class operator has been emitted.
bool compileClass(Compiler& c, int& i) {
    // i is just past "["
    if (c.classCount >= PatternClasses) return fail("Too many []s");
    std::array<uint8_t, 32> bits{};
    bool negate = false;
    if (i < c.length && c.text[i] == '^') {
        negate = true;
        i++;
    }
    bool closed = false;
    WideClass wide{};
    const char* text = reinterpret_cast<const char*>(c.text);
    // One member: a byte, or with utf8 on a whole character (its code point).
    auto member = [&](int at, int& bytes) -> char32_t {
        bytes = 1;
        if (!c.utf8 || c.text[at] < 0x80) return c.text[at];
        char32_t code = characters::decode(text, at, true, &bytes);
        return code == characters::Invalid ? c.text[at] : code;
    };
    auto addWide = [&](char32_t low, char32_t high) {
        if (wide.count >= ClassRanges) return false;
        wide.ranges[wide.count++] = {low, high};
        return true;
    };
    while (i < c.length) {
        int xBytes;
        char32_t x = member(i, xBytes);
        // Checked before anything else, so "[]" is an empty class. A backslash has no special
        // meaning here and is an ordinary member.
        if (x == ']') {
            closed = true;
            i++;
            break;
        }
        // The "-" makes a range only if the pattern has another byte after it.
        if (i + xBytes + 1 < c.length && c.text[i + xBytes] == '-') {
            int yBytes;
            char32_t y = member(i + xBytes + 1, yBytes);
            if (y < x) return fail("Backwards span in []");
            // With utf8 on, a range that crosses 0x80 is split: from "a" to U+00E9, the map takes
            // 0x61 to 0x7F and the list takes 0x80 to 0xE9.
            for (char32_t k = x; k <= y && k < 256; k++)
                if (!c.utf8 || k < 0x80) bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
            if (c.utf8 && y >= 0x80 && !addWide(x < 0x80 ? 0x80 : x, y))
                return fail("Too many []s");
            i += xBytes + 1 + yBytes;
        } else {
            if (c.utf8 && x >= 0x80 && xBytes > 1) {
                if (!addWide(x, x)) return fail("Too many []s");
            } else {
                bits[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
            }
            i += xBytes;
        }
    }
    if (!closed) return fail("] missing");
    // The map is inverted here and can be tested directly, but the ranges stay as written, so
    // their sense depends on the negated flag.
    if (negate)
        for (auto& b : bits) b = static_cast<uint8_t>(~b);
    wide.negated = negate;
    int k = c.classCount++;
    if (c.pattern) c.pattern->classes[k] = bits;
    if (c.pattern) c.pattern->wideClasses[k] = wide;
    c.beginItem(1, 0);
    c.emitOp(static_cast<unsigned char>(OpClass + k));
    return true;
}

// Reads decimal digits at i; values are capped so that they cannot overflow.
int readCount(const Compiler& c, int& i, bool& any) {
    int value = 0;
    any = false;
    while (i < c.length && c.text[i] >= '0' && c.text[i] <= '9') {
        if (value < 100000) value = value * 10 + (c.text[i] - '0');
        any = true;
        i++;
    }
    return value;
}

// Turns the last item into a repeated one by placing the operator in front of it. Only a single
// item can be repeated: a group's end counts as Special, so a closure after "\)" is refused.
bool compileClosure(Compiler& c, unsigned char op, int& i) {
    if (c.previous == Previous::Nothing) return fail("Closure operator follows nothing");
    if (c.previous == Previous::Special)
        return fail("Closure operators can only follow a normal character or . or []");
    if (c.previous == Previous::Closure) return fail("* or \\+ or \\? doubled up");
    unsigned char bytes[4] = {0, op, 0, 0};
    int count = 2;
    // Takes back what the item added when it began; the operators that demand repetitions add
    // their own minimum below.
    c.minimumLength -= c.lastItemLength;
    if (op == OpCounted) {
        // i is just past "\{"
        bool any;
        int m = readCount(c, i, any);
        // "\{3\}" gives 3 and 3, "\{2,4\}" gives 2 and 4, and "\{,5\}" gives 0 and 5. A missing or
        // zero upper bound after the comma becomes 255.
        int n = m;
        bool single = true;
        if (i < c.length && c.text[i] == ',') {
            single = false;
            i++;
            n = readCount(c, i, any);
            if (n == 0) n = 255;
        }
        if (i < c.length && c.text[i] == '}') {
            i++;
        } else if (i + 1 < c.length && c.text[i] == '\\' && c.text[i + 1] == '}') {
            i += 2;
        } else {
            return fail("Bad characters after \\{");
        }
        // Both bounds must fit in one byte each, so the minimum stops at 254 and a larger maximum
        // is lowered to 255. A lone zero is refused, though "\{0,4\}" is accepted.
        if (m > 254 || (n < m && n < 255) || (single && m == 0))
            return fail("Invalid range for \\{ \\}");
        if (n > 255) n = 255;
        bytes[2] = static_cast<unsigned char>(m);
        bytes[3] = static_cast<unsigned char>(n);
        count = 4;
        c.minimumLength += static_cast<uint32_t>(m);
    } else if (op == OpPlus) {
        c.minimumLength += 1;
    }
    // An item that may be absent cannot fix the first byte: "a*b" can begin with b. firstDecided
    // stays set, so b does not take over either. A counted closure gives up the byte even when its
    // minimum is above zero.
    if (c.firstItem == c.lastItem && op != OpPlus) {
        c.firstItem = -1;
        c.firstChar = 0;
    }
    c.insertBeforeItem(bytes, count);
    c.closureCount++;
    c.previous = Previous::Closure;
    return true;
}

// Resets all the counters itself, so the same Compiler can be run again. For "ab*c" it emits group
// start, a, star, b, c and group end: 9 bytes, with minimum length 2 and first byte a.
bool runCompiler(Compiler& c) {
    c.size = 0;
    c.previous = Previous::Nothing;
    c.lastItem = -1;
    c.classCount = 0;
    c.groupCount = 0;
    c.openCount = 0;
    c.closureCount = 0;
    c.minimumLength = 0;
    c.lastItemLength = 0;
    c.firstDecided = false;
    c.firstItem = -1;
    c.firstChar = 0;
    if (c.pattern) c.pattern->anchored = 0;

    c.emitOp(OpGroupStart + 0);
    int i = 0;
    // "^" is an anchor only at the very start and emits nothing; it is recorded just in the
    // anchored flag. Elsewhere it is a literal.
    if (c.length > 0 && c.text[0] == '^') {
        if (c.pattern) c.pattern->anchored = 1;
        c.previous = Previous::Special;
        i = 1;
    }
    while (i < c.length) {
        unsigned char ch = c.text[i];
        // Only a "$" that is the last character is an anchor.
        if (ch == '$' && i == c.length - 1) {
            c.emitOp(OpEndOfLine);
            c.previous = Previous::Special;
            i++;
            continue;
        }
        if (c.magic && ch == '.') {
            c.beginItem(1, 0);
            c.emitOp(OpAnyChar);
            i++;
            continue;
        }
        if (c.magic && ch == '*') {
            i++;
            if (!compileClosure(c, OpStar, i)) return false;
            continue;
        }
        if (c.magic && ch == '[') {
            i++;
            if (!compileClass(c, i)) return false;
            continue;
        }
        if (ch == '\\' && i + 1 < c.length) {
            unsigned char next = c.text[i + 1];
            i += 2;
            switch (next) {
            case '(':
                // Group 0 is the whole match, which leaves PatternGroups - 1 numbers for "\(". The
                // same limit keeps openGroups from overflowing.
                if (c.groupCount >= PatternGroups - 1) return fail("Too many \\(s");
                c.groupCount++;
                c.openGroups[c.openCount++] = c.groupCount;
                c.emitOp(static_cast<unsigned char>(OpGroupStart + c.groupCount));
                // A closure right after "\(" has nothing to repeat and must fail.
                c.previous = Previous::Nothing;
                continue;
            case ')':
                if (c.openCount == 0) return fail("Mismatched \\)");
                c.emitOp(static_cast<unsigned char>(OpGroupEnd + c.openGroups[--c.openCount]));
                c.previous = Previous::Special;
                continue;
            case '+':
                if (!compileClosure(c, OpPlus, i)) return false;
                continue;
            case '?':
                if (!compileClosure(c, OpQuestion, i)) return false;
                continue;
            case '{':
                if (!compileClosure(c, OpCounted, i)) return false;
                continue;
            case '<':
                c.emitOp(OpStartOfWord);
                c.previous = Previous::Special;
                continue;
            case '>':
                c.emitOp(OpEndOfWord);
                c.previous = Previous::Special;
                continue;
            // Magic swaps the roles of "." and "\.", and of "*" and "\*". The escaped form is the
            // operator when magic is off; with magic on it leaves the switch and becomes a
            // literal.
            case '.':
                if (!c.magic) {
                    c.beginItem(1, 0);
                    c.emitOp(OpAnyChar);
                    continue;
                }
                break;
            case '*':
                if (!c.magic) {
                    if (!compileClosure(c, OpStar, i)) return false;
                    continue;
                }
                break;
            default:
                break;
            }
            c.beginItem(1, next);
            c.emit(next);
            continue;
        }
        // Any other character, and a backslash that ends the pattern, is itself.
        if (c.utf8 && ch >= 0x80) {
            int bytes;
            char32_t point =
                characters::decode(reinterpret_cast<const char*>(c.text), i, true, &bytes);
            if (bytes > 1 && i + bytes <= c.length) {
                // One item for the whole character. It begins every match with its first byte
                // only when it has no other case.
                bool caseless =
                    characters::toUpper(point) == point && characters::toLower(point) == point;
                // For a character without case, such as U+4E2D, ch is its lead byte 0xE4.
                c.beginItem(1, caseless ? ch : 0);
                c.emitOp(OpCharacter);
                for (int k = 0; k < bytes; k++) c.emit(c.text[i + k]);
                i += bytes;
                continue;
            }
        }
        c.beginItem(1, ch);
        c.emit(ch);
        i++;
    }
    if (c.openCount > 0) return fail("Not enough \\)s");
    c.emitOp(OpGroupEnd + 0);
    return true;
}

} // namespace

// Returns null after showing an error; otherwise the caller owns the result and releases it with
// freePattern. The text is remembered before it is compiled, so a pattern that fails to compile
// also becomes the previous one. An empty text compiles the previous pattern under the options in
// force now.
CompiledPattern* compilePattern(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        if (regex::state.previousPattern == nullptr) {
            showError("RE error: %s", "No previous RE");
            return nullptr;
        }
        text = regex::state.previousPattern;
    } else if (text != regex::state.previousPattern) {
        size_t length = std::strlen(text);
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (copy == nullptr) {
            showError("RE error: %s", "Not enough memory for this RE");
            return nullptr;
        }
        // Copying before the free lets text point into the old buffer, and a failed allocation
        // leaves the previous pattern in place.
        std::memcpy(copy, text, length + 1);
        std::free(regex::state.previousPattern);
        regex::state.previousPattern = copy;
        text = copy;
    }

    Compiler c{};
    c.text = reinterpret_cast<const unsigned char*>(text);
    c.length = static_cast<int>(std::strlen(text));
    c.magic = options::state.magic != 0;
    c.utf8 = options::state.utf8 != 0;
    // Counting pass: finds the program size and every error.
    if (!runCompiler(c)) return nullptr;
    // Program length and offsets are kept in 16 bits.
    if (c.size > 65535) {
        showError("RE error: %s", "Not enough memory for this RE");
        return nullptr;
    }
    int programSize = c.size;
    // The program, then one memo slot number per program byte, in the same allocation.
    size_t bytes = sizeof(CompiledPattern) + static_cast<size_t>(programSize) + 1 +
                   sizeof(uint16_t) * (static_cast<size_t>(programSize) + 1);
    // The extra bytes leave room to round the slot table up to its alignment.
    void* memory = std::malloc(bytes + alignof(uint16_t));
    if (memory == nullptr) {
        showError("RE error: %s", "Not enough memory for this RE");
        return nullptr;
    }
    auto* pattern = new (memory) CompiledPattern{};
    pattern->program = reinterpret_cast<unsigned char*>(pattern + 1);
    c.program = pattern->program;
    c.pattern = pattern;
    // The result needs no check: text and options are those of the counting pass, which has
    // already succeeded.
    runCompiler(c);
    pattern->program[programSize] = 0;
    pattern->programLength = static_cast<uint16_t>(programSize);
    // Clamping keeps the value a valid lower bound.
    pattern->minimumLength =
        static_cast<uint16_t>(c.minimumLength > 65535 ? 65535 : c.minimumLength);
    pattern->firstChar = static_cast<uint8_t>(c.firstChar);
    pattern->classCount = static_cast<uint8_t>(c.classCount);
    pattern->groupCount = static_cast<uint8_t>(c.groupCount);
    pattern->closureCount = static_cast<uint16_t>(c.closureCount);
    pattern->utf8 = c.utf8 ? 1 : 0;
    // Literals that every match must contain: those outside a closure or under "\+" or a counted
    // closure with a minimum (groups cannot repeat and there is no alternative).
    pattern->requiredCount = 0;
    // Walks whole items, because operand bytes could be mistaken for literals or operators.
    // "ab*c\+" yields a and c, and repeated literals are listed once. If the list fills up, the
    // remaining literals are left out, which only makes it less selective.
    for (int pc = 0; pc < programSize && pattern->requiredCount < pattern->required.size();) {
        unsigned char b = pattern->program[pc];
        int literal = -1;
        if (b != 0) {
            literal = b;
            pc++;
        } else {
            unsigned char op = pattern->program[pc + 1];
            if (op >= OpStar && op <= OpCounted) {
                int item = pc + (op == OpCounted ? 4 : 2);
                bool atLeastOne = op == OpPlus || (op == OpCounted && pattern->program[pc + 2] > 0);
                if (pattern->program[item] != 0 && atLeastOne) literal = pattern->program[item];
                pc = item + itemSize(pattern->program, item);
            } else {
                pc += itemSize(pattern->program, pc);
            }
        }
        if (literal < 0) continue;
        bool known = false;
        for (int r = 0; r < pattern->requiredCount; r++) known |= pattern->required[r] == literal;
        if (!known) pattern->required[pattern->requiredCount++] = static_cast<uint8_t>(literal);
    }

    // A pattern of literals alone is looked for as a string.
    int literals = 0;
    while (2 + literals < programSize && pattern->program[2 + literals] != 0) literals++;
    pattern->literalLength = 0;
    // "cat" makes 2 + 3 + 2 bytes and gets length 3; "cat$" has two more bytes and gets 0. The
    // anchored test is needed because "^cat" produces the same program as "cat".
    if (!pattern->anchored && literals > 0 && programSize == 2 + literals + 2 &&
        pattern->program[2 + literals + 1] == OpGroupEnd + 0)
        pattern->literalLength = static_cast<uint16_t>(literals);

    // Memo slots: closure k uses slot k for "the closure at this position failed", and slot
    // closureCount + k for "the rest after its item failed at this position".
    uintptr_t slots = reinterpret_cast<uintptr_t>(pattern->program + programSize + 1);
    slots = (slots + alignof(uint16_t) - 1) & ~(uintptr_t)(alignof(uint16_t) - 1);
    pattern->memoSlot = reinterpret_cast<uint16_t*>(slots);
    int k = 0;
    for (int pc = 0; pc < programSize;) {
        pattern->memoSlot[pc] = 0;
        if (pattern->program[pc] != 0) {
            pc++;
            continue;
        }
        unsigned char op = pattern->program[pc + 1];
        // Other operators get the number of the next closure, so the entry identifies a closure
        // only at a closure's own offset.
        pattern->memoSlot[pc] = static_cast<uint16_t>(k);
        if (op >= OpStar && op <= OpCounted) {
            k++;
            // Steps over the closure's header only, so the repeated item is visited next.
            pc += op == OpCounted ? 4 : 2;
        } else {
            pc += itemSize(pattern->program, pc);
        }
    }
    return pattern;
}

// The object was built with placement new in malloc memory, so it is destroyed explicitly and then
// freed. The program and the slot table share that block and go with it.
void freePattern(CompiledPattern* pattern) {
    if (pattern == nullptr) return;
    pattern->~CompiledPattern();
    std::free(pattern);
}
