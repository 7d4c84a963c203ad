// Shared by the screen tests: scripted keys, the screen read back from the console grid, and a
// small line source standing in for the text store where a test links without it.
#pragma once

#include "host/console.h"
#include "host/editor_mode.h"
#include "options/options.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"
#include "textstore/blocks.h"
#include "textstore/cutbuffers.h"
#include "textstore/lines.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace screentest {

// Each read returns the next chunk; a chunk of "" stands for a timeout (0 keys). When the
// chunks run out the read reports the end of keyboard input.
inline std::deque<std::string> chunks;
inline std::vector<int> timeoutsAsked;

inline int scriptedKeys(char* buffer, int room, int timeoutTenths) {
    timeoutsAsked.push_back(timeoutTenths);
    if (chunks.empty()) return EndOfKeyboardInput;
    std::string& c = chunks.front();
    int n = static_cast<int>(c.size()) < room ? static_cast<int>(c.size()) : room;
    std::memcpy(buffer, c.data(), static_cast<size_t>(n));
    c.erase(0, static_cast<size_t>(n));
    if (c.empty()) chunks.pop_front();
    return n;
}

inline void feed(std::initializer_list<std::string> keys) {
    chunks.assign(keys.begin(), keys.end());
    timeoutsAsked.clear();
}

// The lines the redraw shows in a test, in place of the text store's.
inline std::vector<std::string> testLines;

inline const std::string* testLineText(LineNumber line) {
    if (line < 1 || line > static_cast<LineNumber>(testLines.size())) return nullptr;
    return &testLines[static_cast<size_t>(line - 1)];
}

// How many times the redraw asked for line bytes, and how many it was given: a test of a long
// line checks that a keystroke reads a small part of it.
inline long long testBytesRead = 0;

inline Column testLineLength(LineNumber line) {
    const std::string* text = testLineText(line);
    return text ? static_cast<Column>(text->size()) : 0;
}

inline Column testLineRead(LineNumber line, Column from, char* out, Column n) {
    const std::string* text = testLineText(line);
    if (!text || from < 0 || n <= 0 || from >= static_cast<Column>(text->size())) return 0;
    Column take = std::min<Column>(n, static_cast<Column>(text->size()) - from);
    std::memcpy(out, text->data() + from, static_cast<size_t>(take));
    testBytesRead += take;
    return take;
}

inline void resetScreenTest() {
    options::resetOptions();
    options::state.pcbios = 1;
    options::state.window.value = static_cast<uint8_t>(screenRows() - 1);
    keys::resetForTests();
    keys::state.source = scriptedKeys;
    keys::state.keysAreTyped = [] { return true; }; // the scripted keys stand for a person
    redrawing::lineReader = {testLineLength, testLineRead};
    testBytesRead = 0;
    chunks.clear();
    timeoutsAsked.clear();
    host::setEditorMode(Ex);
}

// The text of one row of the console grid, trailing blanks dropped.
inline std::string rowText(int row) {
    std::string s;
    for (int c = 0; c < screenColumns(); c++) s += static_cast<char>(console::cellAt(row, c).byte);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

} // namespace screentest

#include "screen_grid.h"
