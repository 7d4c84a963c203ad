// Tones: the error bell of the reduced configuration.
#include "host/tones.h"

#include "host/console.h"

#include <time.h>

namespace console {

ToneRecord tones = {0, 0, 0};

void beep(int hz, int ms) {
    // A terminal has one bell sound: the frequency is noted, the duration kept.
    tones = ToneRecord{tones.count + 1, hz, ms};
    writeDirect("\a", 1);
    struct timespec ts {
        ms / 1000, (ms % 1000) * 1000000L
    };
    nanosleep(&ts, nullptr);
}

} // namespace console
