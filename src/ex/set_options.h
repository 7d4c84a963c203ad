// The `set` command and the option values at start-up: parsing assignments, listing and
// saving the options.
#pragma once

#include <cstdio>

// At start-up, after the terminal has been chosen and before the start-up files run. False when
// the temporary folder that TMP, TEMP or TMPDIR names is too long for the directory option,
// which then keeps its default: the caller says so once messages have their mode.
bool initOptions();
// Parses and applies a text of assignments, in place; each error is reported and skipped.
// "name?", and a number or string option's name without a value, show the value. False when
// the text did nothing but show values: then nothing at all has changed.
bool setOptions(char* text);
// Parses a text as setOptions would, without changing it or any option: true, with the name
// as typed copied into found (size bytes), when an assignment names a row the test accepts.
bool setTextNamesOption(const char* text, bool (*test)(int row), char* found, int size);
// Lists all options, or only those marked WasSet.
void showOptions(bool all);
// Writes one `set` line per saved option; lines end in CR LF, where mkexrc cuts them.
void saveOptions(std::FILE* file);
