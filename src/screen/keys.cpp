// getKey: the type-ahead buffer, key maps with the keytime wait, abbreviations, and the mode
// label and ruler shown before the editor waits for a key.
#include "screen/keys.h"

#include "host/characters.h"
#include "host/charclass.h"
#include "host/console.h"
#include "host/editor_mode.h"
#include "host/keyboard.h"
#include "host/signals.h"
#include "host/system.h"
#include "options/options.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/script_stop.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

#include <cstdio>
#include <cstring>

namespace keys {

State state = {{}, {}, {}, readKeys, inputIsTerminal, false, -1, 0, 0, 0, 0, 0, 0, nullptr};

void resetForTests() {
    state = State{{}, {}, {}, readKeys, inputIsTerminal, false, -1, 0, 0, 0, 0, 0, 0, nullptr};
}

} // namespace keys

using keys::KeyMap;
using keys::state;
using keys::TypeAheadSize;

namespace {

constexpr char CtrlO = 0x0F;
constexpr char CtrlV = 0x16;
constexpr char Backspace = 0x08;
// A map whose text starts with its own keys, or maps that lead back to each other, would
// expand for ever with `remap` on: this many expansions in one read are a map loop.
constexpr int MaxExpansions = 1000;

int pendingCount() {
    return state.typeAhead.end - state.typeAhead.next;
}

bool appliesIn(const KeyMap& entry, int context) {
    return (entry.contexts & context & 0xFF) != 0;
}

// The end of keyboard input ends the editor.
[[noreturn]] void endOfKeyboardInput() {
    releaseAllCutBuffers();
    terminal::moveTo(screenRows() - 1, 0);
    terminal::clearToEndOfLine();
    exitWithTerminalRestored(1);
}

// A paste arrived and waits for a reader (set by readMore).
bool pasteWaiting = false;
// The editor is starting: messages do not wait for a key.
bool starting = false;

// Reads keys into the free end of the buffer. Returns the number read (0 on timeout). The end
// of keyboard input ends the editor only when no key is left to hand out; while a map waits
// for more keys it counts as the timeout, and so does a paste (it waits for getKey).
int readMore(int timeoutTenths) {
    auto& ta = state.typeAhead;
    int room = TypeAheadSize - ta.end;
    if (room <= 0) return 0;
    int n = state.scriptDropped ? EndOfKeyboardInput
                                : state.source(ta.bytes.data() + ta.end, room, timeoutTenths);
    if (n == keyboard::PasteWaiting) {
        pasteWaiting = true;
        return 0;
    }
    if (n == EndOfKeyboardInput && ta.next >= ta.end) endOfKeyboardInput();
    if (n <= 0) return 0;
    ta.end += n;
    return n;
}

// The mode label of the first matching context bit, or null.
const char* modeLabel(int context) {
    static constexpr struct {
        int bit;
        const char* label;
    } labels[] = {
        {KeyVisualCommand, "Command"}, {KeyInsert, " Input "},        {KeyReplace, "Replace"},
        {KeyReplaceOne, " Rep 1 "},    {KeyCutBufferName, "BufName"}, {KeyMarkName, "Mark AZ"},
        {KeyFindTarget, "Dest Ch"},
    };
    for (const auto& row : labels)
        if (context & row.bit) return row.label;
    return nullptr;
}

// Woken by a resize while a reader without a mode label waits (the command line, a prompt): the
// text window is painted for the new size too, unless ex output stands below it; the reader
// then shows its own row again.
void repaintForNewSize(int context) {
    if (modeLabel(context) || (EditorMode != Visual && EditorMode != VisualColon)) return;
    if (!terminal::state.inScreenState || console::lineWritten) return;
    redraw(NoPosition);
    redraw(cursor);
}

// Before waiting for keys: the cursor shape, the mode label and the ruler.
void prepareForWait(int context) {
    setCursorShape(context);
    const char* label = modeLabel(context);
    if (!label || EditorMode != Visual) return;
    bool input = (context & KeyVisualCommand) == 0;
    int columns = screenColumns();
    int bottom = screenRows() - 1;
    // A message waits on the bottom row until the key is read; showing it clears the row.
    redraw(cursor, input);
    if (showPending()) state.labelContext = -1;
    if (options::state.showmode) {
        redraw(cursor, input);
        const auto& r = redrawing::state;
        if (context != state.labelContext || r.topLine != state.labelTopLine ||
            r.offset != state.labelOffset || textstore::blocks.lineCount != state.labelLineCount ||
            bottom + 1 != state.labelRows || columns != state.labelColumns ||
            r.statusRowClears != state.labelClears) {
            state.labelContext = context;
            state.labelClears = r.statusRowClears;
            state.labelRows = bottom + 1;
            state.labelColumns = columns;
            state.labelTopLine = r.topLine;
            state.labelOffset = r.offset;
            state.labelLineCount = textstore::blocks.lineCount;
            terminal::moveTo(bottom, columns - 10);
            terminal::standoutOn();
            putString(label);
            terminal::standoutOff();
        }
    }
    if (options::state.ruler && (context & (KeyVisualCommand | KeyInsert | KeyReplace))) {
        redraw(cursor, input);
        char ruler[48];
        std::snprintf(ruler, sizeof ruler, "%7ld,%-4lld", static_cast<long>(lineOf(cursor)),
                      static_cast<long long>(redrawing::cursorColumn(cursor, input) + 1));
        terminal::moveTo(bottom, columns - 22);
        putString(ruler);
    }
    redraw(cursor, (context & (KeyInsert | KeyReplace)) != 0);
    flushOutput();
}

// Step 3 of getKey: replaces a mapped key sequence at the read position by its text. False for
// a map loop: the expansions reach the limit, or the text of maps expanding maps outgrows the
// type-ahead. A first expansion that does not fit leaves the keys as typed.
bool applyMaps(int context) {
    auto& ta = state.typeAhead;
    for (int expansions = 0;; expansions++) {
        if (ta.next < ta.mappedEnd || ta.next >= ta.end) return true;
        const KeyMap* best = nullptr; // the longest entry present in full
        bool waited = false;
        for (;;) {
            best = nullptr;
            bool partial = false;
            int pending = pendingCount();
            const char* at = ta.bytes.data() + ta.next;
            for (const KeyMap& entry : state.maps) {
                if (!appliesIn(entry, context)) continue;
                int length = static_cast<int>(entry.keys.size());
                if (length > pending) {
                    if (std::memcmp(entry.keys.data(), at, static_cast<size_t>(pending)) != 0)
                        continue;
                    partial = true;
                } else {
                    if (std::memcmp(entry.keys.data(), at, static_cast<size_t>(length)) != 0)
                        continue;
                    if (!best || length > static_cast<int>(best->keys.size())) best = &entry;
                }
            }
            // Only full matches: more keys cannot change the choice.
            if (!partial || waited) break;
            // Several candidates, or one that needs more keys: wait keytime for more.
            if (readMore(options::state.keytime.value) == 0) waited = true;
        }
        const KeyMap* chosen = best;
        if (!chosen) return true;
        if (expansions == MaxExpansions) return false;
        bool visual =
            (chosen->contexts & keys::MapVisualFlag) && (context & (KeyInsert | KeyReplace));
        int textLength = static_cast<int>(chosen->text.size()) * (visual ? 2 : 1);
        if (!insertTypeAhead(static_cast<int>(chosen->keys.size()), chosen->text.c_str(), visual))
            return expansions == 0;
        if (!options::state.remap) {
            ta.mappedEnd = ta.next + textLength;
            return true;
        }
    }
}

// A paste that waits goes to a reader that takes it (true); any other gets its bytes as keys.
bool takePaste(bool wanted) {
    if (!pasteWaiting) return false;
    pasteWaiting = false;
    if (wanted) return true;
    keyboard::releasePaste();
    return false;
}

// The type-ahead holds nothing more.
void emptyTypeAhead() {
    auto& ta = state.typeAhead;
    ta.next = ta.end = ta.mappedEnd = ta.abbreviationKey = 0;
}

// Moves the pending bytes to the front of the buffer, so that more can be read behind them.
void compactTypeAhead() {
    auto& ta = state.typeAhead;
    if (ta.next == 0) return;
    std::memmove(ta.bytes.data(), ta.bytes.data() + ta.next, static_cast<size_t>(pendingCount()));
    ta.end -= ta.next;
    ta.mappedEnd = ta.mappedEnd > ta.next ? ta.mappedEnd - ta.next : 0;
    ta.abbreviationKey = ta.abbreviationKey > ta.next ? ta.abbreviationKey - ta.next : 0;
    ta.next = 0;
}

// Step 4 of getKey: an abbreviation of this context ended by a key that is no word character.
// The key that ended an expansion is put back behind it; it does not expand the result again,
// so an abbreviation whose text ends in an abbreviation (or in itself) expands once.
void expandAbbreviation(int context, const char* word, int wordLength) {
    auto& ta = state.typeAhead;
    if (ta.bytes[ta.next] == CtrlV) return;
    // With utf8 on a letter of any script continues the word.
    std::array<char, 5> bytes{};
    for (int i = 0; i < 4 && ta.next + i < ta.end; i++) bytes[i] = ta.bytes[ta.next + i];
    if (charclass::isWordAt(bytes.data(), 0, options::utf8Text())) return;
    if (ta.abbreviationKey == ta.next + 1) return;
    for (const KeyMap& entry : state.abbreviations) {
        if (!(entry.contexts & context)) continue;
        if (static_cast<int>(entry.keys.size()) != wordLength) continue;
        if (std::memcmp(entry.keys.data(), word, static_cast<size_t>(wordLength)) != 0) continue;
        // One backspace takes back one character of the word, whatever its bytes.
        int characterCount = 0;
        for (int i = 0; i < wordLength; i = characters::next(word, i, options::utf8Text()))
            characterCount++;
        std::string replacement(static_cast<size_t>(characterCount), Backspace);
        replacement += entry.text;
        if (insertTypeAhead(0, replacement.c_str(), false)) {
            ta.mappedEnd = 0;
            ta.abbreviationKey = static_cast<int>(replacement.size()) + 1;
        }
        return;
    }
}

// The key that answers "[More...]" after the pending message has been shown. A script cannot
// see the prompt: it is not made to answer it, and none of it is thrown away.
int moreKey() {
    if (!options::state.more || !state.keysAreTyped() || starting) {
        flushOutput();
        return ' ';
    }
    showWithMore();
    flushOutput();
    discardTypeAhead();
    while (readMore(0) == 0) {
        takePaste(false);
        checkInterrupt();
        // Woken without a key (the terminal was resized): the prompt again on the new screen.
        repaintForNewSize(KeyMore);
        showWithMore();
        flushOutput();
    }
    auto& ta = state.typeAhead;
    int key = static_cast<unsigned char>(ta.bytes[ta.next++]);
    if (ta.next >= ta.end) emptyTypeAhead();
    return key;
}

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c ^ 0x40);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void writeQuoted(std::FILE* file, const std::string& s) {
    for (char c : s) {
        if ((c != '\0' && static_cast<unsigned char>(c) < '!') || c == '|') std::fputc(CtrlV, file);
        std::fputc(c, file);
    }
}

} // namespace

