// Messages pass through to the screen's hook, or to a test's capture.
#include "host/report.h"

#include <array>
#include <cstdio>

namespace messages {
void (*showHook)(const char* format, va_list args) = nullptr;
void (*captureHook)(const char* text) = nullptr;
} // namespace messages

void showMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (messages::captureHook) {
        std::array<char, 81> text{};
        std::vsnprintf(text.data(), text.size(), format, args);
        messages::captureHook(text.data());
    } else if (messages::showHook) {
        messages::showHook(format, args);
    }
    va_end(args);
}
