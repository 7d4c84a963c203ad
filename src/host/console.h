// The console as the editor sees it: characters out, keys in.
#pragma once

#include <cstdint>

void putChar(int c);
void putString(const char* s);
void flushOutput();
int flushIfLarge();
// Reads up to room bytes of keys; timeout in tenths of a second (0 = wait). 0 on timeout,
// -1 at the end of keyboard input.
int readKeys(char* buffer, int room, int timeoutTenths);
uint32_t clockHundredths();
void sleepMilliseconds(int ms);