int getKey(int context, const char* word, int wordLength) {
    auto& ta = state.typeAhead;
    const bool pasteWanted = (context & KeyPasteWanted) != 0;
    context &= ~KeyPasteWanted;
    if (context == KeyMore && showPending()) return moreKey();
    for (;;) {
        if (ta.next >= ta.end) {
            emptyTypeAhead();
            prepareForWait(context);
            while (readMore(0) == 0) {
                if (takePaste(pasteWanted)) return KeyPaste;
                checkInterrupt();
                // Woken without a key (the terminal was resized): repaint for the new size.
                prepareForWait(context);
                repaintForNewSize(context);
                if (state.afterWake) state.afterWake();
            }
        }
        if (applyMaps(context)) break;
        // Nothing of a looping map runs: the keys are dropped and the next ones awaited.
        bell();
        showError("Map loop");
    }
    if (wordLength > 0 && word && EditorMode != Ex) expandAbbreviation(context, word, wordLength);
    int key = static_cast<unsigned char>(ta.bytes[ta.next++]);
    if (ta.next >= ta.end) emptyTypeAhead();
    scriptStop::keyTaken(key);
    return key;
}

void startingUp(bool isStarting) {
    starting = isStarting;
}

int readPastedText(char* buffer, int room) {
    return keyboard::readPaste(buffer, room);
}

