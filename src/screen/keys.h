// Key input through the type-ahead buffer, key maps and abbreviations.
#pragma once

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

// One key. The word before the cursor (and its length; 0 = none) lets abbreviations expand.
// At the end of keyboard input the editor ends with exit status 1.
int getKey(int context, const char* word = nullptr, int wordLength = 0);
