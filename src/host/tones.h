// Tones: the error bell of the reduced configuration.
#pragma once

namespace console {

// A tone of hz for ms milliseconds.
void beep(int hz, int ms);
// The tones sounded by beep since start-up, the last one's frequency and length (tests).
struct ToneRecord {
    int count;
    int hz;
    int ms;
};
extern ToneRecord tones;

} // namespace console