int wholeCharacter(int first) {
    if (!options::utf8Text() || first < 0x80) return first;
    if (first < 0xC2 || first > 0xF4) return ByteKey + first; // no lead byte
    auto& ta = state.typeAhead;
    // The bytes after the first are looked at, and taken only when they complete a
    // well-formed character: otherwise the first byte is a key of its own and the rest stay
    // keys.
    const int need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    std::array<char, 5> bytes{};
    bytes[0] = static_cast<char>(first);
    for (int i = 1; i < need; i++) {
        if (ta.next + i - 1 >= ta.end) {
            if (ta.end >= TypeAheadSize) compactTypeAhead();
            if (readMore(1) == 0) break;
        }
        bytes[static_cast<size_t>(i)] = ta.bytes[static_cast<size_t>(ta.next + i - 1)];
    }
    int length;
    char32_t code = characters::decode(bytes.data(), 0, true, &length);
    if (length != need) return ByteKey + first;
    ta.next += need - 1;
    if (ta.next >= ta.end) emptyTypeAhead();
    return static_cast<int>(code);
}

int keyText(int key, char* out) {
    if (key >= ByteKey) {
        out[0] = static_cast<char>(key - ByteKey);
        return 1;
    }
    if (key < 0x80 || !options::utf8Text()) {
        out[0] = static_cast<char>(key);
        return 1;
    }
    return characters::encode(static_cast<char32_t>(key), out);
}

