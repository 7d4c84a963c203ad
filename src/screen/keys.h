// Key input through the type-ahead buffer, key maps and abbreviations.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

// Key contexts: which maps apply to the key being read.
enum KeyContext : int {
    KeyVisualCommand = 0x001,
    KeyInsert = 0x002,
    KeyReplace = 0x004,
    KeyExLine = 0x008,
    KeyMore = 0x010,
    KeyMenu = 0x020,
    KeyReplaceOne = 0x040,
    KeyCutBufferName = 0x080,
    KeyMarkName = 0x100,
    KeyFindTarget = 0x200,
};

// Bracketed paste: a reader that can take pasted text whole adds KeyPasteWanted to the context
// and then gets KeyPaste (no byte) when a paste arrives, its text to be read with
// readPastedText. A reader that does not gets the pasted bytes as typed keys.
constexpr int KeyPasteWanted = 0x4000;
constexpr int KeyPaste = 0x10000;
// The next bytes of the paste that KeyPaste announced (line ends as line feeds); 0 once it is
// over. room >= 16.
int readPastedText(char* buffer, int room);

// While the editor starts (until its main loop runs) a second message does not wait with
// "[More...]": it takes the place of the first, as with `more` off, and the keys typed meanwhile
// are neither taken nor dropped; the commands read them as typed.
void startingUp(bool starting);

// One key. The word before the cursor (and its length; 0 = none) lets abbreviations expand.
// At the end of keyboard input the editor ends with exit status 1.
int getKey(int context, const char* word = nullptr, int wordLength = 0);
// With `utf8` on, the rest of the UTF-8 character whose first byte getKey gave: its code point.
// The key itself when utf8 is off and for ASCII. A byte that starts no well-formed character
// gives ByteKey plus the byte: it stands for itself, not for the code point of that number.
int wholeCharacter(int first);
constexpr int ByteKey = 0x110000; // past every code point
// The bytes of the text a key from wholeCharacter stands for (at most 4, no NUL); their count.
int keyText(int key, char* out);

// Adds, changes or removes (empty or null text) a map, or an abbreviation when the label is
// "abbr". A map text beginning with "visual " runs as visual commands.
void defineKeyMap(const char* keys, const char* text, int contexts, const char* label);
// Lists the maps (or abbreviations) that apply in the context, one line each.
void listKeyMaps(int context, bool abbreviations);
// Writes the maps (or abbreviations) as start-up file commands; lines end in CR LF, where
// mkexrc cuts them.
void saveKeyMaps(std::FILE* file, bool abbreviations);
// Drops count pending bytes and puts text in front of the rest (each character after ^O with
// the visual flag). False, with nothing changed, when the result would not fit.
bool insertTypeAhead(int count, const char* text, bool visual);
// A key is in the type-ahead buffer: the next getKey may take it without waiting.
bool keysWaiting();
// Drops every pending key (the bell). Keys that come from a file or a pipe are a script: there
// the rest of the input goes with them, and the next read finds the end of keyboard input.
void discardTypeAhead();

namespace keys {

constexpr int TypeAheadSize = 1000;
constexpr int MapVisualFlag = 0x100; // in KeyMap::contexts: the text runs as visual commands

struct KeyMap {
    int contexts;      // key contexts (low byte) and MapVisualFlag
    std::string label; // "<Up>", "#1", ... or empty
    std::string keys;  // the key sequence; for an abbreviation the word
    std::string text;  // the replacement
};

struct TypeAhead {
    std::array<char, TypeAheadSize> bytes;
    int end;  // bytes held
    int next; // read position
    // Bytes before this index came from a map while `remap` was off: they are not mapped again.
    int mappedEnd;
    // One more than the index of the key that ended the abbreviation expanded last (0: none).
    // That key does not expand the expansion again.
    int abbreviationKey;
};

// Reads up to room bytes; timeout in tenths (0 = wait). readKeys outside tests.
using KeySource = int (*)(char* buffer, int room, int timeoutTenths);

struct State {
    TypeAhead typeAhead;
    std::vector<KeyMap> maps; // in order of creation
    std::vector<KeyMap> abbreviations;
    KeySource source;
    // True when the keys are typed by a person (a terminal); false for a script from a file or a
    // pipe. inputIsTerminal outside tests.
    bool (*keysAreTyped)();
    // A script's rest was discarded: nothing more is read, the keyboard input has ended.
    bool scriptDropped;
    // What the mode label showed when it was last drawn.
    int labelContext;
    long labelTopLine;
    int labelOffset;
    long labelLineCount;
    int labelRows; // the screen size then: a resize repaints the bottom row
    int labelColumns;
    uint32_t labelClears; // the redraw's status-row clears when the label was drawn
    // Called when a wait for keys woke without one (the terminal was resized and repainted):
    // the command-line reader shows its line again. Null when nothing is being read.
    void (*afterWake)();
};

extern State state;

// Back to the start-up state: no maps, nothing pending, keys from readKeys.
void resetForTests();

} // namespace keys