bool keysWaiting() {
    return state.typeAhead.next < state.typeAhead.end;
}

bool insertTypeAhead(int count, const char* text, bool visual) {
    auto& ta = state.typeAhead;
    int pending = pendingCount();
    if (count > pending) count = pending;
    if (count < 0) count = 0;
    int textLength = static_cast<int>(std::strlen(text));
    int added = visual ? textLength * 2 : textLength;
    int rest = pending - count;
    if (added + rest > TypeAheadSize) return false;
    std::array<char, TypeAheadSize> result;
    int n = 0;
    for (int i = 0; i < textLength; i++) {
        if (visual) result[n++] = CtrlO;
        result[n++] = text[i];
    }
    std::memcpy(result.data() + n, ta.bytes.data() + ta.next + count, static_cast<size_t>(rest));
    n += rest;
    ta.mappedEnd -= ta.next + count;
    if (ta.mappedEnd < 0) ta.mappedEnd = 0;
    // The key that ended an expansion moves with the bytes behind the inserted text.
    if (ta.abbreviationKey > ta.next + count)
        ta.abbreviationKey += n - rest - (ta.next + count);
    else
        ta.abbreviationKey = 0;
    ta.bytes = result;
    ta.next = 0;
    ta.end = n;
    return true;
}

void discardTypeAhead() {
    emptyTypeAhead();
    // What a read from a file or a pipe brought in is a piece of a script, cut anywhere: going on
    // after it would run the fragment of a line and then lines the script never meant to reach
    // without the ones before. After an error a script stops.
    if (!state.keysAreTyped()) {
        state.scriptDropped = true;
        scriptStop::stop(nullptr);
    }
}

void defineKeyMap(const char* keySequence, const char* text, int contexts, const char* label) {
    if (!keySequence || !*keySequence) return;
    bool abbreviation = label && std::strcmp(label, "abbr") == 0;
    auto& list = abbreviation ? state.abbreviations : state.maps;
    auto found = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->keys == keySequence && (it->contexts & contexts & 0x0F) != 0) {
            found = it;
            break;
        }
    }
    if (!text || !*text) {
        if (found != list.end()) list.erase(found);
        return;
    }
    bool visual = false;
    if (!abbreviation && std::strncmp(text, "visual ", 7) == 0) {
        text += 7;
        visual = true;
    }
    if (found != list.end()) {
        found->text = text;
        found->contexts =
            (found->contexts & ~keys::MapVisualFlag) | (visual ? keys::MapVisualFlag : 0);
        return;
    }
    KeyMap entry;
    entry.contexts = contexts & 0xFF;
    if (visual) entry.contexts |= KeyInsert | KeyReplace | KeyMenu | keys::MapVisualFlag;
    entry.label = (label && !abbreviation) ? label : "";
    entry.keys = keySequence;
    entry.text = text;
    list.push_back(entry);
}

void listKeyMaps(int context, bool abbreviations) {
    const auto& list = abbreviations ? state.abbreviations : state.maps;
    for (const KeyMap& entry : list) {
        if (!appliesIn(entry, context)) continue;
        std::string line;
        if (!abbreviations) {
            line = entry.label;
            if (line.size() < 8) line.append(8 - line.size(), ' ');
        }
        std::string keyText = printable(entry.keys);
        line += keyText;
        line.append(keyText.size() < 8 ? 9 - keyText.size() : 1, ' ');
        if ((entry.contexts & keys::MapVisualFlag) && (context & (KeyInsert | KeyReplace)))
            line += "visual ";
        line += printable(entry.text);
        line += '\n';
        putString(line.c_str());
    }
}

void saveKeyMaps(std::FILE* file, bool abbreviations) {
    const auto& list = abbreviations ? state.abbreviations : state.maps;
    for (const KeyMap& entry : list) {
        if (!entry.label.empty() && entry.label[0] != '#') continue;
        auto writeLine = [&](const char* command) {
            std::fputs(command, file);
            if (!entry.label.empty())
                std::fputs(entry.label.c_str(), file);
            else
                writeQuoted(file, entry.keys);
            std::fputc(' ', file);
            if (entry.contexts & keys::MapVisualFlag) std::fputs("visual ", file);
            writeQuoted(file, entry.text);
            std::fputs("\r\n", file);
        };
        if (abbreviations) {
            writeLine((entry.contexts & KeyExLine) ? "abbr! " : "abbr ");
        } else {
            if (entry.contexts & KeyVisualCommand) writeLine("map ");
            if (entry.contexts & (KeyInsert | KeyReplace)) writeLine("map! ");
        }
    }
}
